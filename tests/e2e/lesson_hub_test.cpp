// One lesson end to end, in the real program: the hub opens on a lesson of
// res/, the demonstration plays, "drawing" switches to tracing, every step is
// traced along the lesson's own trace points, and the colouring scene opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/base/math.h"
#include "engine/base/value.h"
#include "engine/io/image_codec.h"
#include "engine/io/plist.h"
#include "tests/e2e/headless_run.h"
#include "tests/e2e/lesson_points.h"
#include "tests/support/program_run.h"

namespace fs = std::filesystem;

namespace {

// Scripts are built from the lesson's own data, run in the headless program through the fixture's
// runScript, and judged by exit status, printed scene lines and the pictures left behind. Points
// stay in design coordinates, y up, and the pixel helpers flip them to image rows counted from the
// top. The first test reads its shots in script order, so each picture is checked against what had
// been traced by then. The second feeds scripts that must be refused before anything runs.
const fs::path kRes = fs::path(DS_SOURCE_DIR) / "res";

using testsupport::ProgramRun;
using testsupport::readFile;

using e2e::downMovesUp;
using e2e::tracePoints;

class LessonEndToEnd : public e2e::HeadlessProgramTest {
protected:
    LessonEndToEnd() : HeadlessProgramTest("lesson-e2e") {}
};

// Whether some pixel within `radius` of the design point (y up) passes the test.
bool near(const eng::Image& img, eng::Vec2 at, int radius, const std::function<bool(eng::Color4B)>& test) {
    // Image rows count down from the top: in a picture 640 high, design y 40 is row 599.
    const int cx = int(at.x), cy = img.height - 1 - int(at.y);
    // The window is a square, so radius 4 looks at up to 9 by 9 pixels; those beyond the picture's
    // edge are skipped.
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if (x >= 0 && y >= 0 && x < img.width && y < img.height && test(img.at(x, y))) return true;
    return false;
}

bool isBlack(eng::Color4B c) { return c.r < 60 && c.g < 60 && c.b < 60; }
// The light-blue guide, (112, 220, 255), as it comes out over the board.
bool isGuide(eng::Color4B c) { return c.r > 90 && c.r < 135 && c.g > 200 && c.g < 235 && c.b > 240; }

// The area is in design coordinates with its far edges excluded. Nothing is clipped here, unlike
// in near, so it must lie inside the picture.
size_t countGuide(const eng::Image& img, const eng::Rect& area) {
    size_t n = 0;
    for (int y = int(area.getMinY()); y < int(area.getMaxY()); ++y)
        for (int x = int(area.getMinX()); x < int(area.getMaxX()); ++x)
            n += isGuide(img.at(x, img.height - 1 - y));
    return n;
}

TEST_F(LessonEndToEnd, TracingEveryStepOfARealLessonOpensItsColouringScene) {
    const std::string lesson = "iearnDrawing/2/1";
    const auto steps = tracePoints(lesson);
    ASSERT_GE(steps.size(), 2u);
    // Counts 1.png, 2.png and so on up to the first gap, which gives a step count that does not
    // depend on data.plist.
    size_t thumbnails = 0;
    while (fs::exists(kRes / "iearnDrawing/drawing/2/1" / (std::to_string(thumbnails + 1) + ".png"))) ++thumbnails;
    ASSERT_EQ(thumbnails, steps.size()) << "one tracing step per thumbnail";
    // With four points or more, both halves of step 2 hold at least two, and downMovesUp needs a
    // non-empty range because it reads the point before its end.
    for (const auto& s : steps) ASSERT_GE(s.size(), 4u);

    // Step 1 in full, then the first half of step 2: the picture "half done".
    const std::vector<eng::Vec2>& second = steps[1];
    // With 9 points half is 4: the finger lifts at point 3, the half-done shot is taken, and a new
    // touch goes down at point 4.
    const size_t half = second.size() / 2;
    std::ostringstream script;
    script << "wait 0.2\n"
           << "open-lesson 2 " << lesson << "\n"
           << "wait 1.5\n"
           << "shot hub.png\n"
           << "tap-node drawing\n"
           << "wait 0.2\n"
           << downMovesUp(steps[0], 0, steps[0].size()) << "wait 0.2\n"
           << downMovesUp(second, 0, half) << "wait 0.2\n"
           << "shot tracing-half.png\n"
           << downMovesUp(second, half, second.size());
    // Steps 0 and 1 are already written above, so a lesson of two steps adds nothing here.
    for (size_t i = 2; i < steps.size(); ++i) script << "wait 0.2\n" << downMovesUp(steps[i], 0, steps[i].size());
    // The finished tracing has to be caught before the scene changes, hence one shot soon after
    // the last lift and another later.
    script << "wait 0.3\n"
           << "shot tracing-done.png\n"
           << "wait 0.5\n"
           << "shot colouring.png\n";

    const ProgramRun r = runScript(script.str());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("scene: IearnDrawingScene\nscene: ColourAndFreeDrawingScene\n"), std::string::npos)
        << r.out;
    // Comparing from the last scene line to the end of the output also proves that nothing is
    // printed after it.
    const size_t lastScene = r.out.rfind("scene: ");
    EXPECT_EQ(r.out.substr(lastScene), "scene: ColourAndFreeDrawingScene\n") << "it ends in the colouring scene";

