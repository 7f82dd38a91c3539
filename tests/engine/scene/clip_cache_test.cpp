// A clipping node keeps its mask and its children's composite. What it puts
// on the frame must match what drawing the children live through the mask
// gives, after every kind of change; it rebuilds only when a kept child
// changes; children off the frame or outside the stencil cost no mask.
#include <functional>
#include <vector>

#include "engine/scene/clipping_node.h"
#include "engine/scene/draw_node.h"
#include "tests/engine/scene/scene_fixture.h"

using namespace eng;
using namespace scenetest;

namespace {

// A node that may draw anything: with one among the children nothing can be
// kept, so the clipping node draws them live (the reference).
class LiveNode : public Node {};

// A region as the colouring scene has them: a picture opaque inside a disc,
// clear outside, as the stencil; strokes (draw nodes) as the content.
class ClipCache : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        Image disc(200, 160);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 200; ++x) {
                const float dx = float(x) - 99.5f, dy = float(y) - 79.5f;
                if (dx * dx + dy * dy < 70.0f * 70.0f)
                    for (int c = 0; c < 4; ++c) disc.row(y)[4 * x + c] = 255;
            }
        stencil = Sprite::createWithTexture(makeRef<Texture2D>(std::move(disc)));
        stencil->setPosition(400, 300);
        clip = ClippingNode::create(stencil);
        clip->setAlphaThreshold(0.4f);
        scene->addChild(clip);
    }

    DrawNode* stroke(Vec2 a, Vec2 b, float radius, Color4F colour) {
        RefPtr<DrawNode> d = DrawNode::create();
        d->drawSegment(a, b, radius, colour);
        clip->addChild(d);
        return d.get();
    }

    // The frame with the kept composite, and the frame drawn live.
    Image cachedFrame() { return render(); }
    Image liveFrame() {
        RefPtr<LiveNode> live = createNode<LiveNode>();
        clip->addChild(live);
        Image f = render();
        clip->removeChild(live.get());
        return f;
    }

    // Same pixels; where translucent paint lies over translucent paint the
    // two orders of rounding may differ by one.
    ::testing::AssertionResult matchesLive() {
        const Image a = cachedFrame(), b = liveFrame();
        int off = 0, worst = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i) {
            const int d = std::abs(int(a.pixels[i]) - int(b.pixels[i]));
            off += d > 0;
            worst = std::max(worst, d);
        }
        if (worst <= 1) return ::testing::AssertionSuccess() << off << " bytes off by one";
        return ::testing::AssertionFailure() << off << " bytes differ, by up to " << worst;
    }

    RefPtr<Sprite> stencil;
    RefPtr<ClippingNode> clip;
};

TEST_F(ClipCache, EveryChangeShowsAsDrawingLiveWould) {
    const Color4F orange{0.98f, 0.41f, 0, 1}, glaze{0.2f, 0.3f, 0.9f, 0.6f};
    DrawNode* first = stroke({330, 300}, {470, 300}, 12, orange);
    DrawNode* second = stroke({400, 230}, {400, 370}, 9, glaze);
    RefPtr<Sprite> sticker = Sprite::createWithTexture(quadrantTexture(40, 40));
    DrawNode* third = stroke({350, 260}, {350, 260}, 5, Color4F::white());
    third->addChild(sticker);
    sticker->setPosition(60, 60);
    ASSERT_TRUE(matchesLive()) << "as built";

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"a segment on the last stroke", [&] { third->drawSegment({350, 260}, {420, 330}, 6, glaze); }},
        {"a segment on a kept stroke", [&] { first->drawSegment({330, 280}, {470, 280}, 12, orange); }},
        {"the last stroke hidden", [&] { third->setVisible(false); }},
        {"a kept stroke hidden", [&] { second->setVisible(false); }},
        {"both shown again", [&] { second->setVisible(true), third->setVisible(true); }},
        {"a sticker dragged", [&] { sticker->setPosition(10, 90); }},
        {"a kept stroke cleared and redrawn", [&] { first->clear(), first->drawSegment({340, 320}, {460, 320}, 10, glaze); }},
        {"a new stroke", [&] { stroke({300, 300}, {500, 300}, 4, Color4F::black()); }},
        {"a kept stroke removed", [&] { second->removeFromParent(); }},
        {"a stroke faded", [&] { first->setOpacity(128); }},
        {"the stencil moved", [&] { stencil->setPosition(420, 290); }},
        {"the stencil replaced", [&] { stencil->setTexture(solidTexture(60, 60, kWhite)); }},
        {"the threshold raised to soft", [&] { clip->setAlphaThreshold(1.0f); }},
        {"inverted", [&] { clip->setInverted(true); }},
        {"the clipping node moved", [&] { clip->setInverted(false), clip->setPosition(-30.5f, 12); }},
        {"all removed", [&] { clip->removeAllChildren(); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        EXPECT_TRUE(matchesLive());
    }
}

TEST_F(ClipCache, OnlyAChangeToAKeptChildRebuildsThePicture) {
    stroke({330, 300}, {470, 300}, 12, {1, 0, 0, 1});
    DrawNode* middle = stroke({400, 230}, {400, 370}, 9, {0, 1, 0, 1});
    DrawNode* last = stroke({350, 260}, {420, 330}, 5, {0, 0, 1, 1});
    render();
    const uint64_t start = clip->getContentRebuilds();
    struct Step {
        const char* what;
        std::function<void()> change;
        bool rebuilds;
    };
    const Step steps[] = {
        {"nothing", [] {}, false},
        {"painting on the last stroke", [&] { last->drawSegment({420, 330}, {440, 300}, 5, {0, 0, 1, 1}); }, false},
        {"undo of the last stroke", [&] { last->setVisible(false); }, false},
        {"redo", [&] { last->setVisible(true); }, false},
        {"a new stroke", [&] { stroke({300, 300}, {500, 300}, 4, {0, 0, 0, 1}); }, false},
        {"a kept stroke hidden", [&] { middle->setVisible(false); }, true},
        {"and shown", [&] { middle->setVisible(true); }, true},
    };
    uint64_t before = start;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        render();
        EXPECT_EQ(clip->getContentRebuilds(), before + (s.rebuilds ? 1 : 0));
        before = clip->getContentRebuilds();
    }
}

