// From a cold start through the real program, headless: the splash plays its
// show and gives way to the menu at 6.0 s of virtual time, and the menu's host
// buttons come out as "host:" lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/io/image_codec.h"
#include "platform/platform_system.h"
#include "tests/support/program_run.h"

namespace fs = std::filesystem;

namespace {

class SplashToMenu : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("ds-e2e-splash-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }
    testsupport::ProgramRun runScript(const std::string& script) {
        const fs::path p = dir / "script.txt";
        std::ofstream(p) << script;
        return testsupport::runProgram({(fs::path(DS_BINARY_DIR) / "drawing-school").string(), "--headless",
                                        "--script", p.string(), "--out", (dir / "out").string()},
                                       dir);
    }
    fs::path dir;
};

TEST_F(SplashToMenu, TheMenuComesAtSixSecondsAndItsHostButtonsReachTheHost) {
    // Frame 359 (5.983 s): still the splash, its name on show.
    testsupport::ProgramRun before = runScript("wait 5.983\ntap-node Tumble\n");
    ASSERT_EQ(before.status, 0) << before.err;
    // tap-node's two frames are 360 and 361: the menu came with the first.
    EXPECT_EQ(before.out, "scene: LoadingLayer\nscene: HelloWorld\n");

    const char* script =
        "shot cold.png\n"
        "wait 1.0\n"
        "shot box-landed.png\n"
        "wait 0.25\n"
        "shot burst.png\n"
        "wait 0.5\n"
        "shot pieces-flying.png\n"
        "wait 1.3\n"
        "shot name.png\n"
        "wait 2.95\n"       // frame 360: 6.0 s
        "tap-node praise\n"
        "tap-node link\n"
        "tap-node music\n"
        "shot menu.png\n";
    testsupport::ProgramRun r = runScript(script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string("scene: LoadingLayer\n"
                                 "scene: HelloWorld\n"
                                 "host: openPlayStroreUrl\n"
                                 "host: getLanguage\n"
                                 "host: openURL ") +
                         developerPageUrl + "\n");

    // Every moment looks different: the show moves on.
    std::vector<eng::Image> shots;
    for (const char* name : {"cold.png", "box-landed.png", "burst.png", "pieces-flying.png", "name.png", "menu.png"}) {
        SCOPED_TRACE(name);
        eng::Image img;
        std::string why;
        ASSERT_TRUE(eng::codec::loadFile((dir / "out" / name).string(), img, &why)) << why;
        ASSERT_EQ(img.width, 1136);
        ASSERT_EQ(img.height, 640);
        for (const eng::Image& earlier : shots) EXPECT_NE(img.pixels, earlier.pixels);
        shots.push_back(std::move(img));
    }
}

TEST_F(SplashToMenu, TheMenuOffersNoMoregameOrEmail) {
    for (const char* name : {"moregame", "email"}) {
        SCOPED_TRACE(name);
        testsupport::ProgramRun r = runScript(std::string("wait 6.0\ntap-node ") + name + "\n");
        EXPECT_EQ(r.status, 2) << "a name tap-node cannot find";
        EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string("no visible node named '") + name + "' in the running scene (HelloWorld)"),
                  std::string::npos)
            << r.err;
    }
}

}  // namespace
