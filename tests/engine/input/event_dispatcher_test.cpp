// Touch dispatch: who is asked first, who gets the later phases, swallowing,
// and listeners of nodes that leave the tree.
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "engine/input/event_dispatcher.h"
#include "engine/input/touch_listener.h"
#include "engine/scene/director.h"
#include "tests/engine/input/furniture_fixture.h"

using namespace eng;
using namespace furniture_test;

namespace {

struct Probe {
    bool claim = true;
    bool swallow = false;
    std::function<void()> onBegan = {};  // runs inside the began callback
};

class Dispatch : public FurnitureTest {
protected:
    // A listener that records "<label>:<phase>" into calls.
    RefPtr<EventListenerTouchOneByOne> listen(const std::string& label, Node* node, Probe p = Probe(),
                                              std::optional<int> fixedPriority = std::nullopt) {
        auto l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(p.swallow);
        l->onTouchBegan = [this, label, p](Touch*) {
            calls.push_back(label + ":began");
            if (p.onBegan) p.onBegan();
            return p.claim;
        };
        l->onTouchMoved = [this, label](Touch*) { calls.push_back(label + ":moved"); };
        l->onTouchEnded = [this, label](Touch*) { calls.push_back(label + ":ended"); };
        l->onTouchCancelled = [this, label](Touch*) { calls.push_back(label + ":cancelled"); };
        auto* ed = Director::getInstance()->getEventDispatcher();
        if (fixedPriority) ed->addEventListenerWithFixedPriority(l, *fixedPriority);
        else ed->addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }

    RefPtr<Node> child(Node* parent, const std::string& name, int localZ = 0, float globalZ = 0) {
        RefPtr<Node> n = Node::create();
        n->setName(name);
        n->setGlobalZOrder(globalZ);
        parent->addChild(n, localZ);
        return n;
    }

    std::vector<std::string> began() const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.size() > 6 && c.compare(c.size() - 6, 6, ":began") == 0) out.push_back(c.substr(0, c.size() - 6));
        return out;
    }

    std::vector<std::string> calls;
};

// The tree of the ordering tests. Drawing order (global z 0 pass in tree
// order, then global z) is D C scene A0 A A1 B E; touches go the other way.
struct OrderTree {
    RefPtr<Node> a, a0, a1, b, c, d, e;
};

TEST_F(Dispatch, FrontMostFirstByLocalAndGlobalZThenFixedPriorities) {
    OrderTree t;
    t.a = child(scene.get(), "A", 0);
    t.b = child(scene.get(), "B", 1);
    t.c = child(scene.get(), "C", -1);
    t.a0 = child(t.a.get(), "A0", -1);
    t.a1 = child(t.a.get(), "A1", 0);
    t.d = child(t.b.get(), "D", 0, -1.0f);  // global z below 0: drawn before everything
    t.e = child(t.c.get(), "E", 0, 2.0f);   // global z above 0: drawn after everything
    // Registered in a jumbled order on purpose: registration must not matter.
    listen("C", t.c.get());
    listen("Fp1", nullptr, {}, 1);
    listen("A1", t.a1.get());
    listen("scene", scene.get());
    listen("E", t.e.get());
    listen("A", t.a.get());
    listen("Fm1", nullptr, {}, -1);
    listen("D", t.d.get());
    listen("B", t.b.get());
    listen("A0", t.a0.get());

    touch(TouchPhase::Began, 10, 10);
    std::vector<std::string> expected = {"Fm1", "E", "B", "A1", "A", "A0", "scene", "C", "D", "Fp1"};
    EXPECT_EQ(began(), expected);

    // Changing a local z-order changes the order at the next touch.
    touch(TouchPhase::Ended, 10, 10);
    calls.clear();
    t.c->setLocalZOrder(5);  // C (and E below it) now in front of B; E keeps its global z
    touch(TouchPhase::Began, 10, 10);
    expected = {"Fm1", "E", "C", "B", "A1", "A", "A0", "scene", "D", "Fp1"};
    EXPECT_EQ(began(), expected);
}

