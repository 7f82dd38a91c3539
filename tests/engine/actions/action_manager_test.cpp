// Timing of interval actions and the action manager's stepping rules.
#include <gtest/gtest.h>

#include "engine/scene/director.h"
#include "tests/engine/actions/action_fixture.h"

namespace eng::test {
namespace {

using ActionTiming = RunningScene;

// One probe run: a probe of this duration is stepped with the same dt on every tick, and the
// progress values it records must match `expected` in number and value.
struct TimingCase {
    const char* name;
    float duration;
    float dt;
    std::vector<float> expected;  // the t of every step, the last one 1
};

// The first step gives t = 0 whatever its dt; later steps give elapsed time over duration, capped
// at 1. With duration 1 and dt 0.4, the four steps are 0, 0.4, 0.8 and 1.2 cut to 1. A zero
// duration skips the 0 and gives a single 1.
TEST_F(ActionTiming, ProgressPerStep) {
    const TimingCase cases[] = {
        {"0.1 s at 60 fps", 0.1f, kFrame, {0, 1 / 6.f, 2 / 6.f, 3 / 6.f, 4 / 6.f, 5 / 6.f, 1}},
        {"zero duration: 1 at once", 0.0f, kFrame, {1}},
        {"a long frame is clamped to 1", 0.05f, 0.5f, {0, 1}},
        {"first step ignores its dt", 1.0f, 0.4f, {0, 0.4f, 0.8f, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Probe::Call> log;
        auto node = addNode();
        node->runAction(Probe::create(c.duration, &frame, &log));
        // Twenty ticks outlast the longest case, which needs seven, so a finished action that was
        // still being stepped would make the log too long.
        for (int i = 0; i < 20; ++i) tick(c.dt);
        ASSERT_EQ(log.size(), c.expected.size());
        for (size_t i = 0; i < log.size(); ++i) EXPECT_NEAR(log[i].t, c.expected[i], 1e-6f) << "step " << i;
        EXPECT_EQ(log.back().t, 1.0f);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u) << "finished actions are removed";
        node->removeFromParent();
    }
}

// Frame 1 gives t = 0, so 1800 further frames reach 30 s on frame 1801. If the summed dt fell
// short, t would still be below 1 there and the action would need another frame.
TEST_F(ActionTiming, ThirtySecondsEndOnFrame1801) {
    // 1800 frames of 1/60 s after the starting frame: float drift must not add one.
    std::vector<Probe::Call> log;
    auto node = addNode();
    node->runAction(Probe::create(30.0f, &frame, &log));
    ticks(1801);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().t, 1.0f);
    EXPECT_EQ(log.back().frame, 1801);
    EXPECT_EQ(log.size(), 1801u);
}

// An action's clock stands still while its node is outside the running scene, both before its
// first step and midway.
TEST_F(ActionTiming, PausedOffTheRunningSceneAndStartsWhenAdded) {
    std::vector<Probe::Call> log;
    auto node = Node::create();
    node->runAction(Probe::create(0.1f, &frame, &log));
    ticks(3);
    EXPECT_TRUE(log.empty());
    scene->addChild(node);
    tick();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].t, 0.0f) << "the first step after the wait is still t = 0";
    // Leaving the scene without cleanup pauses, coming back resumes.
    node->removeFromParentAndCleanup(false);
    ticks(5);
    EXPECT_EQ(log.size(), 1u);
    scene->addChild(node);
    tick();
    ASSERT_EQ(log.size(), 2u);
    // Only the one frame after the return counts. Had the five paused frames counted too, t would
    // be 6/6 here.
    EXPECT_NEAR(log[1].t, 1 / 6.f, 1e-6f);
}

TEST_F(ActionTiming, RemovingFromTheTreeStopsActions) {
    std::vector<Probe::Call> log;
    auto node = addNode();
    node->runAction(Probe::create(1.0f, &frame, &log));
    tick();
    // Unlike removal with cleanup false, this drops the actions for good, so adding the node again
    // resumes nothing. The local reference keeps the node alive in between.
    node->removeFromParent();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    scene->addChild(node);
    ticks(3);
    EXPECT_EQ(log.size(), 1u);
}

// The inner block holds the only reference to the node, so its closing brace must destroy it even
// though an action is still registered.
TEST_F(ActionTiming, NodeDestroyedWithActionsLeavesNothingBehind) {
    bool gone = false;
    {
        auto node = WatchedNode::create(&gone);
        node->runAction(MoveBy::create(1, {10, 0}));  // never added: paused
    }
    EXPECT_TRUE(gone) << "the manager does not keep a node alive";
    ticks(2);  // nothing left to step on a freed node
}

using ActionManagerRules = RunningScene;

