// The lesson hub: what it builds, and its four buttons switching between the
// demonstration and the tracing, restarting the demonstration, leaving for
// the colouring scene and back to the category's lesson list.
#include <gtest/gtest.h>

#include "catalogue/select_scene_2.h"
#include "colouring/colour_and_free_drawing_scene.h"
#include "engine/audio/headless_audio.h"
#include "engine/scene/director.h"
#include "lessons/iearn_drawing_scene.h"
#include "tests/lessons/lesson_fixture.h"

namespace lessontest {
namespace {

// Exercises the hub through real touches and frames: a made-up lesson is written to disk, the hub
// is built from it and made the running scene, and named buttons are tapped at their centres.
// Results are read from the two layers' positions and step numbers, the running scene and the
// sounds recorded by the headless audio backend. Moving a layer shows at once, while a scene
// change needs a tick to take effect. Tests must call open() before any other helper that reaches
// into the hub. The points of one cluster lie within 5 units of its centre, so a single tap there
// ticks them all and finishes a step.
std::vector<Vec2> cluster(Vec2 at) {
    return {at, at + Vec2(5, 0), at + Vec2(0, 5), at + Vec2(-5, 0), at + Vec2(0, -5)};
}

class HubTest : public LessonTest {
protected:
    // The scene reference goes before the base class takes the engine down. Some tests also call
    // this by hand between cases, and resetting an already empty pointer does no harm.
    void TearDown() override {
        hubScene.reset();
        LessonTest::TearDown();
    }

    // Opens the hub of the made-up lesson, as the lesson list would, and runs its first frame.
    IearnDrawingScene* open(const std::vector<StepSpec>& steps, int32_t category = 3) {
        writeLesson(steps);
        hubScene = IearnDrawingScene::createScene(category, kLesson);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions
        // returning void. The null result lets callers stop with ASSERT_TRUE(open(...)).
        EXPECT_TRUE(hubScene);
        if (!hubScene) return nullptr;
        eng::Director::getInstance()->replaceScene(hubScene);
        // The replacement takes effect in this tick; touches sent earlier would not reach the hub.
        tick();
        hub = dynamic_cast<IearnDrawingScene*>(hubScene->getChildren().front().get());
        EXPECT_TRUE(hub);
        return hub;
    }

    eng::Node* button(const std::string& name) const { return hub->rootNode->getChildByName(name); }
    void press(const std::string& name) { tapNode(button(name)); }
    eng::Scene* running() const { return eng::Director::getInstance()->getRunningScene(); }
    // Gives 0 when the backend is not the headless one, so a test that expects a click fails
    // instead of dereferencing null.
    size_t clicks() const {
        auto* audio = dynamic_cast<eng::HeadlessAudioBackend*>(eng::AudioEngine::getInstance()->getBackend());
        return audio ? audio->countPlayed("sounds/btn.mp3") : 0;
    }
    // The step number runs one past the last step: with two steps the demonstration is over at 3.
    bool demonstrationOver() const {
        return hub->demonstration->stepNumber > hub->demonstration->dataManager->stepCount;
    }
    static bool pulsing(const eng::Node* b) { return b->getNumberOfRunningActions() > 0; }
    // Each true cast adds 1, so an old demonstration left attached beside the new one would show
    // up as 2.
    size_t demonstrationsInRoot() const {
        size_t n = 0;
        for (const auto& c : hub->rootNode->getChildren()) n += dynamic_cast<DemonstrationLayer*>(c.get()) != nullptr;
        return n;
    }