    const eng::Rect board(300, 40, 536, 400);  // where the lesson pictures lie
    const eng::Image hub = shot("hub.png");
    ASSERT_EQ(hub.width, 1136);
    EXPECT_GT(countGuide(hub, board), 500u) << "the demonstration shows its light-blue guide";

    const eng::Image halfDone = shot("tracing-half.png");
    for (eng::Vec2 p : steps[0])
        EXPECT_TRUE(near(halfDone, p, 4, isBlack)) << "step 1 in black at " << p.x << ", " << p.y;
    for (size_t i = 0; i < half; ++i)
        EXPECT_TRUE(near(halfDone, second[i], 4, isBlack)) << "traced part of step 2 at " << i;
    // The untraced point of step 2 farthest from every line black so far.
    std::vector<eng::Vec2> blackSoFar(steps[0].begin(), steps[0].end());
    blackSoFar.insert(blackSoFar.end(), second.begin(), second.begin() + long(half));
    eng::Vec2 untraced;
    float clearance = 0;
    // For each untraced point, take the distance to its nearest black point, and keep the point
    // where that is greatest: nearest distances of 12, 45 and 30 would pick the second.
    for (size_t i = half + 1; i < second.size(); ++i) {
        float nearest = 1e9f;
        for (eng::Vec2 b : blackSoFar) nearest = std::min(nearest, (second[i] - b).length());
        if (nearest > clearance) clearance = nearest, untraced = second[i];
    }
    ASSERT_GT(clearance, 30) << "the lesson has an untraced stretch clear of the finger";
    EXPECT_TRUE(near(halfDone, untraced, 4, isGuide)) << "the rest of step 2 is still a guide";
    EXPECT_FALSE(near(halfDone, untraced, 1, isBlack)) << "and not black yet";

    const eng::Image done = shot("tracing-done.png");
    for (const auto& s : steps)
        for (eng::Vec2 p : s) EXPECT_TRUE(near(done, p, 4, isBlack)) << "every step in black at " << p.x << ", " << p.y;
    EXPECT_LT(countGuide(done, board), 50u) << "no guide is left once tracing is over";

    const eng::Image colouring = shot("colouring.png");
    // Pixels are four bytes each, and one counts once if either of its first two channels differs.
    // At 1136 by 640 more than 72704 pixels must differ.
    size_t differing = 0;
    for (size_t i = 0; i < colouring.pixels.size() && i < done.pixels.size(); i += 4)
        differing += colouring.pixels[i] != done.pixels[i] || colouring.pixels[i + 1] != done.pixels[i + 1];
    EXPECT_GT(differing, colouring.pixels.size() / 4 / 10) << "a different scene is on screen";
}

TEST_F(LessonEndToEnd, OpenLessonTakesOnlyTheLessonPathsTheLessonListMakes) {
    const char* bad[] = {"open-lesson 7 iearnDrawing/2/1\n", "open-lesson 2 iearnDrawing/../../x\n",
                         "open-lesson 2 iearnDrawing/2/10\n", "open-lesson 2\n", "open-lesson two iearnDrawing/2/1\n"};
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        const ProgramRun r = runScript(std::string("shot never.png\n") + line);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(shots / "never.png")) << "nothing ran";
    }
}

}  // namespace
