// Node geometry, child order, the tree's lifecycle and removal while walking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/action_manager.h"
#include "engine/actions/basic_actions.h"
#include "engine/actions/scheduler.h"
#include "engine/scene/director.h"
#include "engine/scene/draw_context.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/log_guard.h"

using namespace eng;

namespace {

// One row of the transform table. The parameterised test below builds a node from the first seven
// fields and then checks three things: that local lands on expected in the parent, that expected
// maps back to local, and that the bounding box matches bbox. The position is where the anchor
// point lands in the parent, unless ignoreAnchor is set, when it is where the unturned content's
// bottom-left corner lands.
struct TransformCase {
    const char* what;
    Size content;
    Vec2 anchor;
    Vec2 position;
    float scaleX, scaleY, rotation;
    bool ignoreAnchor;
    Vec2 local;     // a point in node space
    Vec2 expected;  // where it lands in the parent
    Rect bbox;      // bounding box in the parent
};

// Takes the engine fixture and one table row per run, so a new geometry case is a new row rather
// than a new test. The row's text in what is printed on a failed check.
class NodeTransform : public testsupport::EngineTest, public ::testing::WithParamInterface<TransformCase> {};

// Takes one row through the forward transform, the box and the inverse. The tolerance of 1e-3
// leaves room for float sine and cosine; the inverse needs a non-zero scale on both axes, which
// the rows keep to.
TEST_P(NodeTransform, MapsPointsAndBoundingBoxIntoParent) {
    const TransformCase& c = GetParam();
    RefPtr<Node> n = Node::create();
    n->setContentSize(c.content);
    n->setAnchorPoint(c.anchor);
    n->setPosition(c.position);
    n->setScaleX(c.scaleX);
    n->setScaleY(c.scaleY);
    n->setRotation(c.rotation);
    n->setIgnoreAnchorPointForPosition(c.ignoreAnchor);

    // The anchor is taken off first, then scale and rotation apply, then the position is added.
    // For the row with scale 2, (100, 50) less the anchor (50, 25) is (50, 25), doubled (100, 50),
    // and moved by (200, 100) it is (300, 150).
    Vec2 p = n->getNodeToParentTransform().apply(c.local);
    EXPECT_NEAR(p.x, c.expected.x, 1e-3) << c.what;
    EXPECT_NEAR(p.y, c.expected.y, 1e-3) << c.what;

    // The box is the upright rectangle round the transformed content, so its size stays positive
    // under a negative scale. A 100 by 50 node turned by 90 degrees about (200, 100) covers 50 by
    // 100, which puts the origin at (175, 50).
    Rect b = n->getBoundingBox();
    EXPECT_NEAR(b.origin.x, c.bbox.origin.x, 1e-3) << c.what;
    EXPECT_NEAR(b.origin.y, c.bbox.origin.y, 1e-3) << c.what;
    EXPECT_NEAR(b.size.width, c.bbox.size.width, 1e-3) << c.what;
    EXPECT_NEAR(b.size.height, c.bbox.size.height, 1e-3) << c.what;

    // A node without a parent: its parent space is the world.
    Vec2 back = n->convertToNodeSpace(c.expected);
    EXPECT_NEAR(back.x, c.local.x, 1e-3) << c.what;
    EXPECT_NEAR(back.y, c.local.y, 1e-3) << c.what;
}

// The width of a square of side 100 turned by 45 degrees, about 141.4. Centred on the origin it
// reaches from -70.7 to 70.7 on both axes, hence the -k45 / 2 in its row.
const float k45 = 100.0f * std::sqrt(2.0f);

// Angles are clockwise with y pointing up. Two rows deserve a trace. With the anchor ignored and a
// turn of 180, the corner is put at (200, 100), so the pivot sits at (250, 125) and (0, 0) swings
// over to (300, 150). In the last row (1, 0) is scaled to (2, 0) and then turned to (0, -2);
// turning before scaling x would give (0, -1) instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, NodeTransform,
    ::testing::Values(
        TransformCase{"anchor in the middle", {100, 50}, {0.5f, 0.5f}, {200, 100}, 1, 1, 0, false,
                      {0, 0}, {150, 75}, {150, 75, 100, 50}},
        TransformCase{"anchor bottom left", {100, 50}, {0, 0}, {200, 100}, 1, 1, 0, false,
                      {10, 5}, {210, 105}, {200, 100, 100, 50}},
        TransformCase{"anchor top right", {100, 50}, {1, 1}, {200, 100}, 1, 1, 0, false,
                      {100, 50}, {200, 100}, {100, 50, 100, 50}},
        TransformCase{"scale 2 around the anchor", {100, 50}, {0.5f, 0.5f}, {200, 100}, 2, 2, 0, false,
                      {100, 50}, {300, 150}, {100, 50, 200, 100}},
        TransformCase{"uneven scale", {100, 50}, {0, 0}, {10, 20}, 2, 0.5f, 0, false,
                      {10, 10}, {30, 25}, {10, 20, 200, 25}},
        TransformCase{"negative x scale mirrors", {100, 50}, {0.5f, 0.5f}, {200, 100}, -1, 1, 0, false,
                      {100, 25}, {150, 100}, {150, 75, 100, 50}},
        TransformCase{"negative y scale mirrors", {100, 50}, {0.5f, 0.5f}, {200, 100}, 1, -1, 0, false,
                      {50, 50}, {200, 75}, {150, 75, 100, 50}},
        TransformCase{"rotation 90 is clockwise", {100, 50}, {0.5f, 0.5f}, {200, 100}, 1, 1, 90, false,
                      {100, 25}, {200, 50}, {175, 50, 50, 100}},
        TransformCase{"rotation -90 is anticlockwise", {100, 50}, {0.5f, 0.5f}, {200, 100}, 1, 1, -90, false,
                      {100, 25}, {200, 150}, {175, 50, 50, 100}},
        TransformCase{"rotation 45 widens the box", {100, 100}, {0.5f, 0.5f}, {0, 0}, 1, 1, 45, false,
                      {50, 100}, {std::sqrt(2.0f) * 25, std::sqrt(2.0f) * 25}, {-k45 / 2, -k45 / 2, k45, k45}},
        TransformCase{"ignore anchor: position is the corner", {100, 50}, {0.5f, 0.5f}, {200, 100}, 1, 1, 0, true,
                      {0, 0}, {200, 100}, {200, 100, 100, 50}},
        TransformCase{"ignore anchor still turns around it", {100, 50}, {0.5f, 0.5f}, {200, 100}, 1, 1, 180, true,
                      {0, 0}, {300, 150}, {200, 100, 100, 50}},
        TransformCase{"scale then turn", {10, 10}, {0, 0}, {0, 0}, 2, 1, 90, false,
                      {1, 0}, {0, -2}, {0, -20, 10, 20}}));

