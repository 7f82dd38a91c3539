// The motion streak: how it samples its own position, how it fades, and what
// it draws; plus the textured-triangle primitive it is drawn with.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/render/rasterizer.h"
#include "engine/scene/director.h"
#include "engine/scene/motion_streak.h"
#include "tests/engine/scene/scene_fixture.h"

using namespace eng;
using namespace scenetest;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Opaque white across the middle rows, transparent at the top and bottom
// rows: the ribbon's centre line is solid and its edges soft.
RefPtr<Texture2D> bandTexture() {
    Image img(8, 8);
    for (int y = 0; y < 8; ++y) {
        uint8_t a = (y == 0 || y == 7) ? 0 : 255;
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = img.row(y) + 4 * x;
            p[0] = p[1] = p[2] = p[3] = a;
        }
    }
    return makeRef<Texture2D>(std::move(img));
}

RefPtr<Texture2D> whiteTexture() { return solidTexture(4, 4, kWhite); }

class MotionStreakTest : public SceneTest {
protected:
    RefPtr<MotionStreak> make(float fade = 0.3f, float minSeg = 1, float width = 20,
                              RefPtr<Texture2D> tex = whiteTexture()) {
        RefPtr<MotionStreak> s = MotionStreak::create(fade, minSeg, width, Color3B::white(), tex);
        EXPECT_TRUE(s);
        scene->addChild(s);
        return s;
    }
    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) Director::getInstance()->tick(kFrame);
    }
    // The node slides from `from` to `to` over `frames` frames, one step per frame.
    void slide(MotionStreak* s, Vec2 from, Vec2 to, int frames) {
        for (int i = 0; i <= frames; ++i) {
            s->setPosition(from + (to - from) * (float(i) / float(frames)));
            tick();
        }
    }
    bool frameIsBlack() {
        const Image& f = render();
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                if (!(f.at(x, y) == kBlack)) return false;
        return true;
    }
};

TEST_F(MotionStreakTest, AddsAPointOnlyOnceTheNodeHasMovedTheMinimumSegment) {
    RefPtr<MotionStreak> s = make(10.0f, 5.0f);
    s->setPosition(100, 100);
    tick();
    ASSERT_EQ(s->getPoints().size(), 1u) << "the first update takes the start";
    struct Step {
        Vec2 to;
        size_t points;
    };
    // From the newest point: 4 is short, 5 is enough, and the newest moves on.
    const Step steps[] = {{{104, 100}, 1}, {{105, 100}, 2}, {{108, 104}, 3}, {{110, 104}, 3}};
    for (const Step& st : steps) {
        s->setPosition(st.to);
        tick();
        EXPECT_EQ(s->getPoints().size(), st.points) << "at (" << st.to.x << ", " << st.to.y << ")";
    }
    EXPECT_EQ(s->getPoints().back().position, Vec2(108, 104));
}

TEST_F(MotionStreakTest, PointsAgeAndAreDroppedAtTheFadeTime) {
    // 18.3 frames: no age lands on the boundary.
    RefPtr<MotionStreak> s = make(0.305f, 1.0f);
    s->setPosition(100, 100);
    tick(3);  // A, then resting: no new point
    ASSERT_EQ(s->getPoints().size(), 1u);
    s->setPosition(150, 100);
    tick();  // B, three frames younger than A
    ASSERT_EQ(s->getPoints().size(), 2u);
    EXPECT_NEAR(s->getPoints().front().ageSeconds, 3 * kFrame, 1e-6);
    EXPECT_EQ(s->getPoints().back().ageSeconds, 0.0f);

    tick(12);  // A 15 frames old (0.25 s), B 12
    EXPECT_EQ(s->getPoints().size(), 2u);
    tick(4);  // A 19 frames: gone; B 16 frames: still there
    ASSERT_EQ(s->getPoints().size(), 1u);
    EXPECT_EQ(s->getPoints().front().position, Vec2(150, 100));
    tick(3);  // B 19 frames: gone; the resting node starts a new ribbon in place
    ASSERT_EQ(s->getPoints().size(), 1u);
    EXPECT_EQ(s->getPoints().front().ageSeconds, 0.0f);
}

