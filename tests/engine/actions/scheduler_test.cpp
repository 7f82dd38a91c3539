// Timers: intervals counted in frames, one-shots, unscheduling from inside a
// callback, pausing off the running scene.
#include <gtest/gtest.h>

#include <utility>

#include "tests/engine/actions/action_fixture.h"

namespace eng::test {
namespace {

using Timers = RunningScene;

// Checks on which frames timers fire, and what happens when they are replaced, paused or dropped,
// even from inside a callback. The tests schedule a lambda under a key, step the scene and compare
// the recorded frames or counts. Unlike an action, a timer has no t = 0 frame: 0.1 s fires on tick
// 6, not 7. This struct pairs an interval with its expected frames, counted from the moment of
// scheduling.
struct IntervalCase {
    float interval;
    std::vector<int> frames;  // frames (from 1) on which it fires within the first 20
};

TEST_F(Timers, RepeatingIntervals) {
    std::vector<int> every;
    for (int f = 1; f <= 20; ++f) every.push_back(f);
    const IntervalCase cases[] = {
        {0.1f, {6, 12, 18}},
        {0.0f, every},
        {0.25f, {15}},
        {0.096f, {6, 12, 18}},  // 5.76 frames: at most once a frame, then from 0 again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        std::vector<int> fired;
        auto node = addNode();
        node->schedule([&](float) { fired.push_back(frame); }, c.interval, "t");
        // The frame count runs on from row to row, so firings are made relative to this start.
        int start = frame;
        ticks(20);
        for (int& f : fired) f -= start;
        EXPECT_EQ(fired, c.frames);
        // Drops the timer too, whose callback refers to this round's local vector.
        node->removeFromParent();
    }
}

TEST_F(Timers, CallbackGetsTheTimeSinceItLastFired) {
    std::vector<float> dts;
    auto node = addNode();
    node->schedule([&](float dt) { dts.push_back(dt); }, 0.1f, "t");
    ticks(12);
    ASSERT_EQ(dts.size(), 2u);
    EXPECT_NEAR(dts[0], 0.1f, 1e-5f);
    EXPECT_NEAR(dts[1], 0.1f, 1e-5f);
}

TEST_F(Timers, OnceFiresOnceAfterItsDelay) {
    std::vector<int> fired;
    auto node = addNode();
    // 6 s at 60 frames a second is frame 360; going on to 400 would show a second firing.
    node->scheduleOnce([&](float) { fired.push_back(frame); }, 6.0f, "mark");
    EXPECT_TRUE(node->isScheduled("mark"));
    ticks(400);
    EXPECT_EQ(fired, (std::vector<int>{360}));
    EXPECT_FALSE(node->isScheduled("mark"));
}

TEST_F(Timers, UnscheduleItselfInsideItsCallback) {
    // Four bursts, the fourth one stopping the timer and still doing its work.
    int bursts = 0;
    auto node = addNode();
    Node* raw = node.get();
    node->schedule(
        [&, raw](float) {
            // The count rises before the comparison, so the fourth call still counts; 60 ticks
            // leave room for ten.
            if (++bursts > 3) raw->unschedule("burst");
        },
        0.096f, "burst");
    ticks(60);
    EXPECT_EQ(bursts, 4);
    EXPECT_FALSE(node->isScheduled("burst"));
}

TEST_F(Timers, UnscheduleAnotherOrRemoveTheOwnerInsideACallback) {
    int other = 0;
    bool gone = false;
    Node* victim = nullptr;
    auto a = addNode();
    a->schedule(
        [&](float) {
            // Clears victim before the removal, so later frames do not touch a destroyed node.
            if (Node* n = std::exchange(victim, nullptr)) n->removeFromParent();
        },
        0, "a");
    {
        // The inner scope ends this reference, so removal from the scene destroys b at once. The
        // timer of a was scheduled first and runs first, so b gets no call even in frame 1.
        auto b = WatchedNode::create(&gone);
        scene->addChild(b);
        b->schedule([&](float) { ++other; }, 0, "b");
        victim = b.get();
    }
    ticks(3);
    EXPECT_TRUE(gone);
    EXPECT_EQ(other, 0) << "b's timer, later in the same frame, no longer fires";
}

TEST_F(Timers, ATimerAddedInsideACallbackStartsNextFrame) {
    std::vector<int> fired;
    auto a = addNode();
    auto b = addNode();
    a->scheduleOnce([&](float) { b->schedule([&](float) { fired.push_back(frame); }, 0, "late"); }, 0, "first");
    ticks(3);
    EXPECT_EQ(fired, (std::vector<int>{2, 3}));
}

TEST_F(Timers, SchedulingAKeyAgainReplacesIt) {
    int first = 0, second = 0;
    auto node = addNode();
    node->schedule([&](float) { ++first; }, 0.1f, "k");
    // One tick short of firing. If the new timer took over this progress, it would fire on the
    // very next tick.
    ticks(5);
    node->schedule([&](float) { ++second; }, 0.1f, "k");
    ticks(5);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0) << "counted from the second schedule";
    tick();
    EXPECT_EQ(second, 1);
}

TEST_F(Timers, PausedWhileOffTheRunningScene) {
    std::vector<int> fired;
    auto node = Node::create();
    node->schedule([&](float) { fired.push_back(frame); }, 0.1f, "t");
    ticks(10);
    EXPECT_TRUE(fired.empty());
    // Frames spent outside do not count: the timer fires at 10 + 6 = 16, and after the second
    // absence at 36 + 6 = 42.
    scene->addChild(node);
    ticks(6);
    EXPECT_EQ(fired, (std::vector<int>{16}));
    node->removeFromParentAndCleanup(false);
    ticks(20);
    EXPECT_EQ(fired.size(), 1u);
    scene->addChild(node);
    ticks(6);
    EXPECT_EQ(fired, (std::vector<int>{16, 42}));
    node->removeFromParent();  // with cleanup: the timer is gone
    EXPECT_FALSE(node->isScheduled("t"));
}

TEST_F(Timers, TimerOfADestroyedNodeIsDropped) {
    int fired = 0;
    {
        auto node = addNode();
        node->schedule([&](float) { ++fired; }, 0, "t");
        tick();
        // Leaves the timer in place; the node then dies with its last reference at the end of the
        // scope, and the timer must go with it.
        node->removeFromParentAndCleanup(false);
    }
    ticks(3);
    EXPECT_EQ(fired, 1);
}

TEST_F(Timers, OwnerlessTimers) {
    int fired = 0;
    scheduler()->schedule([&](float) { ++fired; }, nullptr, 0, false, "global", false);
    ticks(3);
    // No node's end can drop this timer, so it is removed by the same null owner and key.
    scheduler()->unschedule(nullptr, "global");
    ticks(3);
    EXPECT_EQ(fired, 3);
}

}  // namespace
}  // namespace eng::test
