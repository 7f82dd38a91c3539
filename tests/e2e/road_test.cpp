// The child's road through the whole game in the real program, headless:
// tests/e2e/road/road.txt from a cold start. Each scene must come in the
// road's order, the frames at the main moments must show what the child
// should see there, and the writable folder must hold what was saved. The
// shots and the script as run are kept under build/<preset>/test-frames/road
// for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tests/e2e/colouring_layout.h"
#include "tests/e2e/headless_run.h"
#include "tests/e2e/road.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using Colour = eng::Color4B;

Colour at(const eng::Image& img, eng::Vec2 p) { return img.at(int(p.x), img.height - 1 - int(p.y)); }
std::string str(Colour c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}
bool near(Colour c, Colour want, int tolerance) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance;
}
bool isBlack(Colour c) { return c.r < 60 && c.g < 60 && c.b < 60; }
// Whether some pixel within `radius` of the design point passes.
template <class Test>
bool around(const eng::Image& img, eng::Vec2 p, int radius, Test test) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (test(at(img, p + eng::Vec2(float(dx), float(dy))))) return true;
    return false;
}

class Road : public ::testing::Test {
protected:
    void SetUp() override {
        shots = fs::path(DS_BINARY_DIR) / "test-frames" / "road";
        fs::remove_all(shots);
        fs::create_directories(shots);
    }
    eng::Image shot(const std::string& name) { return e2e::loadShot(shots / name); }
    testsupport::TempDir dir;
    fs::path shots;
};

TEST_F(Road, FromAColdStartThroughEveryScene) {
    const e2e::Road road = e2e::loadRoad();
    const std::string script = road.script();
    testsupport::writeFile(shots / "road-script.txt", script);
    const testsupport::ProgramRun r =
        e2e::runHeadless(script, dir.path(), shots, fs::path(dir.path()) / "data", {}, 600);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::troubleLines(r.err), std::vector<std::string>{});
    ASSERT_EQ(e2e::scenes(r.out), road.scenes()) << r.out;

    // The splash: the maker's box on its sunny ground.
    const eng::Image splash = shot("01-splash.png");
    ASSERT_EQ(splash.width, 1136);
    EXPECT_TRUE(near(at(splash, {500, 250}), {232, 160, 86, 255}, 40)) << str(at(splash, {500, 250}));

    // The menu: "Learn" blue, "Draw" green, "Gallery" yellow; no badge yet.
    const eng::Image menu = shot("02-menu.png");
    const Colour learn = at(menu, {300, 250}), draw = at(menu, {700, 250}), gallery = at(menu, {470, 75});
    EXPECT_TRUE(learn.b > 200 && learn.r < 150) << "Learn " << str(learn);
    EXPECT_TRUE(draw.g > 170 && draw.r < 150 && draw.b < 120) << "Draw " << str(draw);
    EXPECT_TRUE(gallery.r > 220 && gallery.g > 160 && gallery.b < 100) << "Gallery " << str(gallery);

    // Two turns brought Garden, green, to the front.
    const Colour band = at(shot("03-wheel.png"), {460, 255});
    EXPECT_TRUE(band.g > 140 && band.r < 140 && band.b < 120) << "front card " << str(band);

    // The demonstration has drawn the whole tree in black (but where the pen,
    // resting at the last line's end, covers it) and no guide is left.
    const eng::Image demonstration = shot("06-demonstration.png");
    size_t points = 0, drawn = 0;
    for (const auto& step : e2e::tracePoints("iearnDrawing/3/2"))
        for (eng::Vec2 p : step) ++points, drawn += around(demonstration, p, 4, isBlack);
    EXPECT_GT(drawn, points * 9 / 10) << drawn << " of " << points << " trace points on a black line";
    size_t guide = 0;
    for (float y = 40; y < 440; y += 2)
        for (float x = 300; x < 836; x += 2) guide += near(at(demonstration, {x, y}), {112, 220, 255, 255}, 25);
    EXPECT_LT(guide, 20u) << "the light-blue guide is still showing";

    // Painting: the crayon inside the crown, the brush inside the trunk, the
    // eraser's line in the new paper colour, bare paper in it too.
    e2e::Region crown, trunk;
    ASSERT_TRUE(crown.load("colourAndFreeDrawing/3/2/1.png"));
    ASSERT_TRUE(trunk.load("colourAndFreeDrawing/3/2/7.png"));
    const Colour orange{250, 105, 0, 255}, amber{255, 174, 0, 255}, lightBlue{187, 244, 248, 255};
    const eng::Vec2 crayonAt[] = {{500, 300}, {560, 300}, {640, 300}}, brushAt(568, 170), erasedAt(600, 300),
                    barePaper(250, 120);
    const eng::Image painted = shot("08-painted.png"), undone = shot("09-undone.png"), redone = shot("10-redone.png");
    for (eng::Vec2 p : crayonAt) {
        ASSERT_TRUE(crown.paints(p));
        EXPECT_EQ(str(at(painted, p)), str(orange)) << "crayon at " << p.x << ", " << p.y;
    }
    ASSERT_TRUE(trunk.paints(brushAt));
    // The brush varies its colour a little from stroke to stroke.
    EXPECT_TRUE(near(at(painted, brushAt), amber, 14)) << "brush " << str(at(painted, brushAt));
    EXPECT_EQ(str(at(painted, erasedAt)), str(lightBlue)) << "the eraser paints with the paper";
    EXPECT_EQ(str(at(painted, barePaper)), str(lightBlue)) << "bare paper";
    // Outside its region the crayon left nothing: just above the crown's top.
    EXPECT_FALSE(crown.paints({568, crown.box().getMaxY() + 6}));
    EXPECT_EQ(str(at(painted, {568, crown.box().getMaxY() + 6})), str(lightBlue));
    // Undo took the eraser's line away; redo brought it back.
    EXPECT_EQ(str(at(undone, erasedAt)), str(orange));
    EXPECT_EQ(str(at(undone, crayonAt[0])), str(orange));
    EXPECT_EQ(str(at(redone, erasedAt)), str(lightBlue));
}

}  // namespace