TEST_F(MotionStreakTest, DrawsARibbonAlongThePathThatFadesToNothing) {
    RefPtr<MotionStreak> s = make(0.3f, 1.0f, 20.0f, bandTexture());
    slide(s.get(), {200, 300}, {400, 300}, 10);
    render();
    // Along the path: lit in the middle of the ribbon, brighter towards the head.
    Color4B nearHead = pixelAt(390.5f, 300.5f), nearTail = pixelAt(220.5f, 300.5f);
    EXPECT_GT(nearHead.r, 200) << str(nearHead);
    EXPECT_GT(nearTail.r, 0) << str(nearTail);
    EXPECT_LT(nearTail.r, nearHead.r);
    // Across: the band texture is transparent in its edge rows, and nothing
    // is drawn beyond half the width.
    Color4B edge = pixelAt(390.5f, 309.5f);
    EXPECT_LT(edge.r, nearHead.r / 2) << str(edge);
    EXPECT_TRUE(pixelNear(390.5f, 312.5f, kBlack, 0));
    EXPECT_TRUE(pixelNear(300.5f, 330.5f, kBlack, 0));

    // The finger rests: after the fade time nothing is left on the screen.
    tick(int(0.3f / kFrame) + 2);
    EXPECT_LE(s->getPoints().size(), 1u);
    EXPECT_TRUE(frameIsBlack());
}

TEST_F(MotionStreakTest, ResetClearsTheRibbonAndTheNextMoveStartsAFreshOne) {
    RefPtr<MotionStreak> s = make(1.0f, 1.0f);
    slide(s.get(), {100, 100}, {300, 100}, 8);
    ASSERT_GT(s->getPoints().size(), 2u);
    render();
    EXPECT_FALSE(pixelNear(200.5f, 100.5f, kBlack, 0));

    s->reset();
    EXPECT_TRUE(s->getPoints().empty());
    EXPECT_TRUE(frameIsBlack());

    // A jump after the reset must not join the old place to the new one.
    s->setPosition(300, 500);
    tick();
    s->setPosition(320, 500);
    tick();
    render();
    EXPECT_TRUE(pixelNear(300.5f, 300.5f, kBlack, 0)) << "no ribbon between the old and the new place";
    EXPECT_FALSE(pixelNear(310.5f, 500.5f, kBlack, 0));
}

TEST_F(MotionStreakTest, TintAndTheParentTransformApply) {
    RefPtr<Node> parent = Node::create();
    parent->setPosition(100, 0);
    scene->addChild(parent);
    RefPtr<MotionStreak> s = MotionStreak::create(1.0f, 1.0f, 10.0f, Color3B{255, 0, 0}, whiteTexture());
    ASSERT_TRUE(s);
    parent->addChild(s);
    s->setPosition(0, 200);
    tick();
    s->setPosition(100, 200);
    tick();
    render();
    // Points are kept in the parent's space: drawn shifted by the parent.
    Color4B mid = pixelAt(150.5f, 200.5f);
    EXPECT_GT(mid.r, 200) << str(mid);
    EXPECT_EQ(mid.g, 0);
    EXPECT_EQ(mid.b, 0);
    EXPECT_TRUE(pixelNear(50.5f, 200.5f, kBlack, 0));
}

