// Sequence, Spawn, Repeat, RepeatForever, easing, and the reverse of every action.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/actions/action_fixture.h"

namespace eng::test {
namespace {

using Composition = RunningScene;

// Checks how actions that wrap others hand time on to them, and how reverse and clone behave. The
// tests run an action on a scene node, step frames, then compare recorded call-backs and node
// state. The first tick is t = 0 and a plain tick is 1/60 s, so 0.1 s ends on frame 7. In this
// test the second delay must start at the moment the first ended, which gives frame 13, not 14.
TEST_F(Composition, SequenceCallbacksFireOnTheirFrame) {
    std::vector<int> fired;
    auto node = addNode();
    node->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { fired.push_back(frame); }),
                                     DelayTime::create(0.1f), CallFunc::create([&] { fired.push_back(frame); })));
    ticks(20);
    EXPECT_EQ(fired, (std::vector<int>{7, 13}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(Composition, OneLongFrameRunsEveryPartOnceInOrder) {
    std::vector<std::string> fired;
    auto node = addNode();
    node->runAction(Sequence::create(MoveBy::create(1, {100, 0}), CallFunc::create([&] { fired.push_back("a"); }),
                                     MoveBy::create(1, {0, 100}), CallFunc::create([&] { fired.push_back("b"); })));
    // Only starts the sequence at t = 0, so the long step has to come second. Its 5 s overshoot
    // the total of 2 s, and both moves must still land in full.
    tick();
    tick(5.0f);
    ticks(3);
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(node->getPosition(), Vec2(100, 100));
}

TEST_F(Composition, CallbacksOnlyAndSingleActionSequences) {
    int a = 0, b = 0, c = 0;
    auto node = addNode();
    // No part has a duration, so a sequence of zero length must still run both, once.
    node->runAction(Sequence::create(CallFunc::create([&] { ++a; }), CallFunc::create([&] { ++b; })));
    node->runAction(Sequence::create(CallFunc::create([&] { ++c; })));
    ticks(3);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);
}

TEST_F(Composition, SequenceWithNothingToRunIsNull) {
    testsupport::expectErrorLine("Action: Sequence: no actions given", 1);
    testsupport::expectErrorLine("Action: Sequence: action 2 of 2 is missing", 1);
    testsupport::expectErrorLine("Action: Spawn: no actions given", 1);
    testsupport::expectErrorLine("Action: RepeatForever: no action given", 1);
    EXPECT_FALSE(Sequence::create(std::vector<RefPtr<FiniteTimeAction>>{}));
    // One missing part voids the whole sequence instead of being skipped.
    EXPECT_FALSE(Sequence::create(MoveBy::create(1, {}), RefPtr<MoveBy>()));
    EXPECT_FALSE(Spawn::create(std::vector<RefPtr<FiniteTimeAction>>{}));
    EXPECT_FALSE(RepeatForever::create(nullptr));
}

TEST_F(Composition, SpawnRunsTogetherForTheLongest) {
    int called = 0;
    auto node = addNode();
    auto spawn = Spawn::create(MoveBy::create(1, {60, 0}), RotateBy::create(0.5f, 90),
                               CallFunc::create([&] { ++called; }));
    EXPECT_FLOAT_EQ(spawn->getDuration(), 1.0f);
    node->runAction(spawn);
    ticks(31);  // t = 0.5
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3f);
    // The turn ended at 0.5 s and must hold 90 while the move goes on.
    EXPECT_FLOAT_EQ(node->getRotation(), 90);
    ticks(30);
    EXPECT_NEAR(node->getPositionX(), 60, 1e-3f);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(Composition, RepeatRunsEachRoundToItsEnd) {
    std::vector<int> fired;
    auto node = addNode();
    // Rounds join without a lost frame: at 6 frames a round, the ends fall on 7, 13 and 19.
    node->runAction(Repeat::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { fired.push_back(frame); })), 3));
    ticks(30);
    EXPECT_EQ(fired, (std::vector<int>{7, 13, 19}));

    // One long frame passes all rounds: each call-back still fires once.
    int count = 0;
    auto other = addNode();
    other->runAction(Repeat::create(Sequence::create(MoveBy::create(1, {10, 0}), CallFunc::create([&] { ++count; })), 4));
    tick();
    tick(100);
    EXPECT_EQ(count, 4);
    // 4 rounds of 10 points: the moves were completed too, not just the call-backs.
    EXPECT_NEAR(other->getPositionX(), 40, 1e-4f);
}