TEST_F(Dispatch, SwallowingClaimStopsTheTouchAndOnlyClaimersGetLaterPhases) {
    RefPtr<Node> back = child(scene.get(), "back", 0);
    RefPtr<Node> middle = child(scene.get(), "middle", 1);
    RefPtr<Node> front = child(scene.get(), "front", 2);
    RefPtr<Node> top = child(scene.get(), "top", 3);
    listen("back", back.get());
    listen("middle", middle.get(), {.claim = true, .swallow = true});
    listen("front", front.get(), {.claim = true, .swallow = false});
    // Swallowing only matters for a claim: this one declines and the touch goes on.
    listen("top", top.get(), {.claim = false, .swallow = true});

    touch(TouchPhase::Began, 1, 1);
    touch(TouchPhase::Moved, 2, 2);
    touch(TouchPhase::Ended, 3, 3);
    std::vector<std::string> expected = {"top:began",    "front:began", "middle:began", "front:moved",
                                         "middle:moved", "front:ended", "middle:ended"};
    EXPECT_EQ(calls, expected);

    // After the end nothing is pending: a stray move reaches nobody.
    calls.clear();
    touch(TouchPhase::Moved, 4, 4);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Dispatch, AskedOnlyWhileTheNodeIsInTheRunningSceneAndVisible) {
    RefPtr<Node> outside = Node::create();  // not in any tree yet
    RefPtr<Node> holder = child(scene.get(), "holder");
    RefPtr<Node> inner = child(holder.get(), "inner");
    listen("outside", outside.get());
    listen("inner", inner.get());
    auto disabled = listen("disabled", holder.get());
    disabled->setEnabled(false);

    holder->setVisible(false);  // hides inner as well
    tap(5, 5);
    EXPECT_TRUE(began().empty());

    holder->setVisible(true);
    scene->addChild(outside);
    calls.clear();
    tap(5, 5);
    std::vector<std::string> expected = {"outside", "inner"};
    EXPECT_EQ(began(), expected);

    // A scene that is not running: its nodes' listeners are not asked.
    RefPtr<Scene> other = Scene::create();
    RefPtr<Node> elsewhere = child(other.get(), "elsewhere");
    listen("elsewhere", elsewhere.get());
    calls.clear();
    tap(5, 5);
    EXPECT_EQ(began(), expected);
}

TEST_F(Dispatch, NodeRemovedDuringDispatchIsNeverCalledAgain) {
    RefPtr<Node> back = child(scene.get(), "back", 0);
    RefPtr<Node> front = child(scene.get(), "front", 1);
    Node* backRaw = back.get();
    listen("back", backRaw);
    // front removes back while the touch is being handed out; the tree holds
    // the only reference, so the removal frees back in the middle of the dispatch.
    listen("front", front.get(), {.claim = false, .onBegan = [backRaw] { backRaw->removeFromParent(); }});
    back.reset();

    touch(TouchPhase::Began, 1, 1);
    touch(TouchPhase::Ended, 1, 1);
    std::vector<std::string> expected = {"front:began"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(scene->getChildByName("back"), nullptr);
}

TEST_F(Dispatch, ClaimerRemovedBetweenPhasesGetsNoLaterPhase) {
    RefPtr<Node> a = child(scene.get(), "a", 0);
    RefPtr<Node> b = child(scene.get(), "b", 1);
    listen("a", a.get());
    listen("b", b.get());
    touch(TouchPhase::Began, 1, 1);
    b->removeFromParent();  // the node's cleanup drops its listener
    touch(TouchPhase::Moved, 2, 2);
    touch(TouchPhase::Ended, 2, 2);
    std::vector<std::string> expected = {"b:began", "a:began", "a:moved", "a:ended"};
    EXPECT_EQ(calls, expected);

    // Added back, the node has no listener any more.
    scene->addChild(b, 1);
    calls.clear();
    tap(1, 1);
    EXPECT_EQ(began(), std::vector<std::string>{"a"});
}

TEST_F(Dispatch, ListenerRemovingItselfInItsOwnBeganGetsNothingMore) {
    RefPtr<Node> n = child(scene.get(), "n");
    RefPtr<EventListenerTouchOneByOne> self;
    self = listen("n", n.get(), {.claim = true, .onBegan = [&] {
        Director::getInstance()->getEventDispatcher()->removeEventListener(self.get());
    }});
    touch(TouchPhase::Began, 1, 1);
    touch(TouchPhase::Ended, 1, 1);
    EXPECT_EQ(calls, std::vector<std::string>{"n:began"});
}

TEST_F(Dispatch, ABeganWithoutAnEndCancelsTheTouchInProgress) {
    RefPtr<Node> n = child(scene.get(), "n");
    listen("n", n.get());
    touch(TouchPhase::Began, 1, 1);
    touch(TouchPhase::Began, 2, 2);
    touch(TouchPhase::Ended, 2, 2);
    std::vector<std::string> expected = {"n:began", "n:cancelled", "n:began", "n:ended"};
    EXPECT_EQ(calls, expected);
}

TEST_F(Dispatch, TouchCarriesStartPreviousAndCurrentLocation) {
    RefPtr<Node> n = child(scene.get(), "n");
    std::vector<std::array<Vec2, 3>> seen;
    auto l = EventListenerTouchOneByOne::create();
    auto record = [&](Touch* t) { seen.push_back({t->getStartLocation(), t->getPreviousLocation(), t->getLocation()}); };
    l->onTouchBegan = [&](Touch* t) { record(t); return true; };
    l->onTouchMoved = record;
    l->onTouchEnded = record;
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, n.get());
    touch(TouchPhase::Began, 10, 20);
    touch(TouchPhase::Moved, 15, 25);
    touch(TouchPhase::Ended, 30, 40);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1][0], Vec2(10, 20));
    EXPECT_EQ(seen[1][1], Vec2(10, 20));
    EXPECT_EQ(seen[1][2], Vec2(15, 25));
    EXPECT_EQ(seen[2][1], Vec2(15, 25));
    EXPECT_EQ(seen[2][2], Vec2(30, 40));
}

}  // namespace
