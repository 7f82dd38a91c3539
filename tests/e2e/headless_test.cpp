// Runs the real drawing-school program headless, as a user would.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/io/image_codec.h"
#include "tests/support/program_run.h"

namespace fs = std::filesystem;

namespace {

using RunResult = testsupport::ProgramRun;
using testsupport::readFile;

// Every test here starts the built program as a separate process and judges it from outside: its
// exit status, its two output streams and the files it leaves. In these tests status 2 goes with
// input the program refuses (flags, script, folders), and status 1 with a run that could not do
// its work, such as having no display or being unable to write the frame times.
class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name together keep tests that run at the same time, from
        // one binary or several, out of each other's folders.
        dir = fs::temp_directory_path() /
              ("ds-e2e-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A failed test leaves its folder behind and process ids are reused, so an old folder of
        // the same name may still hold shots that would satisfy the exists checks.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // HasFailure also counts failed EXPECTs, so after any failure in the test the script and
        // the output stay on disk to be looked at.
        if (!HasFailure()) fs::remove_all(dir);
    }

    // The stream is a temporary that closes at the end of its statement, so the whole script is on
    // disk before the program starts. The file name is fixed: a second call in the same test
    // replaces the first script, which is fine because runs follow one another.
    fs::path writeScript(const std::string& text) {
        fs::path p = dir / "script.txt";
        std::ofstream(p) << text;
        return p;
    }

    // Started without a shell: arguments go to the program exactly as given.
    RunResult run(std::vector<std::string> args) {
        // The program's path has to be the first element, so callers pass flags alone. Tests that
        // need their own environment or a time limit skip this helper and build the full list
        // themselves.
        args.insert(args.begin(), (fs::path(DS_BINARY_DIR) / "drawing-school").string());
        return testsupport::runProgram(std::move(args), dir);
    }

    // Supplies the flags a scripted run needs and puts `more` after them. Tests of incomplete
    // command lines or unusual script files call run() instead, since this helper would fill in
    // the very flags they leave out.
    RunResult runHeadless(const std::string& script, const fs::path& out, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--headless", "--script", writeScript(script).string(), "--out",
                                         out.string()};
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }

    fs::path dir;
};