TEST_F(MotionStreakTest, RefusesWhatItCannotDraw) {
    testsupport::expectErrorLine("TextureCache: cannot load picture 'no/such/picture.png'", 1);
    testsupport::expectErrorLine("MotionStreak: no streak: picture \"no/such/picture.png\" cannot be loaded", 1);
    testsupport::expectErrorLine("MotionStreak: no streak: no texture given", 1);
    testsupport::expectErrorLine("(need fade > 0, segment >= 0, width > 0)", 4);
    EXPECT_FALSE(MotionStreak::create(0.3f, 1, 20, Color3B::white(), "no/such/picture.png"));
    EXPECT_FALSE(MotionStreak::create(0.3f, 1, 20, Color3B::white(), RefPtr<Texture2D>()));
    EXPECT_FALSE(MotionStreak::create(0.0f, 1, 20, Color3B::white(), whiteTexture()));
    EXPECT_FALSE(MotionStreak::create(0.3f, -1, 20, Color3B::white(), whiteTexture()));
    EXPECT_FALSE(MotionStreak::create(0.3f, 1, 0, Color3B::white(), whiteTexture()));
    EXPECT_FALSE(MotionStreak::create(NAN, 1, 20, Color3B::white(), whiteTexture()));
}

// The primitive under the streak: a strip composited in one pass.
TEST(TexturedTriangles, TrianglesSharingAnEdgeLeaveNoSeam) {
    Image dst(64, 64);
    raster::clear(dst, {0, 0, 0, 255});
    Image white(2, 2);
    for (auto& b : white.pixels) b = 255;
    // A quad split along its diagonal, opaque white: every inner pixel full.
    const Vec2 pts[6] = {{8, 8}, {56, 8}, {56, 40}, {8, 8}, {56, 40}, {8, 40}};
    const Vec2 uvs[6] = {{0, 0}, {2, 0}, {2, 2}, {0, 0}, {2, 2}, {0, 2}};
    Color4F cols[6];
    for (auto& c : cols) c = Color4F::white();
    raster::drawTexturedTriangles(dst, white, pts, uvs, cols, 6, raster::Paint{});
    for (int y = 9; y < 39; ++y)
        for (int x = 9; x < 55; ++x) ASSERT_EQ(dst.at(x, y), (Color4B{255, 255, 255, 255})) << x << "," << y;
    EXPECT_EQ(dst.at(4, 4), (Color4B{0, 0, 0, 255}));

    // Half-transparent vertex colour: the diagonal is no darker or lighter.
    raster::clear(dst, {0, 0, 0, 255});
    for (auto& c : cols) c = {1, 1, 1, 0.5f};
    raster::drawTexturedTriangles(dst, white, pts, uvs, cols, 6, raster::Paint{});
    const Color4B inner = dst.at(12, 30);
    EXPECT_NEAR(inner.r, 128, 1);
    for (int i = 10; i < 38; ++i) {
        int x = 8 + int(std::lround((i + 0.5 - 8) * 48.0 / 32.0));
        if (x < 9 || x > 54) continue;
        ASSERT_EQ(dst.at(x, i), inner) << "diagonal pixel " << x << "," << i;
    }
}

TEST(TexturedTriangles, SamplesTheTextureAndInterpolatesVertexColours) {
    Image dst(40, 20);
    raster::clear(dst, {0, 0, 0, 255});
    // Left half red, right half green.
    Image tex(2, 1);
    tex.pixels = {255, 0, 0, 255, 0, 255, 0, 255};
    const Vec2 pts[6] = {{0, 0}, {40, 0}, {40, 20}, {0, 0}, {40, 20}, {0, 20}};
    const Vec2 uvs[6] = {{0, 0}, {2, 0}, {2, 1}, {0, 0}, {2, 1}, {0, 1}};
    // Opaque on the left edge, transparent on the right edge.
    const Color4F o{1, 1, 1, 1}, t{1, 1, 1, 0};
    const Color4F cols[6] = {o, t, t, o, t, o};
    raster::drawTexturedTriangles(dst, tex, pts, uvs, cols, 6, raster::Paint{});
    Color4B left = dst.at(2, 10), right = dst.at(30, 10), farRight = dst.at(39, 10);
    EXPECT_GT(left.r, 200);
    EXPECT_EQ(left.g, 0);
    EXPECT_GT(right.g, 40);
    EXPECT_LT(right.g, 110);  // about a quarter of the way from transparent
    EXPECT_EQ(right.r, 0);
    EXPECT_LT(farRight.g, 15);
}

}  // namespace
