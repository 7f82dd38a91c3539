// Colouring and free drawing in the real program, driven as a child would:
// taps on the tools and on the windows at their places on screen, drags to
// paint. The shots are kept under build/<preset>/test-frames/colouring-e2e
// for a person to look at; the checks read them as paint: inside its region
// exactly its colour, no seam, no dark fringe, no gap to the outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/math.h"
#include "engine/io/image_codec.h"
#include "tests/e2e/colouring_layout.h"
#include "tests/e2e/headless_run.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"

namespace fs = std::filesystem;

namespace {

using namespace e2e;  // the scene's places and its regions

using Colour = eng::Color4B;
constexpr Colour kWhite{255, 255, 255, 255};

std::string fmt(eng::Vec2 p) {
    std::ostringstream s;
    s << p.x << " " << p.y;
    return s.str();
}
std::string tap(eng::Vec2 p) { return "tap " + fmt(p) + "\n"; }
std::string drag(eng::Vec2 a, eng::Vec2 b, float seconds = 0.15f) {
    std::ostringstream s;
    s << "drag " << fmt(a) << " " << fmt(b) << " " << seconds << "\n";
    return s.str();
}
// Covers a region with horizontal drags every 8 points: each starts inside
// the region (or the touch would start nothing) and runs past its edge.
std::string fill(const Region& r) {
    const eng::Rect b = r.box();
    std::string s;
    for (float y = b.getMinY() + 2; y < b.getMaxY() + 8; y += 8) {
        const float row = std::min(y, b.getMaxY() - 2);
        for (float x = b.getMinX(); x < b.getMaxX(); x += 1)
            if (r.paints({x + 0.5f, row + 0.5f})) {
                const eng::Vec2 start(x + 2.5f, row + 0.5f);
                s += drag(start, {b.getMinX() - 6, row}) + drag(start, {b.getMaxX() + 6, row});
                break;
            }
    }
    return s;
}

Colour at(const eng::Image& img, eng::Vec2 p) { return img.at(int(p.x), img.height - 1 - int(p.y)); }
std::string str(Colour c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

class ColouringEndToEnd : public e2e::HeadlessProgramTest {
protected:
    ColouringEndToEnd() : HeadlessProgramTest("colouring-e2e") {}
};

TEST_F(ColouringEndToEnd, ALessonColouredWithEveryToolThroughTheWindows) {
    Region ear, face, otherEar;
    ASSERT_TRUE(ear.load("colourAndFreeDrawing/2/1/1.png"));
    ASSERT_TRUE(otherEar.load("colourAndFreeDrawing/2/1/2.png"));
    ASSERT_TRUE(face.load("colourAndFreeDrawing/2/1/3.png"));
    const eng::Vec2 earIn = ear.inner(), faceIn = face.inner(), otherIn = otherEar.inner();
    const eng::Vec2 cheek = faceIn + eng::Vec2(-40, -40);
    ASSERT_TRUE(face.paints(cheek));

    std::ostringstream s;
    s << "open-lesson 2 iearnDrawing/2/1\nwait 0.1\ntap-node coloring\nwait 0.2\nshot 0-blank.png\n";
    // Crayon colour 4 from the first page, the size at its largest.
    s << tap(kCrayon) << "wait 0.4\n" << tap(colourArea(4)) << "wait 0.4\n";
    for (int i = 0; i < 5; ++i) s << tap(kBigger);
    s << fill(ear) << drag(cheek - eng::Vec2(30, 0), cheek + eng::Vec2(30, 0)) << "wait 0.4\nshot 1-crayon.png\n";
    // Brush colour 10 from the second page, in the other ear and the face.
    s << tap(kBrush) << "wait 0.4\n" << tap(kPageButton) << tap(colourArea(2)) << "wait 0.4\n";
    s << drag(otherIn - eng::Vec2(10, 0), otherIn + eng::Vec2(10, 0)) << drag(faceIn, faceIn + eng::Vec2(60, 0))
      << "wait 0.4\nshot 2-brush.png\n";
    // The eraser through the painted ear and across the brush in the face.
    s << tap(kEraser) << "wait 0.2\n"
      << drag(earIn - eng::Vec2(0, 6), earIn + eng::Vec2(0, 6)) << drag(faceIn + eng::Vec2(30, -20), faceIn + eng::Vec2(30, 20))
      << "wait 0.4\nshot 3-eraser.png\n";
    // Paper colour 2: the paper and the eraser's strokes turn light blue together.
    s << tap(kBucket) << "wait 0.4\n" << tap(paperArea(2)) << "wait 0.4\nshot 4-paper.png\n";

    const testsupport::ProgramRun r = runScript(s.str());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("scene: ColourAndFreeDrawingScene"), std::string::npos) << r.out;
    const eng::Image blank = shot("0-blank.png"), crayon = shot("1-crayon.png"), brush = shot("2-brush.png"),
                     erased = shot("3-eraser.png"), paper = shot("4-paper.png");
    ASSERT_EQ(blank.width, 1136);
    const Colour orange{250, 105, 0, 255}, blue{0, 186, 255, 255}, lightBlue{187, 244, 248, 255};

    // The filled ear: every pixel inside its stencil is the crayon or the
    // crayon over the line picture (never darker than both, never paper);
    // everything outside it on the paper is as it was.
    const eng::Rect paperBox(190, 85, 756, 506);
    int inside = 0, onPaper = 0, exact = 0;
    for (float y = paperBox.getMinY(); y < paperBox.getMaxY(); y += 1)
        for (float x = paperBox.getMinX(); x < paperBox.getMaxX(); x += 1) {
            const eng::Vec2 p(x + 0.5f, y + 0.5f);
            const Colour was = at(blank, p), now = at(crayon, p);
            if (!ear.paints(p)) {
                if (face.paints(p) && std::fabs(p.y - cheek.y) < 16 && std::fabs(p.x - cheek.x) < 46) continue;
                ASSERT_EQ(str(now), str(was)) << "outside the ear at " << fmt(p);
                continue;
            }
            ++inside;
            if (was == kWhite) {
                // Paint over paper: the crayon, or at the paint's soft edge a
                // mix of crayon and paper (within a rounding), never paper.
                ASSERT_NE(str(now), str(kWhite)) << "paper left in the ear (a gap) at " << fmt(p);
                ASSERT_TRUE(now.r >= orange.r - 1 && now.g >= orange.g - 1 && now.b >= orange.b - 1)
                    << "darker than the crayon, " << str(now) << " at " << fmt(p);
                ++onPaper;
                exact += now == orange;
            } else {
                // The black line lies over the paint: where it let a share of
                // the paper through, it lets the same share of the paint through.
                const float share = float(was.r) / 255.0f;
                ASSERT_TRUE(std::fabs(float(now.r) - orange.r * share) <= 2 && std::fabs(float(now.g) - orange.g * share) <= 2 &&
                            std::fabs(float(now.b) - orange.b * share) <= 2)
                    << "a fringe at the line, " << str(now) << " from " << str(was) << " at " << fmt(p);
            }
        }
    EXPECT_GT(inside, 1500);
    EXPECT_GT(exact, onPaper * 9 / 10) << "the crayon shows in its own colour, " << exact << " of " << onPaper;
    EXPECT_EQ(str(at(crayon, cheek)), str(orange));

    // The brush: its colour, varied a little, in both of its regions.
    for (eng::Vec2 p : {otherIn, faceIn + eng::Vec2(20, 0)}) {
        const Colour c = at(brush, p);
        EXPECT_TRUE(std::abs(c.r - blue.r) < 22 && std::abs(c.g - blue.g) < 22 && std::abs(c.b - blue.b) < 22)
            << "brush at " << fmt(p) << " is " << str(c);
    }
    // The eraser paints with the paper, over the crayon and over the brush.
    EXPECT_EQ(str(at(erased, earIn)), str(kWhite));
    EXPECT_EQ(str(at(erased, faceIn + eng::Vec2(30, 0))), str(kWhite));
    EXPECT_EQ(str(at(erased, earIn + eng::Vec2(0, 20))), str(at(crayon, earIn + eng::Vec2(0, 20))))
        << "beside the eraser's line the crayon stays";
    // A new paper: the paper and the erased spots in its colour, the paint unchanged.
    EXPECT_EQ(str(at(paper, earIn)), str(lightBlue));
    EXPECT_EQ(str(at(paper, faceIn + eng::Vec2(30, 0))), str(lightBlue));
    EXPECT_EQ(str(at(paper, {220, 120})), str(lightBlue)) << "bare paper";
    EXPECT_EQ(str(at(paper, cheek)), str(orange));
}

TEST_F(ColouringEndToEnd, FreeDrawingWithStickersFromBothPages) {
    const eng::Vec2 sticker2 = inWindow(349, 391), sticker11 = inWindow(422, 387);
    const eng::Vec2 dropA(300, 480), dropB(820, 200);
    std::ostringstream s;
    s << "open-menu\nwait 0.1\ntap-node freeDrawing\nwait 0.3\nshot 0-paper.png\n";
    s << drag({260, 300}, {560, 300}, 0.3f);  // the starting crayon, colour 15
    s << tap(kStickers) << "wait 0.4\n" << drag(sticker2, dropA, 0.3f) << "wait 0.4\n";
    s << tap(kStickers) << "wait 0.4\n" << tap(kPageButton) << drag(sticker11, dropB, 0.3f) << "wait 0.4\n";
    // Over the paper's edge: only the part on the paper shows.
    s << tap(kStickers) << "wait 0.4\n" << drag(sticker2, {960, 560}, 0.3f) << "wait 0.4\nshot 1-stickers.png\n";
    s << "tap-node prev\nwait 0.1\nshot 2-undone.png\n";
    const testsupport::ProgramRun r = runScript(s.str());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("scene: HelloWorld\nscene: ColourAndFreeDrawingScene"), std::string::npos) << r.out;
    const eng::Image before = shot("0-paper.png"), stickers = shot("1-stickers.png"), undone = shot("2-undone.png");
    ASSERT_EQ(before.width, 1136);

