// Runs the real drawing-school program headless, as a user would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/io/image_codec.h"
#include "tests/support/program_run.h"

namespace fs = std::filesystem;

namespace {

using RunResult = testsupport::ProgramRun;
using testsupport::readFile;

class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("ds-e2e-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }

    fs::path writeScript(const std::string& text) {
        fs::path p = dir / "script.txt";
        std::ofstream(p) << text;
        return p;
    }

    // Started without a shell: arguments go to the program exactly as given.
    RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), (fs::path(DS_BINARY_DIR) / "drawing-school").string());
        return testsupport::runProgram(std::move(args), dir);
    }

    RunResult runHeadless(const std::string& script, const fs::path& out, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--headless", "--script", writeScript(script).string(), "--out",
                                         out.string()};
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }

    fs::path dir;
};

TEST_F(Headless, RunsAScriptShowsTheFirstSceneAndWritesShots) {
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
    EXPECT_EQ(r.out, "scene: LoadingLayer\n");
    for (const char* name : {"before.png", "after.png"}) {
        SCOPED_TRACE(name);
        eng::Image img;
        std::string why;
        ASSERT_TRUE(eng::codec::loadFile((out / name).string(), img, &why)) << why;
        EXPECT_EQ(img.width, 1136);
        EXPECT_EQ(img.height, 640);
    }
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
        fs::remove_all(out);
        RunResult r = runHeadless(c.script, out);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.linePart), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << "the game never started";
        EXPECT_FALSE(fs::exists(out / "a.png"));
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
        ASSERT_TRUE(words >> scene >> ms) << "SCENECLASS MILLISECONDS";
        EXPECT_EQ(scene, "LoadingLayer");
        EXPECT_GE(ms, 0);
        EXPECT_LT(ms, 60000);
        EXPECT_FALSE(words >> rest) << "nothing after the milliseconds";
    }
    // wait 0.1: 6 frames; the background wait: none; tap: 2; drag of 3 frames: down, 3 moves, up.
    EXPECT_EQ(count, 6 + 2 + 5);

    RunResult unwritable = runHeadless("wait 0.1\n", dir / "out", {"--frame-times", (dir / "no" / "such" / "t.txt").string()});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("cannot write the frame times"), std::string::npos) << unwritable.err;
}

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
    RunResult missing = run({"--headless", "--script", (dir / "no-such-script").string(), "--out", (dir / "o").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read the script"), std::string::npos) << missing.err;
}

}  // namespace