// After a clear the next strokes are new nodes, and the allocator hands out
// the freed ones' memory again: a new stroke at a freed stroke's address,
// with as many segments in the same place and tint, is another stroke all
// the same (what is kept must not depend on where nodes land in memory).
TEST_F(ClipCache, ANewStrokeWhereAFreedOneWasIsDrawnAnew) {
    const Node* firstAddress = stroke({330, 300}, {470, 300}, 12, {1, 0.5f, 0, 1});
    stroke({400, 230}, {400, 370}, 9, {0.2f, 0.3f, 0.9f, 0.6f});
    render();  // the first is kept in the picture
    clip->removeAllChildren();
    // New strokes until one sits where the first was (glibc gives the block
    // of the same size freed last back first); the others are held meanwhile.
    std::vector<RefPtr<DrawNode>> others;
    RefPtr<DrawNode> again;
    for (int i = 0; i < 64 && !again; ++i) {
        RefPtr<DrawNode> d = DrawNode::create();
        if (d.get() == firstAddress) again = d;
        else others.push_back(d);
    }
    if (!again) GTEST_SKIP() << "this allocator gave no freed node's memory back (a sanitizer's quarantine)";
    again->drawSegment({330, 300}, {470, 300}, 12, {0, 0.6f, 0.2f, 1});
    clip->addChild(again);
    stroke({400, 230}, {400, 370}, 9, {0.2f, 0.3f, 0.9f, 0.6f});
    EXPECT_TRUE(matchesLive()) << "the green stroke, not the orange one freed before it";
}

TEST_F(ClipCache, KeptStrokesLetTheirRasterGoAndRedrawTheSame) {
    DrawNode* a = stroke({330, 300}, {470, 300}, 12, {1, 0.5f, 0, 1});
    DrawNode* b = stroke({400, 230}, {400, 370}, 9, {0.2f, 0.3f, 0.9f, 0.6f});
    DrawNode* c = stroke({350, 260}, {420, 330}, 5, {0, 0, 1, 1});
    const Image before = render();
    EXPECT_FALSE(a->hasRaster());
    EXPECT_FALSE(b->hasRaster());
    EXPECT_TRUE(c->hasRaster()) << "the stroke being drawn keeps its raster";
    EXPECT_EQ(a->getRasterBytes(), 0u);
    EXPECT_EQ(a->getSegmentCount(), 1u);
    // A rebuild draws them from their segments again, to the byte.
    b->setVisible(false);
    render();
    b->setVisible(true);
    const Image after = render();
    EXPECT_EQ(after.pixels, before.pixels);
    EXPECT_FALSE(a->hasRaster());
    // Cleared and drawn again (an eraser stroke in a new paper colour), a
    // kept stroke still holds no raster: the next frame's picture is made
    // from its segments, the same as a stroke drawn fresh.
    a->clear();
    a->drawSegment({330, 310}, {470, 310}, 12, {0, 0.5f, 0, 1});
    EXPECT_FALSE(a->hasRaster());
    EXPECT_EQ(a->getRasterBytes(), 0u);
    render();
    EXPECT_FALSE(a->hasRaster()) << "kept again in the picture, let go again";
    EXPECT_TRUE(matchesLive());
    // Drawn elsewhere, a let-go raster comes back by itself.
    EXPECT_EQ(a->getLayer().alphaAt({400, 310}), 255);
}

TEST_F(ClipCache, MasksCoverOnlyWhatCanShow) {
    struct Case {
        const char* what;
        Vec2 strokeFrom, strokeTo;
        size_t maxBytes;  // kept masks and pictures
    };
    const Case cases[] = {
        // The disc is 140 x 140 px: mask, picture of the strokes and the last over it.
        {"strokes in the region", {380, 300}, {420, 300}, 140 * 141 * (1 + 4 + 4) + 4096},
        // Children parked beside the screen (a hub layer at x = 1136): no mask at all.
        {"strokes off the frame", {1200, 300}, {1300, 300}, 0},
        // Children beside the stencil: the mask is made (once) but no picture.
        {"strokes beside the stencil", {600, 100}, {650, 100}, 140 * 141 + 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clip->removeAllChildren();
        RefPtr<ClippingNode> fresh = ClippingNode::create(Sprite::createWithTexture(stencil->getTexture()));
        fresh->getStencil()->setPosition(400, 300);
        fresh->setAlphaThreshold(0.4f);
        scene->addChild(fresh);
        RefPtr<DrawNode> d = DrawNode::create();
        d->drawSegment(c.strokeFrom, c.strokeTo, 8, Color4F::white());
        fresh->addChild(d);
        render();
        EXPECT_LE(fresh->getCacheBytes(), c.maxBytes);
        const size_t kept = fresh->getCacheBytes();
        render();
        EXPECT_EQ(fresh->getCacheBytes(), kept) << "the same buffers, frame after frame";
        fresh->removeFromParent();
    }
}

}  // namespace