    // Keeps the hub alive after another scene has replaced it, so comparing its address with the
    // running scene stays meaningful.
    eng::RefPtr<eng::Scene> hubScene;
    // Not owned: it points into hubScene and is valid only between open() and TearDown().
    IearnDrawingScene* hub = nullptr;
};

// Two quick steps of one demonstrated line each, traced at one spot each.
std::vector<StepSpec> twoSteps(float demoSeconds = 0.3f) {
    // The two clusters are 60 apart, so a tap on one ticks nothing of the other and the steps
    // finish one tap at a time.
    return {{{{0, 45, 200, 10}}, cluster({900, 100}), true, demoSeconds},
            {{{95, 0, 10, 100}}, cluster({900, 160}), true, demoSeconds}};
}

TEST_F(HubTest, BuildsItsSceneFileTheDemonstrationOnScreenAndTheTracingOffScreen) {
    ASSERT_TRUE(open(twoSteps(), 4));
    // 4 is neither open()'s default of 3 nor the 9 in the lesson path, so it can only come from
    // the argument.
    EXPECT_EQ(hub->categoryNumber, 4);
    EXPECT_EQ(hub->lessonPath, kLesson);
    EXPECT_EQ(hub->visibleSize, (eng::Size{1136, 640}));
    ASSERT_TRUE(hub->rootNode);
    EXPECT_EQ(hub->rootNode->getParent(), hub);
    EXPECT_EQ(hub->rootNode->getName(), "IearnDrawingScene") << "the root of iearnDrawing/IearnDrawingScene.csb";
    for (const char* name : {"return", "demonstration", "drawing", "coloring"})
        EXPECT_TRUE(dynamic_cast<eng::Button*>(button(name))) << name;

    ASSERT_TRUE(hub->demonstration);
    ASSERT_TRUE(hub->tracing);
    EXPECT_EQ(hub->demonstration->getParent(), hub->rootNode.get());
    EXPECT_EQ(hub->tracing->getParent(), hub->rootNode.get());
    EXPECT_EQ(hub->demonstration->getPositionX(), 0);
    EXPECT_EQ(hub->tracing->getPositionX(), 1136);
    EXPECT_EQ(hub->tracing->stepNumber, 1) << "step 1 is prepared off screen";
    EXPECT_EQ(hub->tracing->hubRoot, hub->rootNode.get());
    // Both come after the scene file's own children, so they draw above the board.
    const auto& kids = hub->rootNode->getChildren();
    // A node that is not found gets kids.size(), which would pass as the last one; the parent
    // checks above rule that out for both layers.
    auto indexOf = [&](const eng::Node* n) {
        for (size_t i = 0; i < kids.size(); ++i)
            if (kids[i].get() == n) return i;
        return kids.size();
    };
    EXPECT_GT(indexOf(hub->demonstration), indexOf(button("coloring")));
    EXPECT_GT(indexOf(hub->tracing), indexOf(hub->demonstration));

    EXPECT_EQ(hub->rootNode->getChildByName("bg_1")->getLocalZOrder(), -2);
    size_t clouds = 0;
    for (const auto& c : kids) clouds += c->getLocalZOrder() == -1;
    EXPECT_EQ(clouds, 1u) << "one cloud drifts behind the buttons";
}

TEST_F(HubTest, DrawingShowsTheTracingAtOnceAndTheDemonstrationsEndThenDoesNotPulse) {
    struct Case {
        bool pressDrawing;
        bool pulsesAtTheEnd;
    } cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressDrawing ? "drawing pressed" : "left alone");
        // gtest runs SetUp and TearDown once per test, so each further case renews the engine by
        // hand; the last TearDown is gtest's own.
        TearDown();
        SetUp();
        ASSERT_TRUE(open(twoSteps(0.5f)));
        // Ten frames are about 0.17 s, well inside the first step's 0.5 s, so "drawing" is pressed
        // while the demonstration still plays.
        ticks(10);
        ASSERT_FALSE(demonstrationOver());
        if (c.pressDrawing) {
            press("drawing");
            EXPECT_EQ(clicks(), 1u);
            EXPECT_EQ(hub->tracing->getPositionX(), 0) << "at once, no frame needed";
            EXPECT_EQ(hub->demonstration->getPositionX(), 1136);
        }
        ASSERT_TRUE(tickUntil([&] { return demonstrationOver(); })) << "the demonstration goes on off screen";
        // Leaves a few frames for a pulse to start, which matters most in the case that expects
        // none.
        ticks(5);
        EXPECT_EQ(pulsing(button("drawing")), c.pulsesAtTheEnd);
    }
}

TEST_F(HubTest, DemonstrationRestartsFromStepOneWhileTheTracingKeepsItsProgress) {
    std::vector<StepSpec> steps = twoSteps(0.2f);
    // The third step stays unfinished, so there is progress to lose: its points around (900, 220)
    // are out of reach of every tap below.
    steps.push_back({{{20, 0, 10, 40}}, cluster({900, 220}), true, 0.2f});
    ASSERT_TRUE(open(steps));
    ASSERT_TRUE(tickUntil([&] { return demonstrationOver(); }));
    ticks(2);
    ASSERT_TRUE(pulsing(button("drawing"))) << "the demonstration's end invites tracing";

    press("drawing");
    EXPECT_FALSE(pulsing(button("drawing")));
    // Stopping the pulse halfway must not leave the button at an in-between size.
    EXPECT_EQ(button("drawing")->getScale(), 1.0f);
    tap({900, 100});
    tap({900, 160});
    tap({700, 500});  // a stroke on step 3 that ticks nothing
    ASSERT_EQ(hub->tracing->stepNumber, 3);
    ASSERT_EQ(hub->tracing->traceNode->getSegmentCount(), 1u);

    for (int round = 0; round < 2; ++round) {  // also when the demonstration is already shown
        SCOPED_TRACE(round);
        // Holding the old layer keeps its parent readable after removal and its address from being
        // reused, which would make the inequality below meaningless.
        eng::RefPtr<DemonstrationLayer> old(hub->demonstration);
        press("demonstration");
        ASSERT_TRUE(hub->demonstration);
        EXPECT_NE(hub->demonstration, old.get()) << "a fresh demonstration";
        EXPECT_FALSE(old->getParent());
        EXPECT_EQ(demonstrationsInRoot(), 1u);
        EXPECT_EQ(hub->demonstration->stepNumber, 1);
        EXPECT_EQ(hub->demonstration->getPositionX(), 0);
        EXPECT_EQ(hub->tracing->getPositionX(), 1136);
        // Three frames are 0.05 s, less than the 0.2 s of step 1, so a restarted demonstration
        // must still be on it.
        ticks(3);
        EXPECT_EQ(hub->demonstration->stepNumber, 1) << "playing step 1 again";
    }

    press("drawing");
    EXPECT_EQ(hub->tracing->getPositionX(), 0);
    EXPECT_EQ(hub->demonstration->getPositionX(), 1136);
    EXPECT_EQ(hub->tracing->stepNumber, 3);
    EXPECT_EQ(hub->tracing->traceNode->getSegmentCount(), 1u) << "the drawn path is intact";
    // One click for each press: "drawing", "demonstration" twice, "drawing" again.
    EXPECT_EQ(clicks(), 4u);
}