class NodeTree : public testsupport::EngineTest {};

// The child turns and the parent scales, so a wrong order of the two transforms would show in the
// result. Going back with convertToNodeSpace must undo both levels.
TEST_F(NodeTree, ConvertsBetweenNestedSpaces) {
    RefPtr<Node> parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2);
    RefPtr<Node> child = Node::create();
    child->setPosition(10, 10);
    child->setRotation(90);
    parent->addChild(child);

    Vec2 w = child->convertToWorldSpace({1, 0});
    // (1, 0) turned clockwise is (0, -1); in the parent (10, 9); scaled and moved (120, 118).
    EXPECT_NEAR(w.x, 120, 1e-4);
    EXPECT_NEAR(w.y, 118, 1e-4);
    Vec2 back = child->convertToNodeSpace(w);
    EXPECT_NEAR(back.x, 1, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
    // The bounding box stays in the parent's space, not the world's.
    child->setContentSize({4, 2});
    // With the turn undone the expected box starts at the child's own position, which also shows
    // that a new node's anchor is its bottom-left corner: a middle anchor would give (8, 9). In
    // world space the box would be (120, 120, 8, 4).
    child->setRotation(0);
    EXPECT_EQ(child->getBoundingBox(), Rect(10, 10, 4, 2));
}

// Lists the names in the order the parent stores its children, which lets the order tests compare
// plain strings.
std::vector<std::string> names(const Node& n) {
    std::vector<std::string> out;
    for (auto& c : n.getChildren()) out.push_back(c->getName());
    return out;
}

RefPtr<Node> named(const std::string& name) {
    RefPtr<Node> n = Node::create();
    n->setName(name);
    return n;
}

