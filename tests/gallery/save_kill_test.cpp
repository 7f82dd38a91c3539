// A save cut short by the process being killed (SIGKILL, again and again)
// never leaves a partial n.png or an unreadable settings file: what the
// gallery and the menu read is always whole or absent.
//
// The saving process is this test binary again, running the disabled child
// test below, which saves one drawing after another until it is killed. Half
// the rounds kill it at a random moment; the other half aim at the writes:
// they kill it within 2 ms of the first to third new file
// showing in the folder (a writer that wrote straight under the final name
// would be caught there at once).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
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

constexpr const char* kDirVar = "DS_SAVE_KILL_DIR";
constexpr const char* kReadyFdVar = "DS_SAVE_KILL_READY_FD";
constexpr int kRounds = 50;

// "n.png" -> n, else 0.
int drawingNumber(const std::string& name) {
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".png") != 0) return 0;
    const std::string digits = name.substr(0, name.size() - 4);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::atoi(digits.c_str());
}

// The child: saves drawing after drawing as "save" would, until it is killed.
// Runs only when the parent test starts it.
TEST(SaveKillChild, DISABLED_SavesUntilKilled) {
    const char* folder = std::getenv(kDirVar);
    const char* readyFd = std::getenv(kReadyFdVar);
    if (!folder || !readyFd) GTEST_SKIP() << "started by SaveKill.AKillAtAnyMomentLeavesOnlyWholeFiles";
    setLogSink([](LogLevel, const std::string&, const std::string&) {});
    FileUtils::getInstance()->setSearchPaths({std::string(DS_SOURCE_DIR) + "/res"});
    FileUtils::getInstance()->setWritablePath(folder);
    RefPtr<Scene> scene = ColourAndFreeDrawingScene::createScene("FreeDrawingScene", "freeDrawing");
    ASSERT_TRUE(scene);
    auto* layer = dynamic_cast<ColourAndFreeDrawingScene*>(scene->getChildren().front().get());
    // A busy band across the drawing, so the file is large (half a megabyte) and its write takes a while.
    Image noise(1136, 100);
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
    const char ready = 'r';
    ASSERT_EQ(::write(std::atoi(readyFd), &ready, 1), 1);
    for (int i = 0; i < 100000; ++i) {
        saveDrawing(layer);
        layer->stopAllActions();  // no return to the menu: the scene stays and saves again
        do Director::getInstance()->tick(0.25f);
        while (BackgroundWriter::getInstance()->getPendingCount() > 0);
    }
}

class SaveKill : public GalleryTest {
protected:
    // Starts the saving child on folder; false when it did not get going.
    bool startChild(const fs::path& folder, pid_t& pid) {
        // The write end stays open across the exec: the child says there when it starts saving.
        int ready[2];
        if (::pipe(ready) != 0) return false;
        ::fcntl(ready[0], F_SETFD, FD_CLOEXEC);
        std::vector<std::string> env = {std::string(kDirVar) + "=" + folder.string(),
                                        std::string(kReadyFdVar) + "=" + std::to_string(ready[1])};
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
        const int spawned = posix_spawn(&pid, self.c_str(), &quiet, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&quiet);
        ::close(ready[1]);
        pollfd p{ready[0], POLLIN, 0};
        char byte = 0;
        const bool ok = spawned == 0 && ::poll(&p, 1, 30000) == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        return ok;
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
};

TEST_F(SaveKill, AKillAtAnyMomentLeavesOnlyWholeFiles) {
    const unsigned seed = unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::uniform_int_distribution<int> anyMoment(0, 100000), soonAfter(0, 2000);  // microseconds
    std::uniform_int_distribution<int> filesFirst(1, 3);
    int roundsWithDrawings = 0, roundsCutMidWrite = 0;

    for (int round = 0; round < kRounds; ++round) {
        const bool aimAtTheWrite = round % 2 == 1;
        SCOPED_TRACE("round " + std::to_string(round) + (aimAtTheWrite ? ", aimed at the write" : ", any moment"));
        const fs::path folder = dir / std::to_string(round);
        fs::create_directories(folder);
        pid_t pid = -1;
        const bool started = startChild(folder, pid);
        if (started) {
            if (aimAtTheWrite) waitForNewFiles(folder, filesFirst(random));
            std::this_thread::sleep_for(std::chrono::microseconds(aimAtTheWrite ? soonAfter(random) : anyMoment(random)));
        }
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        ASSERT_TRUE(started) << "the saving child did not start";

        // What a later start of the game reads: whole files only.
        int highest = 0, drawings = 0;
        bool temporaries = false;
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (const int n = drawingNumber(name)) {
                Image img;
                std::string error;
                EXPECT_TRUE(codec::loadFile(e.path().string(), img, &error)) << name << ": " << error;
                EXPECT_EQ(img.width, 1136) << name;
                EXPECT_EQ(img.height, 640) << name;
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
