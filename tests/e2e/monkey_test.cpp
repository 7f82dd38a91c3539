// The monkey in the real program, from a cold start: five minutes of virtual
// time of random touches must reach every scene and break nothing (no crash,
// no error line, no sanitizer report in the sanitizer build), and a seed
// must repeat its run, or a failure it finds could not be looked into.
// scripts/monkey.sh runs the long version (two hours) and checks memory.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "tests/e2e/headless_run.h"
#include "tests/support/files.h"

namespace {

using e2e::fs::path;

// Every scene class of the game; the gallery's once it is built.
const std::vector<std::string> kEveryScene = {"LoadingLayer", "HelloWorld", "SelectScene_1", "SelectScene_2",
                                              "IearnDrawingScene", "ColourAndFreeDrawingScene"};

class Monkey : public ::testing::Test {
protected:
    testsupport::ProgramRun run(const std::string& script, const std::string& shots) {
        return e2e::runHeadless(script, dir.path(), path(dir.path()) / shots, path(dir.path()) / (shots + "-data"),
                                {}, 1200);
    }
    testsupport::TempDir dir;
};

TEST_F(Monkey, FiveMinutesOfRandomTouchesReachEverySceneAndBreakNothing) {
    const testsupport::ProgramRun r = run("monkey 20 300\n", "short");
    ASSERT_EQ(r.status, 0) << r.err.substr(r.err.size() > 4000 ? r.err.size() - 4000 : 0);
    EXPECT_EQ(e2e::troubleLines(r.err), std::vector<std::string>{});

    const std::vector<std::string> seen = e2e::scenes(r.out);
    const std::set<std::string> entered(seen.begin(), seen.end());
    for (const std::string& scene : kEveryScene) EXPECT_TRUE(entered.count(scene)) << scene << " never entered";
    EXPECT_EQ(seen.front(), "LoadingLayer");

    // The memory report for the end and the summary, naming the seed and the time.
    const std::vector<std::string> monkey = e2e::linesStartingWith(r.out, "monkey: ");
    ASSERT_EQ(monkey.size(), 2u) << r.out;
    EXPECT_TRUE(std::regex_match(monkey[0], std::regex("monkey: 300 s, resident [1-9][0-9]* kB, pictures [1-9][0-9]* kB"))) << monkey[0];
    EXPECT_EQ(monkey[1].rfind("monkey: seed 20, 300 s, ", 0), 0u) << monkey[1];
    EXPECT_EQ(e2e::loadShot(path(dir.path()) / "short" / "monkey-300.png").width, 1136) << "where it got to";
}

// With DS_FRAME_CHECK every frame drawn in parts is compared with the same
// frame drawn whole: a node that changes what it paints without saying so
// (Node::getDrawDamage) leaves stale pixels, and the check says where. This
// seed changes the paper colour and picks tools, pages and lessons on the way.
TEST_F(Monkey, EveryFrameDrawnInPartsEqualsTheFrameDrawnWhole) {
    const std::vector<std::string> env = {"DS_FRAME_CHECK=1"};
    const testsupport::ProgramRun r = e2e::runHeadless("monkey 6 480\n", dir.path(), path(dir.path()) / "checked",
                                                       path(dir.path()) / "checked-data", {}, 1200, &env);
    ASSERT_EQ(r.status, 0) << r.err.substr(r.err.size() > 4000 ? r.err.size() - 4000 : 0);
    EXPECT_EQ(e2e::troubleLines(r.err), std::vector<std::string>{});
    const std::vector<std::string> told = e2e::linesStartingWith(r.out, "frame check: ");
    ASSERT_EQ(told.size(), 1u) << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(told[0], m, std::regex("frame check: ([0-9]+) frames drawn in parts compared, ([0-9]+) differ")))
        << told[0];
    // Most frames of a run are drawn in parts (the rest: splash, free drawing, gallery).
    EXPECT_GT(std::stoll(m[1]), 10000) << told[0];
    EXPECT_EQ(m[2], "0") << told[0];
}

TEST_F(Monkey, TheSameSeedRepeatsTheRunToTheLastPixel) {
    // What a run says, less what the clock and the memory decide.
    auto told = [](const std::string& out) {
        std::string kept;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (!std::regex_match(line, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} .*|monkey: [0-9]+ s, resident.*")))
                kept += line + "\n";
        return kept;
    };
    // From the menu, so that the seconds go to the scenes, not the splash.
    const std::string script = "open-menu\nmonkey 5 20\nshot end.png\n";
    const testsupport::ProgramRun first = run(script, "first"), second = run(script, "second");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_GT(e2e::scenes(first.out).size(), 3u) << "the monkey went somewhere";
    EXPECT_EQ(told(first.out), told(second.out));
    const std::string a = testsupport::readFile(path(dir.path()) / "first" / "end.png");
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == testsupport::readFile(path(dir.path()) / "second" / "end.png")) << "the last frames differ";

    // Another seed goes another way (the summary without its seed, and the scenes).
    const testsupport::ProgramRun other = run("open-menu\nmonkey 6 20\n", "other");
    ASSERT_EQ(other.status, 0) << other.err;
    auto way = [&](const std::string& out) {
        return std::regex_replace(told(out), std::regex("monkey: seed [0-9]+, "), "monkey: ");
    };
    EXPECT_NE(way(first.out), way(other.out));
}

}  // namespace