// Children are inserted with mixed z-orders, so the expected list can't come from arrival alone: b
// and e at -1, then a and c at 0, then d at 1.
TEST_F(NodeTree, KeepsChildrenInZOrderThenArrival) {
    RefPtr<Node> root = Node::create();
    root->addChild(named("a"), 0);
    root->addChild(named("b"), -1);
    root->addChild(named("c"), 0);
    root->addChild(named("d"), 1);
    root->addChild(named("e"), -1);
    EXPECT_EQ(names(*root), (std::vector<std::string>{"b", "e", "a", "c", "d"}));

    // A reordered node goes in front of the siblings of its new z-order.
    root->getChildByName("c")->setLocalZOrder(-1);
    EXPECT_EQ(names(*root), (std::vector<std::string>{"b", "e", "c", "a", "d"}));
    // Setting the same z-order again changes nothing.
    root->getChildByName("b")->setLocalZOrder(-1);
    // The node b is the telling choice here: if an unchanged z-order still moved it, it would end
    // up behind e and c in the list.
    EXPECT_EQ(names(*root), (std::vector<std::string>{"b", "e", "c", "a", "d"}));

    // The third argument of addChild is a tag when it is an integer and a name when it is a
    // string. The string replaces the name the node already had, so the node made as "ignored" is
    // found as "n".
    root->addChild(named("t"), 5, 42);
    EXPECT_EQ(root->getChildByTag(42)->getName(), "t");
    EXPECT_EQ(root->getChildByName("t")->getLocalZOrder(), 5);
    root->addChild(named("ignored"), 0, std::string("n"));
    EXPECT_NE(root->getChildByName("n"), nullptr);
}

// Each refusal is one line naming both nodes.
TEST_F(NodeTree, RefusesBadAdds) {
    // The nodes root and other are never named, so they appear as "" in these lines, while the
    // child appears as "c".
    testsupport::expectErrorLine("Node: addChild: node \"c\" already has a parent", 1);
    testsupport::expectErrorLine("Node: addChild: node \"\" is an ancestor of \"c\"", 1);
    testsupport::expectErrorLine("Node: addChild: no node given (to \"\")", 1);
    testsupport::expectErrorLine("Node: addChild: node \"\" cannot be its own child", 1);
    RefPtr<Node> root = Node::create();
    RefPtr<Node> child = named("c");
    root->addChild(child);
    RefPtr<Node> other = Node::create();
    other->addChild(child);  // already has a parent
    EXPECT_EQ(child->getParent(), root.get());
    EXPECT_EQ(other->getChildrenCount(), 0u);
    // The child already hangs under root, so accepting this would make each the ancestor of the
    // other, and a walk down the tree would not end.
    child->addChild(root);  // would make a loop
    EXPECT_EQ(child->getChildrenCount(), 0u);
    root->addChild(nullptr);
    root->addChild(root);
    // The one child is c from the first add; neither the null nor the self add left an entry
    // behind.
    EXPECT_EQ(root->getChildrenCount(), 1u);
}

// Records the order in which nodes are drawn and entered.
struct Recorder : Node {
    // The log is borrowed, not owned. It must outlive the node, so the tests declare it before the
    // nodes that write to it.
    explicit Recorder(std::vector<std::string>* log) : log_(log) {}
    void draw(DrawContext&, const Affine&) override { log_->push_back("draw " + getName()); }
    // The line is written before Node::onEnter() passes the call on to the children, so a parent
    // stands before its children in the log. Writing it afterwards would reverse that order.
    void onEnter() override {
        log_->push_back("enter " + getName());
        Node::onEnter();
    }
    // Logs before the base call for the same reason as onEnter(), so an exit also reads from the
    // parent down.
    void onExit() override {
        log_->push_back("exit " + getName());
        Node::onExit();
    }
    std::vector<std::string>* log_;
};

RefPtr<Recorder> recorder(std::vector<std::string>* log, const std::string& name) {
    RefPtr<Recorder> r(new Recorder(log));
    r->setName(name);
    return r;
}

