// A save cut short by the process being killed (SIGKILL, again and again)
// never leaves a partial n.png or an unreadable settings file: what the
// gallery and the menu read is always whole or absent.
//
// The saving process is forked from this test binary run again as the
// disabled child test below; it saves one drawing after another until it is
// killed. Half
// the rounds kill it at a random moment; the other half aim at the writes:
// they kill it within 0.6 ms of the first to third new file
// showing in the folder (a writer that wrote straight under the final name
// would be caught there at once). What a cut write leaves under its
// temporary name goes with the gallery's clean-up, and nothing else does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "colouring/colour_and_free_drawing_scene.h"
#include "engine/base/log.h"
#include "engine/scene/sprite.h"
#include "tests/gallery/gallery_fixture.h"

extern char** environ;

using namespace gallerytest;

namespace {

constexpr const char* kCommandFdVar = "DS_SAVE_KILL_COMMAND_FD";
constexpr const char* kReplyFdVar = "DS_SAVE_KILL_REPLY_FD";
constexpr int kRounds = 50;
constexpr int kSavedWidth = 568, kSavedHeight = 320;

// "n.png" -> n, else 0.
int drawingNumber(const std::string& name) {
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".png") != 0) return 0;
    const std::string digits = name.substr(0, name.size() - 4);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::atoi(digits.c_str());
}

// The number of threads of this process.
int threadCount() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
    return -1;
}

// Reads one line from fd (without the newline); false at the end or on a
// read error.
bool readLine(int fd, std::string& line) {
    line.clear();
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (c == '\n') return true;
        line += c;
    }
}

void writeLine(int fd, const std::string& line) {
    const std::string text = line + "\n";
    ssize_t done = 0;
    while (done < ssize_t(text.size())) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - size_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += n;
    }
}

// The child, started by the test below: it builds the free-drawing scene once
// and then, for every folder named on its command pipe, forks a saver that
// saves drawing after drawing into that folder as "save" would, until it is
// killed. It says "ready PID" when the saver starts and "gone" once the test
// has killed it. Building the scene once keeps the rounds quick.
TEST(SaveKillChild, DISABLED_SavesUntilKilled) {
    const char* commands = std::getenv(kCommandFdVar);
    const char* replies = std::getenv(kReplyFdVar);
    if (!commands || !replies) GTEST_SKIP() << "started by SaveKill.AKillAtAnyMomentLeavesOnlyWholeFiles";
    const int in = std::atoi(commands), out = std::atoi(replies);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
    setLogSink([](LogLevel, const std::string&, const std::string&) {});
    FileUtils::getInstance()->setSearchPaths({std::string(DS_SOURCE_DIR) + "/res"});
    RefPtr<Scene> scene = ColourAndFreeDrawingScene::createScene("FreeDrawingScene", "freeDrawing");
    ASSERT_TRUE(scene);
    auto* layer = dynamic_cast<ColourAndFreeDrawingScene*>(scene->getChildren().front().get());
    // A quarter of the screen is saved, so a round is quick also in the
    // sanitizer build, with a busy band across it, so the file is still large
    // (a quarter of a megabyte) and its write takes a while.
    layer->screenSize = eng::Size(kSavedWidth, kSavedHeight);
    Image noise(kSavedWidth, 120);
    uint32_t s = 12345;
    for (auto& b : noise.pixels) {
        s = s * 1664525u + 1013904223u;
        b = uint8_t(s >> 24);
    }
    for (size_t i = 3; i < noise.pixels.size(); i += 4) noise.pixels[i] = 255;
    RefPtr<Sprite> scribble = Sprite::createWithTexture(makeRef<Texture2D>(std::move(noise)));
    scribble->setAnchorPoint({0, 0});
    layer->rootNode->addChild(scribble);
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->tick(kFrame);
    // Forking is sound only while this is the one thread: no lock can be held then.
    ASSERT_EQ(threadCount(), 1) << "a thread was started before the savers are forked";

    std::string folder;
    while (readLine(in, folder)) {
        const pid_t saver = ::fork();
        if (saver == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the child
            FileUtils::getInstance()->setWritablePath(folder);
            UserDefault::reset();
            writeLine(out, "ready " + std::to_string(::getpid()));
            for (;;) {
                saveDrawing(layer);
                layer->stopAllActions();  // no return to the menu: the scene stays and saves again
                do Director::getInstance()->tick(0.25f);
                while (BackgroundWriter::getInstance()->getPendingCount() > 0);
            }
        }
        if (saver < 0) return;
        int status = 0;
        ::waitpid(saver, &status, 0);
        writeLine(out, "gone");
    }
}

class SaveKill : public GalleryTest {
protected:
    void TearDown() override {
        if (saver > 0) ::kill(saver, SIGKILL);  // a round cut short by a failure
        if (commands >= 0) ::close(commands);  // the child ends at the end of its commands
        if (child > 0) {
            int status = 0;
            ::waitpid(child, &status, 0);
        }
        if (replies >= 0) ::close(replies);
        GalleryTest::TearDown();
    }

