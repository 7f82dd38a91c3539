/*
 * Builds small scene trees by hand and checks what the host reads out of them: a display name for
 * a scene, the first visible node with a given name, and a node's box in world coordinates. The
 * name test varies what a scene wraps. The search test keeps one tree and changes it step by step,
 * so its later expectations depend on the visibility set by the lines before them.
 */
#include "host/common/scene_info.h"

#include <gtest/gtest.h>

#include "engine/scene/director.h"
#include "shell/loading_layer.h"

namespace game_like {
// A layer class in a namespace, shown by wrapping it in a plain scene.
class MenuLayer : public eng::Layer {};
template <class T> class Holder : public eng::Scene {};
}  // namespace game_like

// At global scope, so its name carries no qualifier to strip.
class GlobalScene : public eng::Scene {};

namespace {

TEST(SceneClassName, NamesTheSceneOrTheLayerItWraps) {
    EXPECT_EQ(host::sceneClassName(nullptr), "");
    // The temporary RefPtr lives to the end of the full expression, so the raw pointer is valid
    // during the call.
    EXPECT_EQ(host::sceneClassName(eng::RefPtr<LoadingLayer>(new LoadingLayer).get()), "LoadingLayer");

    eng::RefPtr<GlobalScene> own(new GlobalScene);
    own->addChild(eng::RefPtr<eng::Node>(new game_like::MenuLayer));
    EXPECT_EQ(host::sceneClassName(own.get()), "GlobalScene") << "a scene class of its own names itself";

    eng::RefPtr<eng::Scene> wrapper = eng::Scene::create();
    EXPECT_EQ(host::sceneClassName(wrapper.get()), "Scene") << "an empty plain scene";
    wrapper->addChild(eng::RefPtr<eng::Node>(new game_like::MenuLayer));
    // A second child that is no layer must not change the answer.
    wrapper->addChild(eng::Node::create());
    EXPECT_EQ(host::sceneClassName(wrapper.get()), "MenuLayer");

    eng::RefPtr<eng::Scene> tmpl(new game_like::Holder<game_like::MenuLayer>);
    EXPECT_EQ(host::sceneClassName(tmpl.get()), "Holder<game_like::MenuLayer>")
        << "only the qualifiers outside template arguments are dropped";
}

eng::RefPtr<eng::Node> named(const char* name) {
    eng::RefPtr<eng::Node> n = eng::Node::create();
    n->setName(name);
    return n;
}

TEST(FindVisibleNodeByName, DepthFirstInChildOrderSkippingHiddenSubtrees) {
    // root
    //   a (hidden)
    //     target#1
    //   b
    //     c
    //       target#2
    //   target#3
    eng::RefPtr<eng::Scene> root = eng::Scene::create();
    eng::RefPtr<eng::Node> a = named("a"), b = named("b"), c = named("c");
    eng::RefPtr<eng::Node> t1 = named("target"), t2 = named("target"), t3 = named("target");
    root->addChild(a);
    a->addChild(t1);
    a->setVisible(false);
    root->addChild(b);
    b->addChild(c);
    c->addChild(t2);
    root->addChild(t3);

    EXPECT_EQ(host::findVisibleNodeByName(root.get(), "target"), t2.get());
    // Hiding c is enough to drop t2, which was not hidden itself: visibility is judged along the
    // whole path from the root.
    c->setVisible(false);
    EXPECT_EQ(host::findVisibleNodeByName(root.get(), "target"), t3.get());
    t3->setVisible(false);
    EXPECT_EQ(host::findVisibleNodeByName(root.get(), "target"), nullptr);
    // t1 was first in order all along; only its hidden parent kept it out.
    a->setVisible(true);
    EXPECT_EQ(host::findVisibleNodeByName(root.get(), "target"), t1.get());
    EXPECT_EQ(host::findVisibleNodeByName(root.get(), "missing"), nullptr);
    EXPECT_EQ(host::findVisibleNodeByName(nullptr, "target"), nullptr);

    // Child order is drawing order: a lower z-order comes first even when added later.
    eng::RefPtr<eng::Node> early = named("z");
    eng::RefPtr<eng::Node> late = named("z");
    root->addChild(early, 5);
    root->addChild(late, -5);
    EXPECT_EQ(host::findVisibleNodeByName(root.get(), "z"), late.get());
}

TEST(WorldBoundingBox, FollowsTheParentsTransform) {
    eng::RefPtr<eng::Node> parent = eng::Node::create();
    parent->setPosition(100, 50);
    parent->setScale(2);
    eng::RefPtr<eng::Node> child = eng::Node::create();
    child->setContentSize({40, 20});
    // The centre anchor makes (10, 10) the child's middle. With a (0, 0) anchor the box's middle
    // would be (160, 90) instead of (120, 70).
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition(10, 10);
    parent->addChild(child);
    // Child centre at parent (10, 10) -> world (100 + 20, 50 + 20); size doubled.
    eng::Rect box = host::worldBoundingBox(*child);
    EXPECT_FLOAT_EQ(box.getMidX(), 120);
    EXPECT_FLOAT_EQ(box.getMidY(), 70);
    EXPECT_FLOAT_EQ(box.size.width, 80);
    EXPECT_FLOAT_EQ(box.size.height, 40);
}

}  // namespace
