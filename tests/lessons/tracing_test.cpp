// Guided tracing: the thumbnails, the hit square and the completion count,
// which touches the layer takes, what a finished step leaves on screen, and
// the way out into the colouring scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "colouring/colour_and_free_drawing_scene.h"
#include "engine/scene/director.h"
#include "lessons/drawing_layer.h"
#include "tests/lessons/lesson_fixture.h"
#include "tests/support/log_capture.h"

namespace lessontest {
namespace {

// A row of n points 60 apart: one tap ticks exactly one of them.
std::vector<Vec2> spreadPoints(int n, Vec2 origin = {300, 40}) {
    // Rows wrap after 12 points: with the default origin, i = 13 lands at (360, 100). The spacing
    // of 60 is well beyond the 20 units a touch reaches to each side, so neighbours are not ticked
    // together.
    std::vector<Vec2> pts;
    for (int i = 0; i < n; ++i) pts.push_back(origin + Vec2(float(60 * (i % 12)), float(60 * (i / 12))));
    return pts;
}

// n points inside the hit square of a touch at `at`.
std::vector<Vec2> cluster(Vec2 at, int n = 5) {
    // Points fill rows of three, 5 apart, from the lower left: five points give offsets (-5, -5),
    // (0, -5), (5, -5), (-5, 0) and (0, 0). Up to n = 18 they stay within the 20 units a touch
    // reaches.
    std::vector<Vec2> pts;
    for (int i = 0; i < n; ++i) pts.push_back(at + Vec2(float(i % 3) * 5 - 5, float(i / 3) * 5 - 5));
    return pts;
}

// Tests the tracing layer without a hub around it. SetUp builds the root and buttons the layer is
// given, start() then writes a lesson and attaches the layer, and the helpers read its children by
// name.
class TracingTest : public LessonTest {
protected:
    // The hub's four buttons where its scene file puts them, on a root of their own.
    void SetUp() override {
        // Must come first: it sets up the search paths and the scene that the rest of this method
        // uses.
        LessonTest::SetUp();
        root = eng::Node::create();
        root->setName("hubRoot");
        // White paper behind everything: the empty frame is black, like the pictures.
        eng::Image white(8, 8);
        // Every byte becomes 255, alpha included, so the paper is opaque as well as white.
        std::fill(white.pixels.begin(), white.pixels.end(), uint8_t(255));
        savePicture("paper.png", white);
        // Found by its bare name through the scratch folder on the search path, so the file has to
        // be saved before this.
        auto paper = eng::Sprite::create("paper.png");
        // Stretches the 8 x 8 picture by 142 and 80 to cover the whole 1136 x 640 screen.
        paper->setScale(1136 / 8.0f, 640 / 8.0f);
        paper->setPosition(568, 320);
        root->addChild(paper, -2);
        struct B {
            const char* name;
            const char* picture;
            Vec2 at;
        } buttons[] = {{"return", "return_1.png", {72, 570}},
                       {"demonstration", "iearnDrawing/demonstration_1.png", {80, 420}},
                       {"drawing", "iearnDrawing/drawing_1.png", {80, 278}},
                       {"coloring", "iearnDrawing/coloring_1.png", {80, 136}}};
        // The buttons use the game's real pictures because their size decides which touches the
        // layer refuses; the edge cases further down rely on it.
        for (const B& b : buttons) {
            auto button = eng::Button::create(b.picture);
            button->setName(b.name);
            button->setPosition(b.at);
            root->addChild(button);
        }
        scene->addChild(root);
    }
    void TearDown() override {
        layer.reset();
        root.reset();
        LessonTest::TearDown();
    }

    DrawingLayer* start(const std::vector<StepSpec>& steps) {
        // The files must exist before the layer does, since it counts thumbnails and reads the
        // first step's points while being built.
        writeLesson(steps);
        layer = DrawingLayer::createScene(kLesson, root.get());
        EXPECT_TRUE(layer);
        if (!layer) return nullptr;
        // Attached after the buttons, the same order the hub uses.
        root->addChild(layer);
        return layer.get();
    }