TEST_F(Composition, RepeatForeverKeepsItsPeriod) {
    std::vector<int> fired;
    auto node = addNode();
    node->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { fired.push_back(frame); }))));
    ticks(61);
    // These are frames 1 + 6k for k = 1 to 10; time lost between rounds would push the later ones
    // back.
    EXPECT_EQ(fired, (std::vector<int>{7, 13, 19, 25, 31, 37, 43, 49, 55, 61}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);

    // A repeated move never stalls between rounds: 1 point per frame throughout.
    auto mover = addNode();
    mover->runAction(RepeatForever::create(MoveBy::create(0.1f, {6, 0})));
    // Uses up the t = 0 frame, so that x equals i in the loop. At i = 7 the second round is
    // already one frame in; starting it from t = 0 there would leave x at 6.
    tick();
    for (int i = 1; i <= 60; ++i) {
        tick();
        ASSERT_NEAR(mover->getPositionX(), float(i), 1e-3f) << "frame " << i;
    }
    mover->stopAllActions();
    EXPECT_EQ(mover->getNumberOfRunningActions(), 0u);
}

TEST_F(Composition, EaseSineInOutShapesProgress) {
    auto node = addNode();
    node->runAction(EaseSineInOut::create(MoveBy::create(1, {100, 0})));
    ticks(16);  // t = 0.25
    // Eased progress is (1 - cos(pi t)) / 2: about 0.146 at t = 0.25, and 0.5 at the middle.
    EXPECT_NEAR(node->getPositionX(), 100 * (1 - std::cos(kPi / 4)) / 2, 1e-3f);
    ticks(15);  // t = 0.5
    EXPECT_NEAR(node->getPositionX(), 50, 1e-3f);
    ticks(30);
    EXPECT_EQ(node->getPositionX(), 100);
}

TEST_F(Composition, SequenceReverseRunsBackwardsInReverseOrder) {
    auto node = addNode({50, 50});
    auto seq = Sequence::create(MoveBy::create(1, {10, 0}), MoveBy::create(1, {0, 20}));
    // Only the reverse is run, so the node moves by (0, -20) and then by (-10, 0), from (50, 50)
    // to (40, 30).
    node->runAction(seq->reverse());
    ticks(61);  // the first half of the reverse: the second move undone first
    EXPECT_NEAR(node->getPositionX(), 50, 1e-4f);
    EXPECT_NEAR(node->getPositionY(), 30, 1e-4f);
    ticks(60);
    EXPECT_NEAR(node->getPositionX(), 40, 1e-4f);
}

// One table row: make builds the action inside the loop, and check looks at the node once the
// action and its reverse have ended.
struct ReverseCase {
    const char* name;
    std::function<RefPtr<FiniteTimeAction>()> make;
    std::function<void(const Node&)> check;  // after the action followed by its reverse
};