// The children are added out of z-order, so the drawing order must come from the z values. The
// hidden node has z 1 and would stand between mid and front; neither it nor its child may appear,
// though the child's own visible flag was not touched.
TEST_F(NodeTree, DrawsNegativeChildrenThenSelfThenTheRest) {
    std::vector<std::string> log;
    RefPtr<Recorder> root = recorder(&log, "root");
    root->addChild(recorder(&log, "front"), 2);
    root->addChild(recorder(&log, "back"), -1);
    root->addChild(recorder(&log, "mid"), 0);
    RefPtr<Recorder> hidden = recorder(&log, "hidden");
    hidden->addChild(recorder(&log, "under-hidden"));
    hidden->setVisible(false);
    root->addChild(hidden, 1);

    Image target(8, 8);
    // The image is just something to draw into, as the recorders paint nothing. The root is not
    // part of a running scene, so drawing does not depend on having been entered.
    renderTree(root.get(), target);
    EXPECT_EQ(log, (std::vector<std::string>{"draw back", "draw root", "draw mid", "draw front"}));
}

// Negative global z comes first, then the nodes at 0 in tree order, then the positive ones from
// low to high. The equal values of a and b keep tree order, and five precedes top although it was
// added later. A global z is not inherited: under-top stays in the zero pass, between root and
// plain.
TEST_F(NodeTree, GlobalZOrderDrawsAfterOrBeforeTheZeroPass) {
    std::vector<std::string> log;
    RefPtr<Recorder> root = recorder(&log, "root");
    RefPtr<Recorder> top = recorder(&log, "top");
    top->setGlobalZOrder(100);
    top->addChild(recorder(&log, "under-top"));  // its own z is 0: drawn in the main pass
    root->addChild(top);
    RefPtr<Recorder> a = recorder(&log, "a");
    a->setGlobalZOrder(-1);
    RefPtr<Recorder> b = recorder(&log, "b");
    b->setGlobalZOrder(-1);
    root->addChild(recorder(&log, "plain"));
    root->addChild(a);
    root->addChild(b);
    RefPtr<Recorder> five = recorder(&log, "five");
    five->setGlobalZOrder(5);
    root->addChild(five);

    Image target(8, 8);
    renderTree(root.get(), target);
    EXPECT_EQ(log, (std::vector<std::string>{"draw a", "draw b", "draw root", "draw under-top", "draw plain",
                                             "draw five", "draw top"}));
}

TEST_F(NodeTree, EnterAndExitFollowTheRunningScene) {
    std::vector<std::string> log;
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Recorder> a = recorder(&log, "a");
    a->addChild(recorder(&log, "a1"));
    scene->addChild(a);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(a->isRunning());

    // The scene is entered within this call, without a tick. It is a plain Scene and not a
    // Recorder, so it adds no line of its own.
    Director::getInstance()->runWithScene(scene);
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "enter a1"}));
    EXPECT_TRUE(a->getChildByName("a1")->isRunning());

    log.clear();
    RefPtr<Recorder> late = recorder(&log, "late");
    a->addChild(late);  // joins a running tree: entered at once
    EXPECT_EQ(log, (std::vector<std::string>{"enter late"}));

    log.clear();
    // The local reference keeps a alive after it leaves the tree, so its parent and the state of
    // late can still be read below.
    a->removeFromParent();
    EXPECT_EQ(log, (std::vector<std::string>{"exit a", "exit a1", "exit late"}));
    EXPECT_FALSE(late->isRunning());
    EXPECT_EQ(a->getParent(), nullptr);
}

// A node whose onEnter/onExit removes another node of the same parent.
struct Remover : Node {
    // A plain pointer that keeps nothing alive. Each test sets it before the walk and must see
    // that it isn't followed after the victim is gone.
    Node* victim = nullptr;
    // Chooses the walk in which the removal happens: true for entering, false for leaving.
    bool onEnterRemoves = true;
    // The base call comes first, so the remover is fully entered when it changes its parent's
    // child list, which the scene is still walking at that moment.
    void onEnter() override {
        Node::onEnter();
        if (onEnterRemoves && victim) victim->removeFromParent();
    }
    void onExit() override {
        Node::onExit();
        if (!onEnterRemoves && victim) victim->removeFromParent();
    }
};

// A Recorder that also counts its destruction, so a test can tell a node that was merely removed
// from one that was freed. The counter is borrowed and must outlive the node.
struct Counted : Recorder {
    Counted(std::vector<std::string>* log, int* destroyed) : Recorder(log), destroyed_(destroyed) {}
    ~Counted() override { ++*destroyed_; }
    int* destroyed_;
};

