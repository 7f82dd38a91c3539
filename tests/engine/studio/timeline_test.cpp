// Timelines: key frames applied per frame at 60 fps, events reported at their
// frames, the end of a range, loops, and bad timeline files.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/studio/scene_file.h"
#include "engine/studio/timeline_reader.h"
#include "tests/engine/input/furniture_fixture.h"

using namespace eng;
using namespace furniture_test;

namespace {

// Plays timelines loaded from JSON on a small node tree and checks which events fire, on which
// tick, and what values the nodes show. The fixture's play() loads the file, attaches the timeline
// to box, records its events in fired and starts a range; tickFrames() then advances time and
// keeps the tick number that goes into each record. Later tests cover replaced callbacks, replays,
// bad files and extreme numbers. Tumble's keys are out of frame order here on purpose of the
// visibility checks: 20, 0, 100.
const char* kBox = R"({
  "timeline": {
    "duration": 120,
    "tracks": [
      { "node": "Box", "keys": [
          { "frame": 0, "position": [0, 0], "opacity": 0, "scale": 0.5 },
          { "frame": 10, "opacity": 255 },
          { "frame": 30, "scale": [2, 1] },
          { "frame": 60, "position": [120, 60], "rotation": 90 } ] },
      { "node": "Tumble", "keys": [
          { "frame": 20, "visible": true },
          { "frame": 0, "visible": false },
          { "frame": 100, "visible": false } ] }
    ],
    "events": [
      { "frame": 0, "event": "start" },
      { "frame": 10, "event": "a" },
      { "frame": 10, "event": "b" },
      { "frame": 45, "event": "123" },
      { "frame": 95, "event": "late" }
    ]
  }
})";

class TimelineTest : public FurnitureTest {
protected:
    void SetUp() override {
        FurnitureTest::SetUp();
        box = Node::create();
        box->setName("Box");
        RefPtr<Node> outer = Node::create();
        // This name contains "Box" without being equal to it, so a lookup that matched parts of
        // names could pick the wrong node.
        outer->setName("OuterBoxNode");
        tumble = Node::create();
        tumble->setName("Tumble");
        box->addChild(outer);
        outer->addChild(tumble);  // found below a child, not only among direct children
        scene->addChild(box);
        assets.write("Loading/Box.csb", kBox);
    }

    // Attaches the timeline first, sets the callback next and starts the range last, so the event
    // on the start frame is already recorded. An ASSERT can't be used in a function that returns a
    // value, hence the EXPECT followed by an early return of null.
    RefPtr<ActionTimeline> play(int start, int end, bool loop) {
        RefPtr<ActionTimeline> t = loadTimeline("Loading/Box.csb");
        EXPECT_TRUE(t);
        if (!t) return t;
        box->runAction(t);
        t->setFrameEventCallFunc([this](const FrameEvent& e) {
            fired.push_back({e.getFrameIndex(), e.getEvent(), tickCount});
        });
        t->gotoFrameAndPlay(start, end, loop);
        return t;
    }
    void tickFrames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) {
            // Counted before the frame runs, so an event fired during the first tick is recorded
            // with tick 1.
            ++tickCount;
            frames(1, dt);
        }
    }

    struct Fired {
        int frame;
        std::string event;
        int tick;
        // Lets whole vectors of records be compared at once, in order and with their ticks.
        bool operator==(const Fired&) const = default;
    };
    // The fixture holds its own references, so box can still be queried after a callback has
    // removed it from the scene.
    RefPtr<Node> box, tumble;
    std::vector<Fired> fired;
    int tickCount = 0;
};

TEST_F(TimelineTest, EventsFireAtTheirFramesAndPlayStopsAtTheEndOfTheRange) {
    RefPtr<ActionTimeline> t = play(0, 90, false);
    // Frames 0 to 90 need 91 ticks; the rest show that nothing more fires after the end. "late" at
    // frame 95 lies outside the range.
    tickFrames(200);
    // Frame f is shown on the (f + 1)-th tick: the first tick shows frame 0.
    std::vector<Fired> expected = {{0, "start", 1}, {10, "a", 11}, {10, "b", 11}, {45, "123", 46}};
    EXPECT_EQ(fired, expected);
    EXPECT_FALSE(t->isPlaying());
    EXPECT_EQ(t->getCurrentFrame(), 90);
    // Frame 90's values stay: the keys after it (Tumble hidden at 100) never apply.
    EXPECT_TRUE(tumble->isVisible());
    // The last position key is at 60, and its value holds through frame 90.
    EXPECT_EQ(box->getPosition(), Vec2(120, 60));
}