    // Starts the child that forks the savers; false when it did not start.
    bool startChild() {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return false;
        // The child's ends stay open across the exec; ours are closed there.
        ::fcntl(toChild[1], F_SETFD, FD_CLOEXEC);
        ::fcntl(fromChild[0], F_SETFD, FD_CLOEXEC);
        std::vector<std::string> env = {std::string(kCommandFdVar) + "=" + std::to_string(toChild[0]),
                                        std::string(kReplyFdVar) + "=" + std::to_string(fromChild[1])};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "DS_SAVE_KILL_", 13) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = "/proc/self/exe", filter = "--gtest_filter=SaveKillChild.DISABLED_SavesUntilKilled",
                    disabled = "--gtest_also_run_disabled_tests";
        char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
        // Its own output would only clutter the test's.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&child, self.c_str(), &quiet, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&quiet);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        commands = toChild[1];
        replies = fromChild[0];
        return spawned == 0;
    }

    // The child's next reply line, waiting at most 60 s (the first round waits for its start).
    bool reply(std::string& line) {
        pollfd p{replies, POLLIN, 0};
        return ::poll(&p, 1, 60000) == 1 && readLine(replies, line);
    }

    // Waits until `count` names other than the settings file's have shown in
    // folder one after another (at most 5 s): a save shows its temporary
    // file, then its n.png.
    static void waitForNewFiles(const fs::path& folder, int count) {
        std::set<std::string> seen;
        for (const auto& e : fs::directory_iterator(folder)) seen.insert(e.path().filename().string());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (count > 0 && std::chrono::steady_clock::now() < end) {
            for (const auto& e : fs::directory_iterator(folder)) {
                const std::string name = e.path().filename().string();
                if (name.rfind("settings.plist", 0) != 0 && seen.insert(name).second) --count;
            }
            if (count > 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    pid_t child = -1, saver = -1;
    int commands = -1, replies = -1;
};

TEST_F(SaveKill, AKillAtAnyMomentLeavesOnlyWholeFiles) {
    const unsigned seed = unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::uniform_int_distribution<int> anyMoment(0, 100000), soonAfter(0, 600);  // microseconds
    std::uniform_int_distribution<int> filesFirst(1, 3);
    int roundsWithDrawings = 0, roundsCutMidWrite = 0;
    ASSERT_TRUE(startChild());

    for (int round = 0; round < kRounds; ++round) {
        const bool aimAtTheWrite = round % 2 == 1;
        SCOPED_TRACE("round " + std::to_string(round) + (aimAtTheWrite ? ", aimed at the write" : ", any moment"));
        const fs::path folder = dir / std::to_string(round);
        fs::create_directories(folder);
        writeLine(commands, folder.string());
        std::string line;
        ASSERT_TRUE(reply(line) && line.rfind("ready ", 0) == 0) << "no saver started: '" << line << "'";
        saver = pid_t(std::atoi(line.c_str() + 6));
        ASSERT_GT(saver, 0);
        if (aimAtTheWrite) waitForNewFiles(folder, filesFirst(random));
        std::this_thread::sleep_for(std::chrono::microseconds(aimAtTheWrite ? soonAfter(random) : anyMoment(random)));
        ::kill(saver, SIGKILL);
        ASSERT_TRUE(reply(line) && line == "gone") << "'" << line << "'";
        saver = -1;

        // What a later start of the game reads: whole files only.
        int highest = 0, drawings = 0;
        bool temporaries = false;
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (const int n = drawingNumber(name)) {
                Image img;
                std::string error;
                EXPECT_TRUE(codec::loadFile(e.path().string(), img, &error)) << name << ": " << error;
                EXPECT_EQ(img.width, kSavedWidth) << name;
                EXPECT_EQ(img.height, kSavedHeight) << name;
                highest = std::max(highest, n);
                ++drawings;
            } else if (name != "settings.plist") {
                temporaries = true;  // a write cut short, under a name nothing reads
                EXPECT_NE(name.find(".tmp"), std::string::npos) << name;
            }
        }
        int counterStored = 0;
        if (fs::exists(folder / "settings.plist")) {
            ValueMap settings;
            std::string why;
            ASSERT_TRUE(FileUtils::getInstance()->readValueMap((folder / "settings.plist").string(), settings, &why))
                << why;
            if (auto it = settings.find(kSaveCounterKey); it != settings.end()) {
                int64_t v = 0;
                ASSERT_TRUE(it->second.asInt(v));
                counterStored = int(v);
            }
        }
        EXPECT_GE(counterStored, highest) << "a number is taken before its file is written";
        if (temporaries) {
            // The next visit to the gallery clears them away, and only them.
            FileUtils::getInstance()->setWritablePath(folder.string());
            removeInterruptedSaves();
            BackgroundWriter::getInstance()->waitForIdle();
            int left = 0, drawingsAfter = 0;
            for (const auto& e : fs::directory_iterator(folder)) {
                const std::string name = e.path().filename().string();
                drawingsAfter += drawingNumber(name) > 0;
                // (a settings file cut short, a few hundred bytes, is the settings' own affair)
                if (const size_t at = name.find(".tmp"); at != std::string::npos && drawingNumber(name.substr(0, at)))
                    ++left;
            }
            EXPECT_EQ(left, 0) << "a drawing's temporary file left after the clean-up";
            EXPECT_EQ(drawingsAfter, drawings);
        }
        roundsWithDrawings += drawings > 0;
        roundsCutMidWrite += temporaries;
        fs::remove_all(folder);
    }
    // The kills did land both between and inside writes (else the test shows nothing).
    EXPECT_GT(roundsWithDrawings, 0);
    EXPECT_GT(roundsCutMidWrite, 0);
    std::printf("%d rounds: %d with whole drawings, %d cut in the middle of a write\n", kRounds, roundsWithDrawings,
                roundsCutMidWrite);
}

}  // namespace