TEST_F(Headless, RunsAScriptShowsTheFirstSceneAndWritesShots) {
    // The foreground line has to come before the drag and the second shot: while in the background
    // the loop is stopped and draws no frames.
    const char* script = (
        "# start, wait a little, take two pictures\n"
        "shot before.png\n"
        "wait 0.5\n"
        "tap 568 320\n"
        "background\n"
        "wait 0.2\n"
        "foreground\n"
        "drag 10 10 200 100 0.1\n"
        "shot after.png\n");
    fs::path out = dir / "out";
    RunResult r = runHeadless(script, out, {"--data-dir", (dir / "data").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The comparison is exact, so it also shows that neither the tap nor the drag led to another
    // scene and that nothing else was printed to stdout.
    EXPECT_EQ(r.out, "scene: LoadingLayer\n");
    for (const char* name : {"before.png", "after.png"}) {
        SCOPED_TRACE(name);
        eng::Image img;
        std::string why;
        ASSERT_TRUE(eng::codec::loadFile((out / name).string(), img, &why)) << why;
        EXPECT_EQ(img.width, 1136);
        EXPECT_EQ(img.height, 640);
    }
    // SetUp makes dir but not dir/data, so if the folder is there the program made it.
    EXPECT_TRUE(fs::is_directory(dir / "data")) << "the given data folder is the writable one";
}

TEST_F(Headless, MalformedScriptStopsBeforeAnythingRuns) {
    struct Case {
        const char* script;
        const char* linePart;
    } cases[] = {
        {"wait 1\nshot a.png\nwait soon\n", "line 3"},
        {"\n\n# comment\ntapp 1 2\n", "line 4"},
        {"shot ../outside.png\n", "line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        fs::path out = dir / "bad-out";
        // The cases share one output folder, so it is cleared to keep one case's files from
        // deciding the next one's checks.
        fs::remove_all(out);
        RunResult r = runHeadless(c.script, out);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.linePart), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << "the game never started";
        EXPECT_FALSE(fs::exists(out / "a.png"));
        // From bad-out, ../outside.png would land directly in dir, which is why the check looks
        // there.
        EXPECT_FALSE(fs::exists(dir / "outside.png"));
    }
}

TEST_F(Headless, MissingNodeFailsWhenReached) {
    fs::path out = dir / "out";
    RunResult r = runHeadless("shot one.png\ntap-node nowhere\nshot two.png\n", out);
    EXPECT_EQ(r.status, 2) << "a name tap-node cannot find is a malformed line";
    EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nowhere"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(out / "one.png")) << "commands before the failing one ran";
    EXPECT_FALSE(fs::exists(out / "two.png")) << "nothing after it did";

    // A name of megabytes is quoted short.
    r = runHeadless("tap-node " + std::string(2 << 20, 'n') + "\n", out);
    EXPECT_EQ(r.status, 2);
    // 2 << 20 is 2097152, the length of the name. The message must give that size and stay under
    // 400 bytes in all; the substr calls keep a failing test's own output short too.
    EXPECT_NE(r.err.find("(2097152 bytes)"), std::string::npos) << r.err.substr(0, 300);
    EXPECT_LT(r.err.size(), 400u) << r.err.substr(0, 300);
}

// One line per drawn frame: waits, touches and drags each count their frames,
// a stopped loop draws none.
TEST_F(Headless, FrameTimesHaveOneLinePerDrawnFrame) {
    const fs::path times = dir / "times.txt";
    RunResult r = runHeadless("wait 0.1\nbackground\nwait 0.5\nforeground\ntap 5 5\ndrag 1 1 9 9 0.05\n", dir / "out",
                              {"--frame-times", times.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(readFile(times));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        SCOPED_TRACE(line);
        ++count;
        std::istringstream words(line);
        std::string scene, rest;
        double ms = -1;
        // The scene name is read up to the first space, so this also requires a name without
        // spaces followed by a number.
        ASSERT_TRUE(words >> scene >> ms) << "SCENECLASS MILLISECONDS";
        EXPECT_EQ(scene, "LoadingLayer");
        EXPECT_GE(ms, 0);
        EXPECT_LT(ms, 60000);
        // This read has to fail: a third word on the line would make it succeed.
        EXPECT_FALSE(words >> rest) << "nothing after the milliseconds";
    }
    // wait 0.1: 6 frames; the background wait: none; tap: 2; drag of 3 frames: down, 3 moves, up.
    EXPECT_EQ(count, 6 + 2 + 5);

    // The parent folders of t.txt don't exist, and the program is expected to report that, not
    // create them. The script itself is good, hence status 1 and not 2.
    RunResult unwritable = runHeadless("wait 0.1\n", dir / "out", {"--frame-times", (dir / "no" / "such" / "t.txt").string()});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("cannot write the frame times"), std::string::npos) << unwritable.err;
}

// Names are taken per scene and the times written at the end: each frame
// must still carry the scene it drew, and a script that fails half-way
// still gives the frames it ran.
TEST_F(Headless, FrameTimesNameEachFramesSceneAndSurviveAFailedLine) {
    const fs::path times = dir / "times.txt";
    // The last wait must not run: its 60 frames would make the PhotoScene count 64 instead of 4.
    RunResult r = runHeadless("wait 0.05\nopen-menu\nwait 0.05\nopen-gallery\nwait 0.05\ntap-node no-such-node\nwait 1\n",
                              dir / "out", {"--frame-times", times.string()});
    ASSERT_EQ(r.status, 2) << r.err;
    std::istringstream lines(readFile(times));
    std::vector<std::pair<std::string, int>> runs;  // scene, frames in a row
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string scene;
        double ms = -1;
        ASSERT_TRUE(words >> scene >> ms) << line;
        // Equal neighbours are folded into one entry with a count, so the order of the scenes is
        // checked along with their frames. A scene that came back later would get a second entry.
        if (runs.empty() || runs.back().first != scene) runs.push_back({scene, 0});
        ++runs.back().second;
    }
    // Each wait 0.05 is 3 frames; an open is one frame, drawn by the scene it opened.
    const std::vector<std::pair<std::string, int>> expected = {{"LoadingLayer", 3}, {"HelloWorld", 4}, {"PhotoScene", 4}};
    EXPECT_EQ(runs, expected);
}

// In turn: no script and no output folder, a flag without its value, an output folder without a
// script, and an unknown flag.
TEST_F(Headless, BadCommandLinesPrintUsageAndExit2) {
    const std::vector<std::string> cases[] = {
        {"--headless"},
        {"--headless", "--script"},
        {"--headless", "--out", "somewhere"},
        {"--bogus"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        RunResult r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
    }
    // The command line is complete here and the file is what's missing, so the message must be
    // about the script.
    RunResult missing = run({"--headless", "--script", (dir / "no-such-script").string(), "--out", (dir / "o").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read the script"), std::string::npos) << missing.err;
}

// A script may come through a pipe (`--script <(...)`, /dev/stdin); a folder
// or a device is refused as what it is.
TEST_F(Headless, AScriptMayComeThroughAPipeButNotFromAFolderOrADevice) {
    const fs::path pipePath = dir / "script-pipe";
    // Opening a pipe for reading normally waits for a writer and run() returns only when the
    // program has ended, so the writing has to happen on a second thread.
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
    // The writer waits (20 s at most) for the program to open the pipe.
    std::thread writer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int fd = -1;
        // With O_NONBLOCK, opening a pipe for writing fails until someone has it open for reading,
        // so the loop tries again every 5 ms. A plain open would wait for ever if the program
        // stopped without opening the pipe, and the join below would hang with it.
        while ((fd = open(pipePath.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (fd < 0) return;
        const std::string script = "wait 0.1\nshot piped.png\n";
        // Clears O_NONBLOCK again, so the write waits for room instead of failing.
        fcntl(fd, F_SETFL, 0);
        if (write(fd, script.data(), script.size()) != ssize_t(script.size())) ADD_FAILURE() << "cannot write the pipe";
        // Closing the only writing end gives the program its end of file; without it, a reader
        // that reads to the end would keep waiting.
        close(fd);
    });
    RunResult r = run({"--headless", "--script", pipePath.string(), "--out", (dir / "o").string(), "--data-dir",
                       (dir / "data").string()});
    // The join comes before any check that could leave the test early, because destroying a thread
    // that was not joined ends the whole test process.
    writer.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "o" / "piped.png"));

    // /dev/zero never ends, so a program that tried to read it whole would not come back; it has
    // to be refused by its kind.
    struct Case {
        std::string script;
        const char* said;
    } cases[] = {
        {dir.string(), ": it is a folder"},
        {"/dev/zero", ": it is not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        RunResult refused = run({"--headless", "--script", c.script, "--out", (dir / "o2").string()});
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find("cannot read the script " + c.script + c.said), std::string::npos) << refused.err;
        // The output folder must not even have been made, so the script is checked before the
        // folder is created.
        EXPECT_FALSE(fs::exists(dir / "o2")) << "nothing ran";
    }
}

// Folders the run cannot write into are refused before anything runs, with
// the system's reason; without --data-dir a scripted run keeps its data in OUT/data.
TEST_F(Headless, FoldersThatCannotBeWrittenAreRefusedBeforeAnythingRuns) {
    // A plain file stands where a folder is needed. Used as the folder itself it is refused by the
    // program's own check; a path beneath it can't be created, and the system's reason for that is
    // "Not a directory".
    std::ofstream(dir / "a-file") << "x";
    const std::string file = (dir / "a-file").string(), under = (dir / "a-file" / "sub").string();
    const std::string goodOut = (dir / "out").string();
    struct Case {
        const char* name;
        std::string out;
        std::vector<std::string> more;
        const char* said;
    } cases[] = {
        {"--out names a file", file, {}, "the output folder"},
        {"--out cannot be made", under, {}, "Not a directory"},
        {"--data-dir names a file", goodOut, {"--data-dir", file}, "the data folder"},
        {"--data-dir cannot be made", goodOut, {"--data-dir", under}, "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what an earlier case may have left, so that early.png, if found, comes from this
        // run.
        fs::remove_all(goodOut);
        RunResult r = runHeadless("shot early.png\nwait 0.1\n", c.out, c.more);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("cannot be used"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << "the game never started";
        EXPECT_FALSE(fs::exists(dir / "out" / "early.png"));
    }
}

// A file without a byte and a file without a command get different messages, and neither may read
// like a script that could not be opened. Both count as refused input, status 2.
TEST_F(Headless, AnEmptyScriptSaysSo) {
    struct Case {
        const char* script;
        const char* said;
    } cases[] = {
        {"", "is empty: nothing to run"},
        {"\n# just a note\n", "only comments and blank lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        RunResult r = runHeadless(c.script, dir / "out");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("cannot read"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// Started without a display and without --headless, the program says so and
// stops, instead of running an invisible window for ever; help and bad flags
// still get the usage.
TEST_F(Headless, WithoutADisplayTheWindowRunStopsAtOnceButHelpStillAnswers) {
    // The environment of the test run without the variables that could give SDL a display or
    // choose its driver. This makes the result the same on a desktop and on a build machine. The
    // "=" in each prefix keeps longer names that merely begin alike.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY=") || v.starts_with("SDL_VIDEODRIVER="))
            continue;
        env.push_back(v);
    }
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* said;
        bool onStdout;
        const char* display = nullptr;  // DISPLAY for this run, when set
    } cases[] = {
        {{}, 1, "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)", false},
        {{"--data-dir", (dir / "data").string()}, 1, "no display", false},
        {{"--help"}, 0, "usage:", true},
        {{"--bogus"}, 2, "usage:", false},
        // A display that no server answers: SDL would fall back to a driver
        // that shows nothing.
        {{"--data-dir", (dir / "data").string()}, 1, "no display could be opened (DISPLAY=\":12345\"", false,
         ":12345"},
    };
    for (const Case& c : cases) {
        // The first case has no arguments, so front() may be used only after the empty check.
        SCOPED_TRACE(c.display ? std::string("DISPLAY=") + c.display
                               : c.args.empty() ? std::string("no arguments") : c.args.front());
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), (fs::path(DS_BINARY_DIR) / "drawing-school").string());
        // A fresh copy for each case, so a DISPLAY set for one doesn't reach another.
        std::vector<std::string> caseEnv = env;
        if (c.display) caseEnv.push_back(std::string("DISPLAY=") + c.display);
        // The limit of 20 s turns a window run that wrongly keeps going into a failure instead of
        // a test that hangs.
        RunResult r = testsupport::runProgram(args, dir, &caseEnv, 20);
        EXPECT_FALSE(r.timedOut) << "still running after 20 s";
        EXPECT_EQ(r.status, c.status) << r.err;
        // Help that was asked for belongs on stdout; refusals and the usage after a bad flag
        // belong on stderr.
        EXPECT_NE((c.onStdout ? r.out : r.err).find(c.said), std::string::npos) << r.out << r.err;
    }
}

// A window run refuses a data folder it could not keep anything in (the
// check comes before any window opens).
TEST_F(Headless, TheWindowRunRefusesAnUnusableDataFolder) {
    std::ofstream(dir / "a-file") << "x";
    // SDL's dummy drivers need neither a screen nor a sound device, so a missing display is not
    // what stops this run, and status 2 tells the refusal from the display error's 1. HOME points
    // into the scratch folder to keep the run away from the real home.
    std::vector<std::string> env{"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string()};
    RunResult r = testsupport::runProgram(
        {(fs::path(DS_BINARY_DIR) / "drawing-school").string(), "--data-dir", (dir / "a-file").string()}, dir, &env,
        20);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("the data folder"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("it is a file, not a folder"), std::string::npos) << r.err;
}

}  // namespace