    EXPECT_EQ(str(at(stickers, {400, 300})), str(Colour{38, 28, 38, 255})) << "the crayon line";
    auto changedAround = [&](const eng::Image& img, eng::Vec2 c) {
        int n = 0;
        for (int dy = -30; dy <= 30; ++dy)
            for (int dx = -30; dx <= 30; ++dx) n += at(img, c + eng::Vec2(float(dx), float(dy))) != at(before, c + eng::Vec2(float(dx), float(dy)));
        return n;
    };
    EXPECT_GT(changedAround(stickers, dropA), 400) << "sticker 2 on the paper";
    EXPECT_GT(changedAround(stickers, dropB), 400) << "sticker 11 on the paper";
    // The paper ends at x 958, y 603: beyond it nothing of the third sticker.
    for (int y = 540; y < 600; ++y)
        for (int x = 962; x < 978; ++x)
            ASSERT_EQ(str(at(stickers, {float(x), float(y)})), str(at(before, {float(x), float(y)})))
                << "a sticker off the paper at " << x << "," << y;
    EXPECT_GT(changedAround(stickers, {950, 560}), 100) << "its part on the paper shows";
    // Undo takes the last sticker away, the others stay.
    EXPECT_EQ(changedAround(undone, {950, 560}), 0);
    EXPECT_GT(changedAround(undone, dropB), 400);
}

}  // namespace