TEST_F(ActionManagerRules, ActionAddedToALaterNodeDuringTheFrameRunsInThatFrame) {
    std::vector<Probe::Call> log;
    auto a = addNode();
    auto b = addNode();
    a->runAction(CallFunc::create([&] { b->runAction(Probe::create(0.1f, &frame, &log)); }));
    // The long delay gives b a running action before the frame starts, so the callback adds to a
    // node that is already waiting its turn.
    b->runAction(DelayTime::create(10));  // b is visited after a
    tick();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].frame, 1);
    EXPECT_EQ(log[0].t, 0.0f);
}

// The mirror case: a has had its turn when b's callback runs, so the probe's first step, t = 0,
// falls in frame 2.
TEST_F(ActionManagerRules, ActionAddedToAnEarlierNodeWaitsForTheNextFrame) {
    std::vector<Probe::Call> log;
    auto a = addNode();
    auto b = addNode();
    a->runAction(DelayTime::create(10));
    b->runAction(CallFunc::create([&] { a->runAction(Probe::create(0.1f, &frame, &log)); }));
    tick();
    EXPECT_TRUE(log.empty());
    tick();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].frame, 2);
    EXPECT_EQ(log[0].t, 0.0f);
}

TEST_F(ActionManagerRules, CallbackThatStopsItsNodeAndStartsAnotherAction) {
    // The demonstration's pattern: the item's call-back stops everything on the
    // pen and starts the next item.
    std::vector<Probe::Call> log;
    auto pen = addNode();
    pen->runAction(MoveBy::create(10, {1000, 0}));
    pen->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] {
                                        pen->stopAllActions();
                                        pen->runAction(Probe::create(0.1f, &frame, &log));
                                    })));
    // The 0.1 s delay takes the starting frame plus six more, so the callback runs in frame 7.
    ticks(7);
    ASSERT_EQ(log.size(), 1u) << "the new action joins the list being walked";
    EXPECT_EQ(log[0].frame, 7);
    float x = pen->getPositionX();
    ticks(3);
    EXPECT_EQ(pen->getPositionX(), x) << "the stopped move does not run again";
    // One step in frame 7 and three since, up to t = 3/6, so the probe is still running.
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(pen->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionManagerRules, CallbackThatRemovesItsOwnNode) {
    bool gone = false;
    bool aliveInCallback = false;
    {
        auto node = WatchedNode::create(&gone);
        scene->addChild(node);
        Node* raw = node.get();
        // `raw` is captured by value because its block ends before the tick. A counted reference
        // in the callback would itself keep the node alive and spoil the check.
        node->runAction(Sequence::create(CallFunc::create([&, raw] {
                                             raw->removeFromParent();
                                             // Read after the removal has dropped the scene's
                                             // reference: the node must outlive the rest of its
                                             // own step, with a MoveBy still queued behind this
                                             // callback.
                                             aliveInCallback = !gone;
                                         }),
                                         MoveBy::create(1, {5, 5})));
    }
    tick();
    EXPECT_TRUE(aliveInCallback);
    EXPECT_TRUE(gone) << "freed once its step is over";
    ticks(2);
}

TEST_F(ActionManagerRules, CallbackThatReplacesTheRunningScene) {
    bool gone = false;
    auto next = Scene::create();
    {
        auto node = WatchedNode::create(&gone);
        scene->addChild(node);
        node->runAction(Sequence::create(DelayTime::create(2 * kFrame),
                                         CallFunc::create([&] { Director::getInstance()->replaceScene(next); }),
                                         MoveBy::create(1, {1, 0})));
    }
    scene.reset();  // only the director holds the old scene now
    // The two-frame delay ends around the third tick, after the starting frame, which leaves a
    // tick to spare.
    ticks(4);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), next.get());
    EXPECT_TRUE(gone) << "the old scene and its nodes are released at the end of that tick";
    ticks(2);
}

TEST_F(ActionManagerRules, StopActionAndStopByTag) {
    auto node = addNode();
    auto a = MoveBy::create(1, {60, 0});
    auto b = MoveBy::create(1, {0, 60});
    b->setTag(7);
    node->runAction(a);
    node->runAction(b);
    EXPECT_EQ(actions()->getActionByTag(7, node.get()), b.get());
    tick();
    tick();
    node->stopActionByTag(7);
    tick();
    // Each move covers 1 unit a frame after a first step at 0. Two ticks bring both axes to 1; the
    // third moves only x, since the tagged action is gone.
    EXPECT_NEAR(node->getPositionX(), 2, 1e-4f);
    EXPECT_NEAR(node->getPositionY(), 1, 1e-4f);
    node->stopAction(a.get());
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// The rule is about the same action object, not its type: a node may run two separate MoveBy
// actions at once.
TEST_F(ActionManagerRules, AnActionAlreadyRunningIsNotAddedTwice) {
    auto node = addNode();
    auto move = MoveBy::create(1, {60, 0});
    node->runAction(move);
    testsupport::expectErrorLine("ActionManager: addAction: MoveBy is already running", 1);
    node->runAction(move);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

}  // namespace
}  // namespace eng::test