TEST_F(TimelineTest, KeyFramesInterpolateLinearlyPerPropertyAndVisibilitySteps) {
    RefPtr<ActionTimeline> t = play(0, 120, false);
    struct Case {
        int frame;
        Vec2 position;
        Vec2 scale;
        float rotation;
        int opacity;
        bool tumbleVisible;
    };
    // Each property runs between its own keys. Position gains (2, 1) a frame, so frame 5 gives
    // (10, 5). Opacity goes from 0 to 255 in 10 frames, and 127.5 at frame 5 is expected as 128.
    // Scale x gains 0.05 a frame and scale y goes from 0.5 to 1 in 30. Visibility doesn't blend:
    // it changes exactly at 20 and at 100.
    const std::vector<Case> cases = {
        {0, {0, 0}, {0.5f, 0.5f}, 90, 0, false},  // before rotation's only key: that key holds
        {5, {10, 5}, {0.75f, 0.5f + 0.5f / 6}, 90, 128, false},
        {10, {20, 10}, {1.0f, 0.5f + 0.5f / 3}, 90, 255, false},
        {19, {38, 19}, {1.45f, 0.5f + 0.5f * 19 / 30}, 90, 255, false},
        {20, {40, 20}, {1.5f, 0.5f + 0.5f * 2 / 3}, 90, 255, true},
        {30, {60, 30}, {2, 1}, 90, 255, true},  // a scale-only key does not disturb position
        {60, {120, 60}, {2, 1}, 90, 255, true},
        {99, {120, 60}, {2, 1}, 90, 255, true},
        {100, {120, 60}, {2, 1}, 90, 255, false},
    };
    // Starts at -1 because the first tick shows frame 0: the first case needs 0 - (-1) = 1 tick,
    // the next 5 - 0 = 5.
    int shown = -1;
    for (const auto& c : cases) {
        tickFrames(c.frame - shown);
        shown = c.frame;
        // An ASSERT, since once the frame is off every value after it would be compared with the
        // wrong row.
        ASSERT_EQ(t->getCurrentFrame(), c.frame);
        EXPECT_NEAR(box->getPositionX(), c.position.x, 1e-3) << c.frame;
        EXPECT_NEAR(box->getPositionY(), c.position.y, 1e-3) << c.frame;
        EXPECT_NEAR(box->getScaleX(), c.scale.x, 1e-4) << c.frame;
        EXPECT_NEAR(box->getScaleY(), c.scale.y, 1e-4) << c.frame;
        EXPECT_FLOAT_EQ(box->getRotation(), c.rotation) << c.frame;
        EXPECT_EQ(box->getOpacity(), c.opacity) << c.frame;
        EXPECT_EQ(tumble->isVisible(), c.tumbleVisible) << c.frame;
    }
}

TEST_F(TimelineTest, LoopingRangeRepeatsItsEventsEveryCycle) {
    RefPtr<ActionTimeline> t = play(8, 12, true);  // 5 frames a cycle: 8 9 10 11 12
    // Both ends belong to the range, so 15 ticks are three full cycles. Frame 10 is the third of
    // each cycle and comes up on ticks 3, 8 and 13. The event at frame 0 must not fire, though the
    // range starts beyond it.
    tickFrames(15);
    std::vector<Fired> expected = {{10, "a", 3}, {10, "b", 3}, {10, "a", 8}, {10, "b", 8}, {10, "a", 13}, {10, "b", 13}};
    EXPECT_EQ(fired, expected);
    EXPECT_TRUE(t->isPlaying());
    EXPECT_EQ(t->getCurrentFrame(), 12);
    // The sixteenth tick wraps from 12 straight to 8, with no extra tick on the seam.
    tickFrames(1);
    EXPECT_EQ(t->getCurrentFrame(), 8);
}

