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

    // The first save: 1.png, the counter at 1, "new" set; the menu's
    // "Gallery" wears the red "new" bubble, which the first menu did not.
    const e2e::Kept saved = e2e::kept(shots / "11-saved");
    EXPECT_EQ(saved.files, (std::vector<std::string>{"1.png", "settings.plist"}));
    EXPECT_EQ(saved.saveDraw, 1);
    EXPECT_TRUE(saved.isNew);
    const eng::Vec2 badge(405, 130);
    auto red = [](Colour c) { return c.r > 200 && c.g < 130 && c.b < 160; };
    EXPECT_TRUE(red(at(shot("11-menu-new.png"), badge))) << "the new bubble " << str(at(shot("11-menu-new.png"), badge));
    EXPECT_FALSE(red(at(menu, badge))) << "a bubble before anything was saved";

    // The saved file: the painting as it was, without the scene's buttons,
    // and the maker's logo (0.7 of its size, centred at 200, 100).
    const eng::Image file = e2e::loadShot(shots / "11-saved" / "1.png");
    ASSERT_EQ(file.width, 1136);
    ASSERT_EQ(file.height, 640);
    EXPECT_EQ(str(at(file, crayonAt[0])), str(orange));
    EXPECT_EQ(str(at(file, erasedAt)), str(lightBlue));
    const eng::Vec2 camera(72, 455), undoAt(72, 313);
    EXPECT_NE(str(at(file, camera)), str(at(redone, camera))) << "the save button in the saved picture";
    EXPECT_NE(str(at(file, undoAt)), str(at(redone, undoAt))) << "the undo button in the saved picture";
    const eng::Image logo = e2e::loadShot(fs::path(DS_SOURCE_DIR) / "res/gameSave/tumbleNook.png");
    size_t logoPoints = 0, logoMatched = 0;
    for (int y = 4; y + 4 < logo.height; y += 5)
        for (int x = 4; x + 4 < logo.width; x += 5) {
            const Colour c = logo.at(x, y);
            bool flat = c.a == 255;  // where the logo is even around the point, scaling keeps its colour
            for (const Colour n : {logo.at(x - 4, y), logo.at(x + 4, y), logo.at(x, y - 4), logo.at(x, y + 4)})
                flat = flat && n.a == 255 && near(n, c, 10);
            if (!flat) continue;
            ++logoPoints;
            const eng::Vec2 p(200 + (float(x) - float(logo.width) / 2) * 0.7f,
                              100 + (float(logo.height) / 2 - float(y)) * 0.7f);
            logoMatched += near(at(file, p), c, 24);
        }
    ASSERT_GT(logoPoints, 100u);
    EXPECT_GT(logoMatched, logoPoints * 9 / 10) << logoMatched << " of " << logoPoints << " logo points in the file";

    // The gallery shows it; "new" is gone once it opened; a delete takes the
    // file away and keeps the counter, so no number is given twice.
    const eng::Image galleryShot = shot("12-gallery.png");
    for (eng::Vec2 p : crayonAt) EXPECT_EQ(str(at(galleryShot, p)), str(orange)) << "the drawing in the gallery";
    const e2e::Kept deleted = e2e::kept(shots / "13-deleted");
    EXPECT_EQ(deleted.files, (std::vector<std::string>{"settings.plist"}));
    EXPECT_EQ(deleted.saveDraw, 1);
    EXPECT_FALSE(deleted.isNew);
    EXPECT_NE(str(at(shot("13-deleted.png"), crayonAt[0])), str(orange)) << "the deleted drawing still shows";
    EXPECT_FALSE(red(at(shot("14-menu.png"), badge))) << "the bubble after the gallery was opened";

    // Free drawing: the heart and the apple on the paper, the crayon's line;
    // saved as 2.png, and the gallery holds that one page.
    const eng::Image free = shot("15-free.png");
    const eng::Vec2 heart(330, 470), apple(800, 200), line(450, 275);
    EXPECT_TRUE(red(at(free, heart))) << "heart " << str(at(free, heart));
    EXPECT_TRUE(red(at(free, apple))) << "apple " << str(at(free, apple));
    EXPECT_TRUE(isBlack(at(free, line))) << "line " << str(at(free, line));
    const e2e::Kept second = e2e::kept(shots / "16-saved");
    EXPECT_EQ(second.files, (std::vector<std::string>{"2.png", "settings.plist"}));
    EXPECT_EQ(second.saveDraw, 2);
    EXPECT_TRUE(second.isNew);
    EXPECT_TRUE(red(at(shot("16-menu-new.png"), badge)));
    const eng::Image last = shot("17-gallery.png");
    for (eng::Vec2 p : {heart, apple, line}) EXPECT_EQ(str(at(last, p)), str(at(free, p))) << "the free drawing";
    const e2e::Kept end = e2e::kept(shots / "17-gallery");
    EXPECT_EQ(end.files, second.files);
    EXPECT_FALSE(end.isNew);
}

}  // namespace
