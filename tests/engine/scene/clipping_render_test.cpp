// Draw nodes and clipping nodes on the pixels of the rendered frame.
#include <gtest/gtest.h>

#include "engine/actions/basic_actions.h"
#include "engine/scene/clipping_node.h"
#include "engine/scene/draw_node.h"
#include "scene_fixture.h"

using namespace eng;
using namespace scenetest;

namespace {

class DrawNodeRender : public SceneTest {};

TEST_F(DrawNodeRender, SegmentIsACapsuleWithASoftEdgeOfAboutOnePixel) {
    RefPtr<DrawNode> dn = DrawNode::create();
    scene->addChild(dn);
    // Radius 10.5: the edge runs through the centres of a row of pixels.
    dn->drawSegment({100, 100}, {200, 100}, 10.5f, Color4F::white());
    EXPECT_EQ(dn->getSegmentCount(), 1u);
    render();
    EXPECT_TRUE(pixelNear(150.5f, 100.5f, kWhite, 0)) << "inside: full";
    EXPECT_TRUE(pixelNear(150.5f, 109.5f, kWhite, 0));
    EXPECT_TRUE(pixelNear(150.5f, 91.5f, kWhite, 0));
    EXPECT_TRUE(pixelNear(150.5f, 111.5f, kBlack, 0)) << "outside: untouched";
    EXPECT_TRUE(pixelNear(150.5f, 88.5f, kBlack, 0));
    EXPECT_EQ(pixelAt(150.5f, 89.5f), pixelAt(150.5f, 110.5f)) << "both edges alike";
    EXPECT_TRUE(pixelNear(150.5f, 130.5f, kBlack, 0));
    // Round caps: reach the radius beyond the ends on the axis, not at the corners.
    EXPECT_TRUE(pixelNear(209.5f, 100.5f, kWhite, 0));
    EXPECT_TRUE(pixelNear(208.5f, 108.5f, kBlack, 0));
    // The edge pixel, half inside, is in between: the soft edge is about one pixel.
    Color4B edge = pixelAt(150.5f, 110.5f);
    EXPECT_GT(edge.r, 60);
    EXPECT_LT(edge.r, 195);

    // Moving the node moves what it drew; opacity fades it.
    dn->setPosition(0, 200);
    dn->setOpacity(128);
    render();
    EXPECT_TRUE(pixelNear(150.5f, 100.5f, kBlack, 0));
    EXPECT_TRUE(pixelNear(150.5f, 300.5f, {128, 128, 128, 255}, 2));
}

TEST_F(DrawNodeRender, ClearForgetsEverythingDrawn) {
    RefPtr<DrawNode> dn = DrawNode::create();
    scene->addChild(dn);
    dn->drawSegment({100, 100}, {120, 100}, 5, Color4F::green());
    dn->drawDot({300, 300}, 5, Color4F::green());
    dn->clear();
    EXPECT_EQ(dn->getSegmentCount(), 0u);
    render();
    EXPECT_TRUE(pixelNear(110.5f, 100.5f, kBlack, 0));
    EXPECT_TRUE(pixelNear(300.5f, 300.5f, kBlack, 0));
    dn->drawSegment({100, 100}, {120, 100}, 5, Color4F::green());
    render();
    EXPECT_TRUE(pixelNear(110.5f, 100.5f, kGreen, 0));
}

// A clipping node with a green field as content and a draw node stencil.
class ClippingRender : public SceneTest {
protected:
    RefPtr<ClippingNode> makeClip(RefPtr<Node> parent, Color4B content) {
        RefPtr<Node> stencilRoot = Node::create();
        RefPtr<ClippingNode> clip = ClippingNode::create(stencilRoot);
        RefPtr<Sprite> field = Sprite::createWithTexture(solidTexture(400, 300, content));
        field->setPosition(300, 300);  // covers 100..500 x 150..450
        clip->addChild(field);
        parent->addChild(clip);
        return clip;
    }
    DrawNode* addStencilDrawNode(ClippingNode* clip) {
        RefPtr<DrawNode> dn = DrawNode::create();
        clip->getStencil()->addChild(dn);
        return dn.get();
    }
};

TEST_F(ClippingRender, RevealsContentOnlyWhereTheStencilDrew) {
    RefPtr<ClippingNode> clip = makeClip(scene, kGreen);
    DrawNode* stencil = addStencilDrawNode(clip.get());
    render();
    EXPECT_TRUE(pixelNear(300.5f, 300.5f, kBlack, 0)) << "nothing drawn into the stencil yet";

    stencil->drawSegment({200, 300}, {400, 300}, 20.5f, Color4F::black());  // colour does not matter
    render();
    EXPECT_TRUE(pixelNear(300.5f, 300.5f, kGreen, 0));
    EXPECT_TRUE(pixelNear(200.5f, 315.5f, kGreen, 0));
    EXPECT_TRUE(pixelNear(300.5f, 330.5f, kBlack, 0));
    EXPECT_TRUE(pixelNear(150.5f, 300.5f, kBlack, 0));
    // Soft stencil edge stays soft with threshold 1.
    Color4B edge = pixelAt(300.5f, 320.5f);
    EXPECT_GT(edge.g, 40);
    EXPECT_LT(edge.g, 215);
    // The stencil itself is never drawn visibly: outside the content it leaves black.
    stencil->drawSegment({600, 300}, {700, 300}, 20, Color4F::white());
    render();
    EXPECT_TRUE(pixelNear(650.5f, 300.5f, kBlack, 0));
}

TEST_F(ClippingRender, InvertedShowsContentEverywhereButTheStencil) {
    RefPtr<ClippingNode> clip = makeClip(scene, kGreen);
    clip->setInverted(true);
    addStencilDrawNode(clip.get())->drawSegment({200, 300}, {400, 300}, 20, Color4F::white());
    render();
    EXPECT_TRUE(pixelNear(300.5f, 300.5f, kBlack, 0));
    EXPECT_TRUE(pixelNear(300.5f, 330.5f, kGreen, 0));
    EXPECT_TRUE(pixelNear(150.5f, 300.5f, kGreen, 0));
    EXPECT_TRUE(pixelNear(600.5f, 300.5f, kBlack, 0)) << "still only where the content is";
}

TEST_F(ClippingRender, AlphaThresholdWithASpriteStencil) {
    // Stencil picture: left half alpha 0.3, right half alpha 0.6 (premultiplied white).
    Image img(200, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            uint8_t a = x < 100 ? 77 : 153;
            uint8_t* p = img.row(y) + x * 4;
            p[0] = p[1] = p[2] = p[3] = a;
        }
    RefPtr<Sprite> region = Sprite::createWithTexture(makeRef<Texture2D>(std::move(img)));
    region->setPosition(300, 300);  // 200..400 x 250..350
    RefPtr<ClippingNode> clip = ClippingNode::create(region);
    RefPtr<Sprite> paint = Sprite::createWithTexture(solidTexture(400, 300, kGreen));
    paint->setPosition(300, 300);
    clip->addChild(paint);
    scene->addChild(clip);

    clip->setAlphaThreshold(0.4f);
    render();
    EXPECT_TRUE(pixelNear(250.5f, 300.5f, kBlack, 0)) << "alpha 0.3 is not above 0.4";
    EXPECT_TRUE(pixelNear(350.5f, 300.5f, kGreen, 0)) << "alpha 0.6 passes fully";
    EXPECT_TRUE(pixelNear(450.5f, 300.5f, kBlack, 0)) << "outside the stencil picture";

    clip->setAlphaThreshold(1.0f);
    render();
    EXPECT_TRUE(pixelNear(250.5f, 300.5f, {0, 77, 0, 255}, 2)) << "coverage follows alpha";
    EXPECT_TRUE(pixelNear(350.5f, 300.5f, {0, 153, 0, 255}, 2));
}

TEST_F(ClippingRender, NestedClipsShowOnlyWhereBothAllow) {
    RefPtr<ClippingNode> outer = ClippingNode::create(Node::create());
    scene->addChild(outer);
    addStencilDrawNode(outer.get())->drawSegment({100, 300}, {300, 300}, 30, Color4F::white());  // x 70..330

    RefPtr<ClippingNode> inner = makeClip(outer, kGreen);
    addStencilDrawNode(inner.get())->drawSegment({250, 300}, {450, 300}, 30, Color4F::white());  // x 220..480
    render();
    EXPECT_TRUE(pixelNear(150.5f, 300.5f, kBlack, 0)) << "outer only";
    EXPECT_TRUE(pixelNear(280.5f, 300.5f, kGreen, 0)) << "both";
    EXPECT_TRUE(pixelNear(400.5f, 300.5f, kBlack, 0)) << "inner only";

    // An inverted inner clip still stays inside the outer one.
    inner->setInverted(true);
    render();
    EXPECT_TRUE(pixelNear(150.5f, 300.5f, kGreen, 0));
    EXPECT_TRUE(pixelNear(280.5f, 300.5f, kBlack, 0));
    EXPECT_TRUE(pixelNear(400.5f, 300.5f, kBlack, 0));
}

TEST_F(ClippingRender, StencilFollowsTheClippingNodesSpace) {
    RefPtr<ClippingNode> clip = makeClip(scene, kGreen);
    DrawNode* stencil = addStencilDrawNode(clip.get());
    stencil->drawDot({200, 200}, 15, Color4F::white());
    clip->setPosition(100, 50);  // moves the stencil and the content together
    render();
    EXPECT_TRUE(pixelNear(300.5f, 250.5f, kGreen, 0));
    EXPECT_TRUE(pixelNear(200.5f, 200.5f, kBlack, 0));
    // The stencil's nodes convert through the clipping node.
    Vec2 w = stencil->convertToWorldSpace({200, 200});
    EXPECT_EQ(w, Vec2(300, 250));
}

TEST_F(ClippingRender, StencilTakesPartInTheLifecycle) {
    RefPtr<ClippingNode> clip = makeClip(scene, kGreen);
    Node* stencil = clip->getStencil();
    EXPECT_TRUE(stencil->isRunning());
    stencil->runAction(MoveBy::create(10, {5, 0}));
    EXPECT_EQ(stencil->getNumberOfRunningActions(), 1u);
    clip->removeFromParent();
    EXPECT_FALSE(stencil->isRunning());
    EXPECT_EQ(stencil->getNumberOfRunningActions(), 0u) << "cleaned up with its clipping node";

    // A stencil set on a running clipping node is entered at once.
    RefPtr<ClippingNode> other = ClippingNode::create();
    scene->addChild(other);
    RefPtr<Node> s = Node::create();
    other->setStencil(s);
    EXPECT_TRUE(s->isRunning());
    EXPECT_EQ(s->getParent(), other.get());
    other->setStencil(nullptr);
    EXPECT_FALSE(s->isRunning());
    EXPECT_EQ(s->getParent(), nullptr);
}

TEST_F(ClippingRender, GlobalZNodeInsideAClipKeepsItsClip) {
    RefPtr<ClippingNode> clip = makeClip(scene, kGreen);
    addStencilDrawNode(clip.get())->drawDot({300, 300}, 20, Color4F::white());
    RefPtr<Sprite> top = Sprite::createWithTexture(solidTexture(100, 100, kRed));
    top->setPosition(300, 300);
    top->setGlobalZOrder(10);
    clip->addChild(top);
    RefPtr<Sprite> cover = Sprite::createWithTexture(solidTexture(300, 300, kBlue));
    cover->setPosition(300, 300);
    scene->addChild(cover);  // after the clip in tree order, but below the global-z sprite
    render();
    EXPECT_TRUE(pixelNear(300.5f, 300.5f, kRed, 0));
    EXPECT_TRUE(pixelNear(300.5f, 340.5f, kBlue, 0)) << "the deferred sprite is still clipped";
}

}  // namespace