TEST_F(TimelineTest, ALongFrameReportsEveryEventItPassedInOrder) {
    play(0, 90, false);
    tickFrames(1);       // frame 0
    // Two seconds are 120 frames, which would reach past "late" at 95, but the range ends at 90
    // and so do the reports. All three skipped events carry tick 2.
    tickFrames(1, 2.0f);  // two seconds at once: past the end
    std::vector<Fired> expected = {{0, "start", 1}, {10, "a", 2}, {10, "b", 2}, {45, "123", 2}};
    EXPECT_EQ(fired, expected);
}

TEST_F(TimelineTest, CallbackMayStopTheTimelineOrRemoveItsNode) {
    RefPtr<ActionTimeline> t = play(0, 90, false);
    // Replaces the recorder set by play(). The lambda takes t by reference; a copy of the RefPtr
    // stored in the timeline's own callback would make the timeline keep itself alive.
    t->setFrameEventCallFunc([&](const FrameEvent& e) {
        fired.push_back({e.getFrameIndex(), e.getEvent(), tickCount});
        if (e.getEvent() == "a") t->gotoFrameAndPause(10);  // "b" of the same frame is dropped
    });
    tickFrames(100);
    EXPECT_EQ(fired.size(), 2u);
    EXPECT_FALSE(t->isPlaying());

    // Removing the animated tree from inside a callback.
    fired.clear();
    t->setFrameEventCallFunc([&](const FrameEvent& e) {
        fired.push_back({e.getFrameIndex(), e.getEvent(), tickCount});
        // The node is removed while its own action is being stepped. The test's references keep
        // both box and the timeline alive through the rest of that step.
        if (e.getEvent() == "a") box->removeFromParent();
    });
    // Restarts the paused timeline without a second runAction. tickCount isn't reset, so only the
    // number of events is compared.
    t->gotoFrameAndPlay(0, 90, false);
    tickFrames(100);
    EXPECT_EQ(fired.size(), 2u) << "start, a; nothing after the tree left";
    EXPECT_EQ(box->getNumberOfRunningActions(), 0u);
}

TEST_F(TimelineTest, ReplaysAfterItStoppedAndClampsRanges) {
    RefPtr<ActionTimeline> t = play(0, 10, false);
    tickFrames(20);
    EXPECT_FALSE(t->isPlaying());
    fired.clear();
    // Again no new runAction: a timeline that reached its end stays attached and can be started
    // again. From 40 to the clamped end at 120 only the events at 45 and 95 remain.
    t->gotoFrameAndPlay(40, 500, false);  // end clamped to the last frame 120
    EXPECT_EQ(t->getEndFrame(), 120);
    tickFrames(200);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].event, "123");
    EXPECT_EQ(fired[1].event, "late");
    EXPECT_EQ(t->getCurrentFrame(), 120);
}