TEST_F(HubTest, ReturnOpensTheLessonListOfTheCategory) {
    ASSERT_TRUE(open(twoSteps(), 3));
    press("return");
    EXPECT_EQ(clicks(), 1u);
    tick();
    // front() on an empty list is undefined, so this has to stop the test first.
    ASSERT_FALSE(running()->getChildren().empty());
    auto* list = dynamic_cast<SelectScene_2*>(running()->getChildren().front().get());
    ASSERT_TRUE(list) << "the lesson list replaces the hub";
    EXPECT_EQ(list->categoryNumber, 3);
}

TEST_F(HubTest, ColoringOpensTheColouringSceneOfTheLesson) {
    ASSERT_TRUE(open(twoSteps()));
    press("coloring");
    tick();
    ASSERT_NE(running(), hubScene.get());
    ASSERT_FALSE(running()->getChildren().empty());
    auto* colouring = dynamic_cast<ColourAndFreeDrawingScene*>(running()->getChildren().front().get());
    ASSERT_TRUE(colouring);
    EXPECT_EQ(colouring->modeName, "ColourScene");
    EXPECT_EQ(colouring->lessonPath, kLesson);
    EXPECT_EQ(clicks(), 1u);
}

// A first build of the colouring scene takes tens of milliseconds, so a quick
// double tap, or a tap in the frame tracing's own finish fires, asks for a
// second replace before the first has taken effect. Only one scene is built,
// and no drawing sound is left looping behind it.
TEST_F(HubTest, ASecondSceneChangeWhileOneIsPendingBuildsNothing) {
    // Gives how often the drawing sound was started and how many instances still play. A second
    // scene built would raise the first number, a loop left behind the second. Active effects are
    // matched by the end of their path, so a folder in front does not matter.
    auto drawSounds = [] {
        auto* audio = dynamic_cast<eng::HeadlessAudioBackend*>(eng::AudioEngine::getInstance()->getBackend());
        size_t active = 0;
        for (const auto* e : audio->activeEffects()) active += e->path.ends_with("sounds/draw.mp3");
        return std::pair(audio->countPlayed("sounds/draw.mp3"), active);
    };
    auto colouringRuns = [&] {
        return !running()->getChildren().empty() &&
               dynamic_cast<ColourAndFreeDrawingScene*>(running()->getChildren().front().get());
    };

    ASSERT_TRUE(open(twoSteps()));
    press("coloring");
    // No tick lies between the two presses, so the first change is still pending here.
    press("coloring");
    ticks(30);
    EXPECT_TRUE(colouringRuns());
    EXPECT_EQ(drawSounds(), std::pair(size_t(1), size_t(1))) << "one scene built, one loop";

    // Tracing finishes 0.5 s after its last step; "coloring" is tapped a
    // frame or so either side of that moment, and once exactly in it.
    for (int wait = 27; wait <= 33; ++wait) {
        SCOPED_TRACE("coloring tapped " + std::to_string(wait) + " frames after the last step");
        TearDown();
        SetUp();
        ASSERT_TRUE(open(twoSteps()));
        press("drawing");
        tap({900, 100});
        tap({900, 160});
        // Counted from the tap that finished the last step; 0.5 s is 30 frames, the middle of the
        // range.
        ticks(wait);
        if (running() != hubScene.get()) continue;  // tracing has already left
        press("coloring");
        ticks(30);
        EXPECT_TRUE(colouringRuns());
        EXPECT_EQ(drawSounds(), std::pair(size_t(1), size_t(1)));
    }
}

TEST_F(HubTest, OnlyATouchReleasedOnAButtonActs) {
    ASSERT_TRUE(open(twoSteps()));
    const eng::Node* drawing = button("drawing");
    const Vec2 on = drawing->getPosition();
    // Two gestures start on the button without a release there: one slides off before lifting, the
    // other is cancelled in place. Neither may click or bring the tracing in.
    touch(eng::TouchPhase::Began, on);
    touch(eng::TouchPhase::Moved, {600, 500});
    touch(eng::TouchPhase::Ended, {600, 500});
    touch(eng::TouchPhase::Began, on);
    touch(eng::TouchPhase::Cancelled, on);
    EXPECT_EQ(clicks(), 0u);
    EXPECT_EQ(hub->tracing->getPositionX(), 1136);
}

}  // namespace
}  // namespace lessontest