// The remover is added first and is therefore entered first, while the victim is still waiting its
// turn in the same walk. A walker without its own hold on the child would be left with a freed
// node.
TEST_F(NodeTree, NodeRemovedDuringEnterWalkIsSkippedNotFreedUnderTheWalker) {
    std::vector<std::string> log;
    int destroyed = 0;
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Remover> remover(new Remover());
    scene->addChild(remover);
    {
        RefPtr<Counted> victim(new Counted(&log, &destroyed));
        victim->setName("victim");
        victim->addChild(recorder(&log, "victim-child"));
        scene->addChild(victim);
        remover->victim = victim.get();
    }  // the scene holds the only reference now
    // After this call remover->victim points to a node that no longer exists. It isn't followed
    // again, because onExit() leaves it alone while onEnterRemoves is true.
    Director::getInstance()->runWithScene(scene);
    EXPECT_TRUE(log.empty()) << "a removed node must not be entered";
    EXPECT_EQ(destroyed, 1);  // released once the walk let go of it
    EXPECT_EQ(scene->getChildrenCount(), 1u);
}

TEST_F(NodeTree, NodeRemovedDuringExitWalkIsSkipped) {
    std::vector<std::string> log;
    int destroyed = 0;
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Remover> remover(new Remover());
    remover->onEnterRemoves = false;
    scene->addChild(remover);
    // Unlike the entering test, this reference is kept to the end, so the victim's parent can be
    // checked after the removal.
    RefPtr<Counted> victim(new Counted(&log, &destroyed));
    victim->setName("victim");
    scene->addChild(victim);
    remover->victim = victim.get();
    Director::getInstance()->runWithScene(scene);
    log.clear();

    // Leaving the old scene makes the remover's onExit() take out its sibling, which has not been
    // reached yet. The removal itself sends the victim its exit, and the walk must not send a
    // second one.
    Director::getInstance()->replaceScene(Scene::create());
    Director::getInstance()->tick(1.0f / 60);
    // Removed by its sibling's onExit: it left exactly once and is out of the tree.
    EXPECT_EQ(log, (std::vector<std::string>{"exit victim"}));
    EXPECT_EQ(victim->getParent(), nullptr);
    // Locals are destroyed in reverse order, so the victim's reference goes before the remover's.
    // Clearing the plain pointer now means it is never left pointing to a freed node.
    remover->victim = nullptr;
}