TEST_F(TimelineTest, BadTimelinesAreReportedAndSurvived) {
    struct Case {
        const char* what;
        const char* content;  // null: no file
        // False for files that give no timeline at all; true where only a track, key or event is
        // bad and the rest must play.
        bool loads;
        const char* expectInLog;
    };
    // Each case that loads has a good event "e" at frame 2 as its sign of life. None of them gives
    // a duration, so the range must still reach that frame for "e" to fire.
    const std::vector<Case> cases = {
        {"missing", nullptr, false, "not found"},
        {"not JSON", "{{", false, "not valid JSON"},
        {"no timeline", R"({"root": {}})", false, "no \"timeline\""},
        {"track for a node not in the tree",
         R"({"timeline": {"tracks": [{"node": "Nobody", "keys": [{"frame": 0, "opacity": 3}]}],
             "events": [{"frame": 2, "event": "e"}]}})",
         true, "Nobody"},
        {"key with a bad property",
         R"({"timeline": {"tracks": [{"node": "Box", "keys": [{"frame": 0, "opacity": "lots"}, {"frame": 1}]}],
             "events": [{"frame": 2, "event": "e"}]}})",
         true, "opacity"},
        {"event without a string",
         R"({"timeline": {"events": [{"frame": 1, "event": 5}, {"frame": 2, "event": "e"}]}})", true, "event #0"},
        {"key without a frame",
         R"({"timeline": {"tracks": [{"node": "Box", "keys": [{"opacity": 3}]}],
             "events": [{"frame": 2, "event": "e"}]}})",
         true, "frame"},
        // Finite as a double, infinite as the node's float.
        {"position beyond a float",
         R"({"timeline": {"tracks": [{"node": "Box", "keys": [{"frame": 0, "position": [0, 1e39]}, {"frame": 1}]}],
             "events": [{"frame": 2, "event": "e"}]}})",
         true, "position"},
    };
    for (const auto& c : cases) {
        logs.clear();
        fired.clear();
        std::string file = std::string("t/") + c.what + ".csb";
        if (c.content) assets.write(file, c.content);
        RefPtr<ActionTimeline> t = loadTimeline(file);
        EXPECT_EQ(bool(t), c.loads) << c.what;
        if (t) {
            // Takes the previous case's timeline off box, so only the new one can move the node or
            // record events.
            box->stopAllActions();
            box->runAction(t);
            // The tick is recorded as 0 because this test calls frames() directly and tickCount
            // stays unused.
            t->setFrameEventCallFunc([this](const FrameEvent& e) { fired.push_back({e.frameIndex, e.event, 0}); });
            t->gotoFrameAndPlay(0, false);
            frames(10);
            ASSERT_EQ(fired.size(), 1u) << c.what << ": the good parts still play";
            EXPECT_EQ(fired[0].event, "e");
            // Guards the 1e39 case: narrowed to a float it would be infinite and put the box at no
            // usable position.
            EXPECT_TRUE(std::isfinite(box->getPositionX()) && std::isfinite(box->getPositionY())) << c.what;
        }
        EXPECT_GE(logs.count({c.expectInLog}), 1u) << c.what << "\n" << logs.dump();
        // The naming check is left out for the missing file, where only the message is required.
        if (c.content) {
            EXPECT_GE(logs.count({c.expectInLog, file}), 1u) << c.what << ": the line names the file\n" << logs.dump();
        }
    }
}

// Values at the ends of their ranges: keys far apart in value, and the
// longest timeline a file can give.
TEST_F(TimelineTest, ExtremeValuesPlayWithoutOverflow) {
    struct Case {
        const char* what;
        const char* content;
        int end;
        bool loop;
        int ticks;
        int frameAfter;
        float xAfter;  // box position x after the ticks
    };
    // From -3e38 to 3e38 is a distance of 6e38, more than a float can hold, so blending must not
    // form that difference as a float; halfway, at frame 5, x is 0. The longest duration is the
    // largest 32-bit int, where end + 1 or a cycle length counted with both ends would overflow.
    // Four ticks there show frame 3, and at one unit a frame x is 3.
    const std::vector<Case> cases = {
        {"keys at opposite ends of the float range",
         R"({"timeline": {"tracks": [{"node": "Box", "keys": [
             {"frame": 0, "position": [-3e38, 0]}, {"frame": 10, "position": [3e38, 0]}]}]}})",
         10, false, 1, 0, -3e38f},
        {"halfway between them", nullptr, 10, false, 6, 5, 0},
        {"the longest timeline, once", R"({"timeline": {"duration": 2147483647,
             "tracks": [{"node": "Box", "keys": [{"frame": 0, "position": [0, 0]}, {"frame": 60, "position": [60, 0]}]}]}})",
         2147483647, false, 4, 3, 3},
        {"the longest timeline, looping", nullptr, 2147483647, true, 4, 3, 3},
    };
    for (const auto& c : cases) {
        // Null content keeps the file written by the case before, so the order of the cases
        // matters. The path is the one play() loads, and the first case overwrites the fixture's
        // own timeline.
        if (c.content) assets.write("Loading/Box.csb", c.content);
        box->stopAllActions();
        RefPtr<ActionTimeline> t = play(0, c.end, c.loop);
        ASSERT_TRUE(t) << c.what;
        tickFrames(c.ticks);
        EXPECT_EQ(t->getCurrentFrame(), c.frameAfter) << c.what;
        EXPECT_TRUE(std::isfinite(box->getPositionX())) << c.what;
        // The tolerance has a relative part for values near 3e38, where neighbouring floats are
        // very far apart, and a fixed 0.001 for the case that expects 0.
        EXPECT_NEAR(box->getPositionX(), c.xAfter, std::fabs(c.xAfter) * 1e-6f + 1e-3f) << c.what;
    }
}

}  // namespace