// Runs an action followed by its reverse and checks the end state. Relative actions cancel out,
// while those marked as a copy aim at a fixed target, so their reverse goes there again: MoveTo
// (10, 10) leaves the node at (10, 10), not at its start.
TEST_F(Composition, ReverseOfEveryAction) {
    // Node state before: at (100, 100), rotation 0, scale 1, opacity 255, visible, white.
    auto at = [](float x, float y) {
        // Copies x and y, because the check runs after this call has returned and references would
        // dangle.
        return [=](const Node& n) {
            EXPECT_NEAR(n.getPositionX(), x, 1e-3f);
            EXPECT_NEAR(n.getPositionY(), y, 1e-3f);
        };
    };
    const ReverseCase cases[] = {
        {"MoveBy", [] { return MoveBy::create(0.5f, {30, -20}); }, at(100, 100)},
        {"MoveTo (a copy)", [] { return MoveTo::create(0.5f, {10, 10}); }, at(10, 10)},
        {"JumpBy", [] { return JumpBy::create(0.5f, {40, 0}, 30, 2); }, at(100, 100)},
        {"JumpTo (a copy)", [] { return JumpTo::create(0.5f, {0, 0}, 30, 1); }, at(0, 0)},
        {"RotateBy", [] { return RotateBy::create(0.5f, 45); }, [](const Node& n) { EXPECT_NEAR(n.getRotation(), 0, 1e-4f); }},
        {"RotateTo (a copy)", [] { return RotateTo::create(0.5f, 90); }, [](const Node& n) { EXPECT_EQ(n.getRotation(), 90); }},
        {"ScaleBy", [] { return ScaleBy::create(0.5f, 2, 0.5f); },
         [](const Node& n) {
             EXPECT_NEAR(n.getScaleX(), 1, 1e-5f);
             EXPECT_NEAR(n.getScaleY(), 1, 1e-5f);
         }},
        {"ScaleTo (a copy)", [] { return ScaleTo::create(0.5f, 3); }, [](const Node& n) { EXPECT_EQ(n.getScaleY(), 3); }},
        {"FadeOut then FadeIn", [] { return FadeOut::create(0.5f); }, [](const Node& n) { EXPECT_EQ(n.getOpacity(), 255); }},
        {"FadeIn then FadeOut", [] { return FadeIn::create(0.5f); }, [](const Node& n) { EXPECT_EQ(n.getOpacity(), 0); }},
        {"FadeTo (a copy)", [] { return FadeTo::create(0.5f, 100); }, [](const Node& n) { EXPECT_EQ(n.getOpacity(), 100); }},
        {"TintTo (a copy)", [] { return TintTo::create(0.5f, 10, 20, 30); },
         [](const Node& n) { EXPECT_EQ(n.getColor(), (Color3B{10, 20, 30})); }},
        {"Blink", [] { return Blink::create(0.5f, 3); }, [](const Node& n) { EXPECT_TRUE(n.isVisible()); }},
        {"DelayTime", [] { return DelayTime::create(0.5f); }, at(100, 100)},
        {"Sequence", [] { return Sequence::create(MoveBy::create(0.2f, {10, 0}), RotateBy::create(0.2f, 30)); },
         [](const Node& n) {
             EXPECT_NEAR(n.getPositionX(), 100, 1e-3f);
             EXPECT_NEAR(n.getRotation(), 0, 1e-4f);
         }},
        {"Spawn", [] { return Spawn::create(MoveBy::create(0.2f, {0, 10}), ScaleBy::create(0.4f, 2)); },
         [](const Node& n) {
             EXPECT_NEAR(n.getPositionY(), 100, 1e-3f);
             EXPECT_NEAR(n.getScaleX(), 1, 1e-5f);
         }},
        {"Repeat", [] { return Repeat::create(MoveBy::create(0.1f, {5, 0}), 3); }, at(100, 100)},
        {"EaseSineInOut", [] { return EaseSineInOut::create(MoveBy::create(0.5f, {0, -40})); }, at(100, 100)},
        {"CardinalSplineTo (points reversed)",
         [] { return CardinalSplineTo::create(0.5f, {{100, 100}, {200, 100}, {200, 200}}, 0); }, at(100, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = addNode({100, 100});
        auto action = c.make();
        auto back = asFinite(action->reverse());
        ASSERT_TRUE(back);
        node->runAction(Sequence::create(action, back));
        // Twice the duration at 60 frames a second, plus 5 to cover the t = 0 frame and the
        // rounding down: 0.5 s gives 65 ticks where 61 are needed.
        ticks(int(2 * 60 * action->getDuration()) + 5);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
        c.check(*node);
        node->removeFromParent();
    }
    // The opacity rows would also pass with a plain FadeTo, so the types are checked here.
    EXPECT_TRUE(refCast<FadeOut>(FadeIn::create(1)->reverse()));
    EXPECT_TRUE(refCast<FadeIn>(FadeOut::create(1)->reverse()));
}

TEST_F(Composition, CloneIsAFreshCopy) {
    auto a = addNode();
    auto b = addNode();
    auto move = MoveBy::create(1, {60, 0});
    a->runAction(move);
    ticks(31);
    // Cloned when the original is half done, yet the copy must start from zero: 31 ticks later it
    // is at 30, the original at 60.
    b->runAction(move->clone());
    ticks(31);
    EXPECT_NEAR(a->getPositionX(), 60, 1e-3f);
    EXPECT_NEAR(b->getPositionX(), 30, 1e-3f);
}

}  // namespace
}  // namespace eng::test