// Only the parent is removed, yet the child's action and timer must end as well. Both moves last
// 10 seconds, so neither can have finished by itself.
TEST_F(NodeTree, RemovalStopsActionsAndTimersOfTheWholeSubtree) {
    RefPtr<Scene> scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    RefPtr<Node> parent = Node::create();
    RefPtr<Node> child = Node::create();
    parent->addChild(child);
    scene->addChild(parent);
    parent->runAction(MoveBy::create(10, {100, 0}));
    child->runAction(MoveBy::create(10, {100, 0}));
    int fired = 0;
    child->schedule([&](float) { ++fired; }, 0, "tick");
    Director::getInstance()->tick(0.1f);
    // These two checks make sure there is something to stop; without them the checks after the
    // removal could pass for a child that never ran anything.
    ASSERT_EQ(child->getNumberOfRunningActions(), 1u);
    ASSERT_GT(fired, 0);

    parent->removeFromParent();
    EXPECT_EQ(parent->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(child->isScheduled("tick"));
    int before = fired;
    Vec2 pos = child->getPosition();
    // A surviving move would shift the child by 1 here, as 100 units over 10 seconds is 1 per 0.1
    // s, and a surviving timer would raise the count.
    Director::getInstance()->tick(0.1f);
    EXPECT_EQ(fired, before);
    EXPECT_EQ(child->getPosition(), pos);
}

TEST_F(NodeTree, RemoveByNameTagAndAll) {
    RefPtr<Scene> scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    std::vector<std::string> log;
    scene->addChild(recorder(&log, "x"), 0, 7);
    scene->addChild(recorder(&log, "y"));
    scene->addChild(recorder(&log, "z"));
    // The scene is already running, so each add logged an enter line; dropping those leaves just
    // the exits to compare.
    log.clear();
    scene->removeChildByTag(7);
    scene->removeChildByName("y");
    scene->removeChildByName("nobody");  // nothing to remove, nothing happens
    EXPECT_EQ(log, (std::vector<std::string>{"exit x", "exit y"}));
    EXPECT_EQ(names(*scene), (std::vector<std::string>{"z"}));
    // Holds z past removeAllChildren(), so its parent and running state can be looked at
    // afterwards.
    RefPtr<Node> z = scene->getChildByName("z");
    scene->removeAllChildren();
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_EQ(z->getParent(), nullptr);
    EXPECT_FALSE(z->isRunning());
}

// Follows one action through waiting, running, pausing and resuming. The 30 frames outside would
// have moved the node by 30 if time had counted.
TEST_F(NodeTree, ActionsOfANodeOutsideTheRunningSceneWaitUntilItEnters) {
    RefPtr<Scene> scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    RefPtr<Node> n = Node::create();
    n->runAction(MoveBy::create(1, {60, 0}));
    for (int i = 0; i < 30; ++i) Director::getInstance()->tick(1.0f / 60);
    EXPECT_EQ(n->getPosition(), Vec2(0, 0)) << "paused while outside the scene";

    scene->addChild(n);
    // One second takes 60 frames; the ten extra absorb rounding and do no harm, since a finished
    // MoveBy stays at its end point.
    for (int i = 0; i < 70; ++i) Director::getInstance()->tick(1.0f / 60);
    EXPECT_NEAR(n->getPositionX(), 60, 1e-3);

    // Kept actions of a node moved without cleanup pause and resume with it.
    n->runAction(MoveBy::create(1, {60, 0}));
    Director::getInstance()->tick(1.0f / 60);
    // With false the action is kept but stands still, unlike the default removal tested above,
    // which drops it.
    n->removeFromParentAndCleanup(false);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    float x = n->getPositionX();
    for (int i = 0; i < 10; ++i) Director::getInstance()->tick(1.0f / 60);
    EXPECT_EQ(n->getPositionX(), x);
    scene->addChild(n);
    for (int i = 0; i < 70; ++i) Director::getInstance()->tick(1.0f / 60);
    // The second move started at 60, so its goal is 120. The action carries on from where it
    // stopped and does not begin a new 60 from the place it had reached.
    EXPECT_NEAR(n->getPositionX(), 120, 1e-3);
}

// Removal without cleanup leaves the timer and action registered, so here it is the node's
// destruction that must clear them.
TEST_F(NodeTree, ReleasedNodeLeavesNoTimersOrActionsBehind) {
    RefPtr<Scene> scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    // Serves just as a lookup key in the scheduler and the action manager; it is not followed
    // after the node is gone.
    const Node* address = nullptr;
    {
        RefPtr<Node> n = Node::create();
        address = n.get();
        scene->addChild(n);
        n->schedule([](float) {}, 0, "t");
        n->runAction(MoveBy::create(5, {1, 1}));
        n->removeFromParentAndCleanup(false);  // keeps both, paused
        ASSERT_TRUE(Director::getInstance()->getScheduler()->isScheduled(address, "t"));
    }  // released here: nothing may keep pointing at it
    EXPECT_FALSE(Director::getInstance()->getScheduler()->isScheduled(address, "t"));
    EXPECT_EQ(Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(address), 0u);
    // Runs both managers once more, so a leftover entry for the freed node would be used here.
    Director::getInstance()->tick(0.1f);
}

// createNode(setup): the fields init() reads are set before it runs, and a
// node whose init() fails is never handed out.
struct NamedLayer : eng::Layer {
    std::string lessonPath;
    std::string builtFor;  // what init() saw
    // The base class goes first and either failure stops the build. Copying the path into builtFor
    // records its value at the time of init(), which is how the test proves the order.
    bool init() override {
        if (!eng::Layer::init() || lessonPath.empty()) return false;
        builtFor = lessonPath;
        return true;
    }
};

TEST(CreateNode, SetupRunsBeforeInitAndAFailedInitGivesNull) {
    int calls = 0;
    auto layer = eng::createNode<NamedLayer>([&](NamedLayer& l) {
        ++calls;
        l.lessonPath = "iearnDrawing/1/2";
    });
    ASSERT_TRUE(layer);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(layer->builtFor, "iearnDrawing/1/2");
    // The returned pointer is the one owner; a reference left over from the creation would make
    // this 2.
    EXPECT_EQ(layer->getReferenceCount(), 1);
    EXPECT_FALSE(eng::createNode<NamedLayer>([](NamedLayer&) {}));  // init() refuses an empty path
    // Without a setup function the path stays empty, so init() refuses this one too.
    EXPECT_FALSE(eng::createNode<NamedLayer>());
}

}  // namespace