    eng::Node* window() const { return layer->getChildByName("templateWindow"); }
    eng::Sprite* guide() const { return layer->getChildByName<eng::Sprite>("templateImg"); }
    eng::Sprite* blink() const { return window()->getChildByName<eng::Sprite>("blinkImg"); }
    // A missing sprite or texture gives an empty path, so the comparison fails as an expectation
    // instead of crashing.
    static std::string picturePath(const eng::Sprite* s) {
        return s && s->getTexture() ? s->getTexture()->getPath() : std::string();
    }
    // The length check must come first: with a longer tail the subtraction would wrap round and
    // compare() would throw.
    static bool endsWith(const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }
    // Needs a begun step, because traceNode is null in a lesson without thumbnails.
    size_t segments() const { return layer->traceNode->getSegmentCount(); }

    eng::RefPtr<eng::Node> root;
    // Keeps the layer readable after the scene change at the end of a lesson.
    eng::RefPtr<DrawingLayer> layer;
};

TEST(ThumbnailPath, TakesTheFolderThenTheCategoryAndLesson) {
    struct Case {
        const char* lessonPath;
        int step;
        const char* expected;
    } cases[] = {
        {"iearnDrawing/3/2", 1, "iearnDrawing/drawing/3/2/1.png"},
        {"iearnDrawing/6/5", 12, "iearnDrawing/drawing/6/5/12.png"},
        // A path of another shape is cut at the same places, and a short one does not break it.
        {"iearnDrawing/3/27", 1, "iearnDrawing/drawing/3/2/1.png"},
        {"short", 1, "short/drawing/1.png"},
        {"", 2, "/drawing/2.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lessonPath);
        // The expected paths fit a cut at fixed places: the first 12 characters, "/drawing", the
        // next 4 characters, then the step. For "iearnDrawing/3/27" those 4 are "/3/2", so the 7
        // drops out; "short" has nothing left for the second part.
        EXPECT_EQ(DrawingLayer::thumbnailPath(c.lessonPath, c.step), c.expected);
    }
}

TEST_F(TracingTest, BuildsTheWindowTheThumbnailsTheGuideAndStepOne) {
    const std::vector<Vec2> first = spreadPoints(30);
    ASSERT_TRUE(start({{{{0, 45, 200, 10}}, first}, {{{95, 0, 10, 100}}, spreadPoints(4)}, {{}, spreadPoints(4)}}));

    EXPECT_EQ(layer->thumbnailCount, 3);
    EXPECT_EQ(layer->stepNumber, 1);
    ASSERT_TRUE(window());
    EXPECT_EQ(window()->getPosition(), Vec2(1000, 431));
    // The middle of the window, (125, 115), lowered by 17. The thumbnails and the blinking picture
    // all share this place.
    const Vec2 place(125, 115 - 17);  // the window picture is 250 x 230
    for (const char* n : {"1", "2", "3"}) {
        SCOPED_TRACE(n);
        auto* thumb = window()->getChildByName<eng::Sprite>(n);
        ASSERT_TRUE(thumb);
        EXPECT_EQ(thumb->getPosition(), place);
        EXPECT_EQ(thumb->getColor(), eng::Color3B::black());
        EXPECT_TRUE(endsWith(picturePath(thumb), "iearnDrawing/drawing/9/1/" + std::string(n) + ".png"));
    }
    ASSERT_TRUE(blink());
    EXPECT_EQ(blink()->getPosition(), place);
    EXPECT_EQ(blink()->getColor(), (eng::Color3B{255, 0, 0}));
    EXPECT_TRUE(endsWith(picturePath(blink()), "drawing/9/1/1.png"));
    EXPECT_EQ(blink()->getNumberOfRunningActions(), 1u) << "the blinking runs for ever";

    ASSERT_TRUE(guide());
    EXPECT_EQ(guide()->getPosition(), Vec2(568, 260));
    EXPECT_EQ(guide()->getColor(), (eng::Color3B{112, 220, 255}));
    EXPECT_TRUE(endsWith(picturePath(guide()), "iearnDrawing/9/1/1.png"));
    EXPECT_EQ(layer->templatePosition, Vec2(568, 260));

    ASSERT_TRUE(layer->clipper);
    EXPECT_EQ(layer->getChildByName("clipper"), layer->clipper.get());
    EXPECT_FALSE(layer->clipper->isInverted());
    EXPECT_EQ(layer->clipper->getAlphaThreshold(), 1.0f);
    ASSERT_EQ(layer->clipper->getChildrenCount(), 1u);
    // The finger path belongs to the stencil, not to the content, so the clipper shows its one
    // child, the step's picture, only where the finger has been.
    EXPECT_EQ(layer->traceNode->getParent(), layer->clipper->getStencil());

    EXPECT_EQ(layer->remainingPoints, first);
    // A tenth of the 30 points of step 1.
    EXPECT_FLOAT_EQ(layer->completionThreshold, 3.0f);
}

TEST_F(TracingTest, ThumbnailSearchStopsAtTheFirstGap) {
    // Thumbnails 1, 2 and 4: the data's third and fourth steps are never traced.
    ASSERT_TRUE(start({{{}, cluster({700, 100})},
                       {{}, cluster({700, 100})},
                       {{}, cluster({700, 100}), false},
                       {{}, cluster({700, 100})}}));
    EXPECT_EQ(layer->thumbnailCount, 2);
    tap({700, 100});
    tap({700, 100});
    // One past the two counted thumbnails, which means the lesson is finished although a fourth
    // thumbnail and more data exist.
    EXPECT_EQ(layer->stepNumber, 3) << "two taps finish both steps";
}

TEST_F(TracingTest, AStepIsDoneOnceFewerThanATenthOfItsPointsAreLeft) {
    struct Case {
        int points;
        int leftWhenDone;
    } cases[] = {{25, 2}, {5, 0}, {20, 1}, {10, 0}, {11, 1}, {1, 0}};
    // The comparison is strict. 25 points give a limit of 2.5, so 2 left is enough; 20 give
    // exactly 2, so 2 left is not and it takes 1; 10 give 1, so none may be left.
    for (const Case& c : cases) {
        SCOPED_TRACE("points " + std::to_string(c.points));
        TearDown();
        SetUp();
        const std::vector<Vec2> pts = spreadPoints(c.points);
        // The second step keeps the first from being the last, so finishing it does not end the
        // lesson.
        ASSERT_TRUE(start({{{}, pts}, {{}, cluster({700, 600})}}));
        // Checking the step before each tap proves that it ends on the last tap and not sooner:
        // for 25 points that is the 23rd.
        for (int i = 0; i < c.points - c.leftWhenDone; ++i) {
            EXPECT_EQ(layer->stepNumber, 1) << "still on step 1 with " << (c.points - i) << " left";
            tap(pts[size_t(i)]);
        }
        EXPECT_EQ(layer->stepNumber, 2) << "done with " << c.leftWhenDone << " left";
    }
}

TEST_F(TracingTest, OneTouchTicksEveryPointInItsSquareEdgesIncluded) {
    const Vec2 at(500, 300);
    // The corners 20 units away on both axes count too, though they are about 28 units from the
    // touch: the reach is a square, not a circle.
    const std::vector<Vec2> inside = {at, at + Vec2(-20, -20), at + Vec2(20, 20), at + Vec2(-20, 20),
                                      at + Vec2(20, -20), at + Vec2(20, 0)};
    const std::vector<Vec2> outside = {at + Vec2(20.5f, 0), at + Vec2(0, -20.5f), at + Vec2(-21, 21)};
    std::vector<Vec2> pts = inside;
    pts.insert(pts.end(), outside.begin(), outside.end());
    ASSERT_TRUE(start({{{}, pts}, {{}, cluster({700, 600})}}));

    touch(eng::TouchPhase::Began, at);
    // Comparing whole lists also checks that the points left keep their order.
    EXPECT_EQ(layer->remainingPoints, outside);
    EXPECT_EQ(layer->stepNumber, 1) << "3 of 9 left is not fewer than 0.9";
}

TEST_F(TracingTest, OneTouchDownCanFinishAStep) {
    ASSERT_TRUE(start({{{}, cluster({500, 300}, 6)}, {{}, cluster({700, 600})}}));
    touch(eng::TouchPhase::Began, {500, 300});
    EXPECT_EQ(layer->stepNumber, 2) << "finished before the finger moved or lifted";
    // The points of step 2 are already loaded, and the touch that finished step 1 has ticked none
    // of them.
    EXPECT_EQ(layer->remainingPoints, cluster({700, 600}));
}

TEST_F(TracingTest, MovesDrawTheFingerPathAndTickPointsAlongIt) {
    // Twenty points along a line; the drag passes every 60 units so each move ticks one.
    const std::vector<Vec2> pts = spreadPoints(12);
    ASSERT_TRUE(start({{{}, pts}, {{}, cluster({700, 600})}}));
    touch(eng::TouchPhase::Began, pts[0]);
    for (int i = 1; i < 6; ++i) touch(eng::TouchPhase::Moved, pts[size_t(i)]);
    EXPECT_EQ(segments(), 6u) << "one segment for the touch-down, one per move";
    // The drag covers points 0 to 5 of 12. The limit is 1.2, so the step stays open and its
    // segments can still be counted.
    EXPECT_EQ(layer->remainingPoints.size(), 6u);
    touch(eng::TouchPhase::Ended, pts[5]);
    EXPECT_EQ(segments(), 6u) << "lifting draws nothing";
}

// A finger path to a point far off the screen is kept only where it could
// ever be shown: it once made a 64 x 64 tile for every tile its box covered
// (760 MB for one move to (1e6, 1e6), a failed allocation at (1e7, 1e7)).
TEST_F(TracingTest, AMoveFarOffTheScreenCostsNothingAndTracingGoesOn) {
    ASSERT_TRUE(start({{{}, cluster({500, 300})}, {{}, cluster({700, 500})}}));
    testsupport::LogCapture said;
    touch(eng::TouchPhase::Began, {600, 200});
    // The distances grow on purpose: the first three moves must be cut down without a message, and
    // only the last one is dropped with a log line.
    for (Vec2 far : {Vec2(1e6f, 1e6f), Vec2(1e7f, 1e7f), Vec2(-1e7f, 3e6f), Vec2(1e9f, -1e9f)})
        touch(eng::TouchPhase::Moved, far);
    touch(eng::TouchPhase::Ended, {1e9f, -1e9f});
    // At most the node's 3 x 3 screens of tiles; a few lines across them are far less.
    EXPECT_LT(layer->traceNode->getLayer().tileCount(), 400u);
    EXPECT_EQ(said.count({"capsule", "ignored"}), 1u) << "a billion units away is no drawing at all\n" << said.dump();
    // Neither the touch-down at (600, 200) nor the far moves came near the points at (500, 300),
    // so this tap alone finishes the step.
    tap({500, 300});
    EXPECT_EQ(layer->stepNumber, 2) << "the step is still traced";
    tick();
}

TEST_F(TracingTest, TouchesBeginningOnReturnDemonstrationOrDrawingAreNotTaken) {
    struct Case {
        const char* what;
        Vec2 at;
        bool taken;
    } cases[] = {
        {"return", {72, 570}, false},
        {"demonstration", {80, 420}, false},
        {"drawing", {80, 278}, false},
        {"drawing, on its edge", {80 - 70, 278 + 73}, false},  // the picture is 140 x 146
        {"beside drawing", {80 + 71, 278}, true},
        {"coloring", {80, 136}, true},
    };
    // One trace point under each place and one where each drag ends; plenty
    // more elsewhere so that the step never ends here.
    std::vector<Vec2> pts = spreadPoints(40, {300, 40});
    const Vec2 dragEnd(700, 580);
    pts.push_back(dragEnd);
    // That makes 47 points with a limit of 4.7. The drags tick off three at most, two starting
    // places and the shared end, so 44 remain and the step stays open.
    for (const Case& c : cases) pts.push_back(c.at);
    ASSERT_TRUE(start({{{}, pts}, {{}, cluster({700, 600})}}));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t segmentsBefore = segments();
        const size_t leftBefore = layer->remainingPoints.size();
        // All drags end on the same point, so only the first one taken ticks it off; later ones
        // lose just the point under their start.
        const bool endWasLeft = std::count(layer->remainingPoints.begin(), layer->remainingPoints.end(), dragEnd) > 0;
        drag({c.at, dragEnd});
        if (c.taken) {
            // One segment for the touch-down and one for the single move.
            EXPECT_EQ(segments(), segmentsBefore + 2);
            EXPECT_EQ(layer->remainingPoints.size(), leftBefore - 1 - (endWasLeft ? 1 : 0));
        } else {
            // Refusal at touch-down covers the whole gesture, even though it ends on open paper
            // over a trace point.
            EXPECT_EQ(segments(), segmentsBefore) << "nothing drawn, not even by the moves";
            EXPECT_EQ(layer->remainingPoints.size(), leftBefore) << "nothing ticked off";
        }
    }
}

TEST_F(TracingTest, WhileOffScreenEveryTouchLeftOf1136IsRefused) {
    const std::vector<Vec2> pts = {{300, 100}, {600, 300}, {1120, 500}, {900, 100}};
    ASSERT_TRUE(start({{{}, pts}, {{}, cluster({700, 600})}}));
    // One screen to the right, where the hub keeps the tracing while the demonstration is shown.
    layer->setPositionX(1136);
    // The first three touches start on trace points, so a touch taken by mistake would show in the
    // count. The last drag ends at x = 1140.9, but where it began decides.
    for (Vec2 at : {Vec2(300, 100), Vec2(600, 300), Vec2(1120, 500), Vec2(1135.9f, 320)}) {
        drag({at, at + Vec2(5, 5)});
    }
    EXPECT_EQ(segments(), 0u);
    EXPECT_EQ(layer->remainingPoints.size(), 4u);

    layer->setPositionX(0);  // the hub shows it again
    tap({900, 100});
    EXPECT_EQ(segments(), 1u);
    EXPECT_EQ(layer->remainingPoints.size(), 3u);
}

TEST_F(TracingTest, CompletingAStepShowsItInBlackInFullAndMovesEverythingOn) {
    // Step 1 a horizontal bar, step 2 a vertical one crossing it, step 3 a short one at the left.
    const Vec2 onBarTwoLow = onPicture(100, 80);   // (568, 230): on bar 2, clear of bar 1
    const Vec2 onBarTwoHigh = onPicture(100, 20);  // (568, 290)
    const Vec2 onBarOne = onPicture(10, 50);       // (478, 260)
    // Step 1's trace points lie on bar 2 on purpose: its finger path then covers part of step 2's
    // picture and would reveal it if it were not emptied.
    ASSERT_TRUE(start({{{{0, 45, 200, 10}}, cluster(onBarTwoLow)},
                       {{{95, 0, 10, 100}}, cluster({900, 100})},
                       {{{20, 0, 10, 40}}, cluster({900, 100})}}));
    tick();
    // The bars are white in the picture file, so tinting them gives exactly the guide colour.
    EXPECT_TRUE(sameColour(pixel(onBarOne), kGuideBlue)) << describe(pixel(onBarOne));

    // Finishing step 1 with the finger on bar 2, never on bar 1.
    tap(onBarTwoLow);
    ASSERT_EQ(layer->stepNumber, 2);
    EXPECT_EQ(segments(), 0u) << "the finger path starts empty";
    EXPECT_TRUE(endsWith(picturePath(guide()), "iearnDrawing/9/1/2.png"));
    EXPECT_TRUE(endsWith(picturePath(blink()), "drawing/9/1/2.png"));
    ASSERT_EQ(layer->clipper->getChildrenCount(), 1u);
    EXPECT_TRUE(endsWith(picturePath(dynamic_cast<eng::Sprite*>(layer->clipper->getChildren()[0].get())),
                         "iearnDrawing/9/1/2.png"));
    // pixel() reads the last drawn frame, so each change needs a tick before it is looked at.
    tick();
    EXPECT_EQ(pixel(onBarOne), (eng::Color4B{0, 0, 0, 255})) << "step 1 in black, all of it";
    EXPECT_TRUE(sameColour(pixel(onBarTwoLow), kGuideBlue))
        << "step 1's finger path does not reveal step 2: " << describe(pixel(onBarTwoLow));
    EXPECT_TRUE(sameColour(pixel(onBarTwoHigh), kGuideBlue)) << describe(pixel(onBarTwoHigh));

    // The finger reveals step 2 where it passes.
    tap(onBarTwoHigh);
    tick();
    EXPECT_EQ(pixel(onBarTwoHigh), (eng::Color4B{0, 0, 0, 255}));
    EXPECT_TRUE(sameColour(pixel(onBarTwoLow), kGuideBlue)) << describe(pixel(onBarTwoLow));

    tap({900, 100});
    ASSERT_EQ(layer->stepNumber, 3);
    EXPECT_TRUE(endsWith(picturePath(guide()), "iearnDrawing/9/1/3.png"));
    EXPECT_TRUE(endsWith(picturePath(blink()), "drawing/9/1/3.png"));
    tick();
    // The finger did not pass here during step 2, so the black comes from the finished step's full
    // picture and not from the finger path.
    EXPECT_EQ(pixel(onBarTwoLow), (eng::Color4B{0, 0, 0, 255})) << "step 2 in black, all of it";
    EXPECT_EQ(pixel(onBarOne), (eng::Color4B{0, 0, 0, 255})) << "earlier steps stay";
}

TEST_F(TracingTest, AfterTheLastStepTouchesAreRefusedAndColouringOpensHalfASecondLater) {
    const std::vector<Vec2> row = spreadPoints(5, {300, 100});
    ASSERT_TRUE(start({{{{0, 45, 200, 10}}, cluster({900, 100})}, {{{95, 0, 10, 100}}, row}}));
    tap({900, 100});
    // The last step ends in the middle of a drag; the rest of the drag draws nothing.
    touch(eng::TouchPhase::Began, row[0]);
    // Five points give a limit of 0.5, so all of them must go and the last move of this loop
    // finishes the lesson.
    for (size_t i = 1; i < row.size(); ++i) touch(eng::TouchPhase::Moved, row[i]);
    ASSERT_EQ(layer->stepNumber, 3);
    const size_t drawn = segments();
    // This touch was accepted when it began, yet its remaining moves must be ignored once no step
    // is left.
    touch(eng::TouchPhase::Moved, {700, 500});
    touch(eng::TouchPhase::Ended, {700, 500});
    tap({700, 500});
    EXPECT_EQ(segments(), drawn);
    EXPECT_FALSE(layer->traceNode->getParent()) << "the finger path is gone";
    EXPECT_EQ(layer->clipper->getChildrenCount(), 0u);

    int frames = 0;
    // No tick has run since the last step ended, so the count covers the whole delay.
    ASSERT_TRUE(tickUntil([&] {
        ++frames;
        return eng::Director::getInstance()->getRunningScene() != scene.get();
    }));
    // tickUntil counts one look before the first tick.
    EXPECT_NEAR(frames - 1, 30, 1) << "0.5 s at 60 frames a second";
    tick();  // the first frame of the new scene
    eng::Scene* now = eng::Director::getInstance()->getRunningScene();
    ASSERT_TRUE(now);
    ASSERT_FALSE(now->getChildren().empty());
    auto* colouring = dynamic_cast<ColourAndFreeDrawingScene*>(now->getChildren().front().get());
    ASSERT_TRUE(colouring) << "the colouring scene replaces the hub";
    EXPECT_EQ(colouring->modeName, "ColourScene");
    EXPECT_EQ(colouring->lessonPath, kLesson);
}

TEST_F(TracingTest, BeforeFinishingTheLastStepsPicturesStayInBlack) {
    ASSERT_TRUE(start({{{{0, 45, 200, 10}}, cluster({900, 100})}, {{{95, 0, 10, 100}}, cluster({900, 100})}}));
    tap({900, 100});
    // Both steps have their points at the same place, and the first tap did not count for step 2.
    // The place is off the pictures, which span x 468 to 668, so no bar was ever under the finger.
    tap({900, 100});
    ticks(10);  // within the half second
    EXPECT_EQ(pixel(onPicture(10, 50)), (eng::Color4B{0, 0, 0, 255})) << "step 1";
    // This is (568, 220), on the vertical bar and clear of the horizontal one.
    EXPECT_EQ(pixel(onPicture(100, 90)), (eng::Color4B{0, 0, 0, 255})) << "step 2, never touched on its lines";
}

// With no points the limit is 0, and 0 left is not fewer than 0, so the tenth rule alone would
// leave such a step open for ever.
TEST_F(TracingTest, AStepWithoutTracePointsIsDoneAtItsFirstTakenTouch) {
    struct Case {
        const char* what;
        std::vector<StepSpec> steps;
    } cases[] = {
        {"the data file ends before step 2", {{{}, cluster({900, 100})}, {{}, {}, true, 0, false}}},
        {"step 2 has an empty list", {{{}, cluster({900, 100})}, {{}, {}}}},
        {"step 1 has an empty list", {{{}, {}}, {{}, cluster({900, 100})}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_TRUE(start(c.steps));
        // Thumbnails alone decide how many steps there are, so a step the data file lacks still
        // counts.
        ASSERT_EQ(layer->thumbnailCount, 2);
        while (!layer->remainingPoints.empty() && layer->stepNumber <= 2) tap({900, 100});
        // The loop above taps away a step that has points and stops at the empty one: step 2 in
        // the first two cases, step 1 in the third. An empty step passed over would fail here.
        ASSERT_LE(layer->stepNumber, 2);
        const int step = layer->stepNumber;
        tap({80, 278});  // on "drawing": not taken, so it completes nothing
        EXPECT_EQ(layer->stepNumber, step);
        tap({600, 500});
        EXPECT_EQ(layer->stepNumber, step + 1) << "the first taken touch completes the step";
    }
}

TEST_F(TracingTest, ALessonWithoutThumbnailsHasNothingToTraceAndStaysPut) {
    // The step picture and the trace data are there; only the thumbnail is missing, and that is
    // enough to leave no steps.
    ASSERT_TRUE(start({{{}, cluster({900, 100}), false}}));
    EXPECT_EQ(layer->thumbnailCount, 0);
    EXPECT_FALSE(layer->traceNode) << "no step was begun";
    tap({900, 100});
    // A full second, twice the delay after which a finished lesson leaves.
    ticks(60);
    EXPECT_EQ(eng::Director::getInstance()->getRunningScene(), scene.get())
        << "the child leaves by the hub's buttons, not on a timer";
}

}  // namespace
}  // namespace lessontest
