// Sprites on the pixels of the rendered frame: placement, mirror, tint,
// opacity, global z-order, pictures from files and sprite frames.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/base/log.h"
#include "engine/io/sprite_frame.h"
#include "engine/io/sprite_frame_cache.h"
#include "scene_fixture.h"
#include "tests/support/files.h"
#include "tests/support/log_guard.h"

using namespace eng;
using namespace scenetest;

namespace {

// The tests put sprites made from small pictures into the running scene, call render(), and
// compare single pixels of the frame with the expected colours. pixelNear() reads the frame of the
// last render(), so a change to a node must be followed by another render() before it can be
// probed. Probes use design coordinates with y running up, and end in .5 so that they name a pixel
// centre. Four-coloured pictures show which way a sprite lies, solid ones show stacking and
// blending, and opaque black means that nothing covers the spot.
class SpriteRender : public SceneTest {};

TEST_F(SpriteRender, PlacesThePictureByAnchorAndPosition) {
    RefPtr<Sprite> s = Sprite::createWithTexture(quadrantTexture(40, 20));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getContentSize(), Size(40, 20));
    // Nothing has set an anchor yet, so this pins the default, the centre. The box worked out
    // below depends on it: 200 - 40/2 = 180 and 100 - 20/2 = 90.
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
    s->setPosition(200, 100);  // covers x 180..220, y 90..110
    scene->addChild(s);
    render();
    // Picture rows run down: its top rows are at the top of the screen.
    EXPECT_TRUE(pixelNear(181.5f, 108.5f, kRed));
    EXPECT_TRUE(pixelNear(218.5f, 108.5f, kGreen));
    EXPECT_TRUE(pixelNear(181.5f, 91.5f, kBlue));
    EXPECT_TRUE(pixelNear(218.5f, 91.5f, kWhite));
    // These four probes hit the first pixel outside each edge, 179.5 against the left edge at 180
    // for example, so a picture placed or sized one pixel too far fails here.
    EXPECT_TRUE(pixelNear(179.5f, 100.5f, kBlack));
    EXPECT_TRUE(pixelNear(220.5f, 100.5f, kBlack));
    EXPECT_TRUE(pixelNear(200.5f, 110.5f, kBlack));
    EXPECT_TRUE(pixelNear(200.5f, 89.5f, kBlack));
}

// One row of the pose table. The expected colours belong to corners of the screen box, not of the
// picture, and what labels a failed probe.
struct PoseCase {
    const char* what;
    float scaleX, scaleY, rotation;
    bool flipX;
    // Colour expected near the top-left and bottom-right corners of the (unchanged) box.
    Color4B topLeft, bottomRight;
};

// The parameter comes in through WithParamInterface because SceneTest already brings in the gtest
// base class; TestWithParam would bring it in a second time.
class SpritePose : public SceneTest, public ::testing::WithParamInterface<PoseCase> {};

// The body runs once for each row, with a new scene each time. The picture is square and turns
// about its centre, so mirrors and quarter turns leave the box in place and the same two probes
// fit every pose.
TEST_P(SpritePose, MirrorsAndTurnsThePicture) {
    const PoseCase& c = GetParam();
    RefPtr<Sprite> s = Sprite::createWithTexture(quadrantTexture(40, 40));
    s->setPosition(300, 300);  // box 280..320 either way
    s->setScale(c.scaleX, c.scaleY);
    s->setRotation(c.rotation);
    s->setFlippedX(c.flipX);
    scene->addChild(s);
    render();
    // Both probes lie 2.5 inside a corner of the box: 280 + 2.5 and 320 - 2.5.
    EXPECT_TRUE(pixelNear(282.5f, 317.5f, c.topLeft)) << c.what;
    EXPECT_TRUE(pixelNear(317.5f, 282.5f, c.bottomRight)) << c.what;
}

// To work out a row, move the quadrants: a quarter turn clockwise carries the bottom-left blue to
// the top left and the top-right green to the bottom right, which gives kBlue, kGreen.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpritePose,
    ::testing::Values(PoseCase{"as is", 1, 1, 0, false, kRed, kWhite},
                      PoseCase{"scale x -1 mirrors left-right", -1, 1, 0, false, kGreen, kBlue},
                      PoseCase{"scale y -1 mirrors top-bottom", 1, -1, 0, false, kBlue, kGreen},
                      PoseCase{"flipped x mirrors like scale x -1", 1, 1, 0, true, kGreen, kBlue},
                      PoseCase{"turned 90 clockwise", 1, 1, 90, false, kBlue, kGreen},
                      PoseCase{"turned 180", 1, 1, 180, false, kWhite, kRed}));

TEST_F(SpriteRender, ACameraViewFromBehindMirrorsAndFlattensThePicture) {
    // The view of an orbit camera at 225 degrees over the top (azimuth 90):
    // x mirrored, y times cos 45. The 40 x 40 box becomes 40 x 28.3.
    RefPtr<Sprite> s = Sprite::createWithTexture(quadrantTexture(40, 40));
    s->setPosition(300, 300);
    // The first four numbers scale x by -1 and y by about 0.707 around the sprite's position. Half
    // the height becomes 20 * 0.707 = 14.14, so the picture covers y 285.86 to 314.14 while x
    // stays 280 to 320.
    s->setCameraView({-1, 0, 0, std::cos(kPi / 4), 0, 0});
    scene->addChild(s);
    render();
    EXPECT_TRUE(pixelNear(282.5f, 312.5f, kGreen)) << "the top right comes to the left";
    EXPECT_TRUE(pixelNear(317.5f, 287.5f, kBlue));
    EXPECT_TRUE(pixelNear(300.5f, 315.5f, kBlack)) << "flattened: nothing above y 314";
    EXPECT_TRUE(pixelNear(300.5f, 284.5f, kBlack)) << "nor below y 286";
    // Turned a quarter clockwise, the flattened axis turns with the picture.
    s->setRotation(90);
    render();
    // This probe fixes the order, camera view first and rotation second. The other way round the
    // picture would still reach from 280 to 320 across x, and 315.5 would be coloured.
    EXPECT_TRUE(pixelNear(315.5f, 300.5f, kBlack)) << "now narrow across x";
    // The mirrored picture has white at its bottom left and red at its top right; the clockwise
    // turn takes them to the top left and the bottom right.
    EXPECT_TRUE(pixelNear(288.5f, 317.5f, kWhite)) << "and still 40 high";
    EXPECT_TRUE(pixelNear(311.5f, 282.5f, kRed));
}

TEST_F(SpriteRender, TintAndOpacityMultiplyThePicture) {
    RefPtr<Sprite> tinted = Sprite::createWithTexture(solidTexture(20, 20, kWhite));
    tinted->setPosition(100, 100);
    // On a white picture the product is the tint itself, 255 * 112 / 255 = 112, so the probe can
    // expect the same three numbers.
    tinted->setColor({112, 220, 255});
    scene->addChild(tinted);

    RefPtr<Sprite> black = Sprite::createWithTexture(solidTexture(20, 20, kWhite));
    black->setPosition(150, 100);
    black->setColor(Color3B::black());
    scene->addChild(black);

    // Half opacity over a white ground: half white, half red.
    RefPtr<Sprite> ground = Sprite::createWithTexture(solidTexture(20, 20, kWhite));
    ground->setPosition(200, 100);
    scene->addChild(ground);
    RefPtr<Sprite> faded = Sprite::createWithTexture(solidTexture(20, 20, kRed));
    faded->setPosition(200, 100);
    faded->setOpacity(128);
    // Both sprites have the same z-order, so being added after the ground is what puts this one on
    // top and lets the white show through.
    scene->addChild(faded);

    // Tint multiplies: red picture tinted green is black.
    RefPtr<Sprite> cancelled = Sprite::createWithTexture(solidTexture(20, 20, kRed));
    cancelled->setPosition(250, 100);
    cancelled->setColor({0, 255, 0});
    scene->addChild(cancelled);

    render();
    EXPECT_TRUE(pixelNear(100.5f, 100.5f, {112, 220, 255, 255}));
    EXPECT_TRUE(pixelNear(150.5f, 100.5f, kBlack));
    // Opacity 128 keeps 128/255 of the red and lets 127/255 of the white through: red stays 255,
    // green and blue become 127. The tolerance of 2 leaves room for rounding.
    EXPECT_TRUE(pixelNear(200.5f, 100.5f, {255, 127, 127, 255}, 2));
    EXPECT_TRUE(pixelNear(250.5f, 100.5f, kBlack));
    // The tint belongs to the node: a child is not tinted with it.
    tinted->setColor(Color3B::red());
    RefPtr<Sprite> child = Sprite::createWithTexture(solidTexture(4, 4, kWhite));
    // A child's position counts from its parent's bottom-left corner, here (90, 90), not from the
    // anchor. The 4 x 4 child therefore covers 90 to 94 both ways, and the parent's centre stays
    // free for the second probe.
    child->setPosition(2, 2);
    tinted->addChild(child);
    render();
    EXPECT_TRUE(pixelNear(92.5f, 92.5f, kWhite));
    EXPECT_TRUE(pixelNear(100.5f, 100.5f, kRed));
}

// The anchor is the pivot of scale and rotation (the pen turns about its tip),
// and a child is drawn through every transform above it.
TEST_F(SpriteRender, AnchorIsThePivotAndParentsTransformTheirChildren) {
    // Pivot: top-left corner at (600, 300), scaled 2 and turned 90 degrees
    // clockwise about that corner, so the picture hangs to its lower left:
    // x 560..600, y 220..300, its top edge now on the right.
    RefPtr<Sprite> pivoted = Sprite::createWithTexture(quadrantTexture(40, 20));
    // Offsets from this corner are doubled, then turned, (x, y) becoming (y, -x). The picture's
    // bottom-right corner, (40, -20) away, goes to (80, -40) and then (-40, -80), which lands on
    // (560, 220).
    pivoted->setAnchorPoint({0, 1});
    pivoted->setPosition(600, 300);
    pivoted->setScale(2);
    pivoted->setRotation(90);
    scene->addChild(pivoted);

    // Nested: a parent at (400, 300), scaled 2 and turned 90 degrees; the
    // child's bottom-left corner at (10, 0) of it: x 400..440, y 200..280.
    RefPtr<Node> parent = Node::create();
    parent->setPosition(400, 300);
    parent->setScale(2);
    parent->setRotation(90);
    scene->addChild(parent);
    RefPtr<Sprite> child = Sprite::createWithTexture(quadrantTexture(40, 20));
    child->setAnchorPoint({0, 0});
    // The parent's scale and turn apply to this offset too: (10, 0) becomes (20, 0), then (0,
    // -20), so the corner lands on (400, 280).
    child->setPosition(10, 0);
    parent->addChild(child);

    render();
    struct Probe {
        Vec2 at;
        Color4B want;
        const char* what;
    };
    // Colour probes stay well away from the lines where quadrants meet, and black ones sit 2.5
    // outside an edge. With an unscaled offset the nested child would reach up to y 290 and colour
    // the probe at 282.5.
    const Probe probes[] = {
        {{590.5f, 280.5f}, kRed, "pivoted: top-left quadrant, upper right"},
        {{590.5f, 240.5f}, kGreen, "pivoted: top-right quadrant, lower right"},
        {{570.5f, 280.5f}, kBlue, "pivoted: bottom-left quadrant, upper left"},
        {{570.5f, 240.5f}, kWhite, "pivoted: bottom-right quadrant, lower left"},
        {{602.5f, 280.5f}, kBlack, "pivoted: nothing right of the pivot"},
        {{590.5f, 302.5f}, kBlack, "pivoted: nothing above the pivot"},
        {{557.5f, 260.5f}, kBlack, "pivoted: nothing left of twice the height"},
        {{580.5f, 217.5f}, kBlack, "pivoted: nothing below twice the width"},
        {{430.5f, 260.5f}, kRed, "nested: top-left quadrant"},
        {{430.5f, 220.5f}, kGreen, "nested: top-right quadrant"},
        {{410.5f, 260.5f}, kBlue, "nested: bottom-left quadrant"},
        {{410.5f, 220.5f}, kWhite, "nested: bottom-right quadrant"},
        {{397.5f, 240.5f}, kBlack, "nested: the child's offset is scaled too"},
        {{420.5f, 282.5f}, kBlack, "nested: above the child"},
        {{442.5f, 240.5f}, kBlack, "nested: right of the child"},
        {{420.5f, 197.5f}, kBlack, "nested: below the child"},
    };
    for (const Probe& p : probes) EXPECT_TRUE(pixelNear(p.at.x, p.at.y, p.want)) << p.what;
    EXPECT_EQ(child->convertToWorldSpace({0, 0}), Vec2(400, 280));
}

// Three separate stacks, at x 100, 200 and 300, share one frame. In the first two the local
// z-order of 10 would decide the other way, so the global value has to be compared first.
TEST_F(SpriteRender, GlobalZOrderDecidesWhatIsOnTop) {
    RefPtr<Sprite> pen = Sprite::createWithTexture(solidTexture(20, 20, kRed));
    pen->setPosition(100, 100);
    pen->setGlobalZOrder(100);
    scene->addChild(pen);  // added first, drawn last
    RefPtr<Sprite> over = Sprite::createWithTexture(solidTexture(20, 20, kBlue));
    over->setPosition(100, 100);
    scene->addChild(over, 10);

    RefPtr<Sprite> back = Sprite::createWithTexture(solidTexture(20, 20, kRed));
    back->setPosition(200, 100);
    scene->addChild(back);
    RefPtr<Sprite> under = Sprite::createWithTexture(solidTexture(20, 20, kGreen));
    under->setPosition(200, 100);
    under->setGlobalZOrder(-1);  // added later, drawn first
    scene->addChild(under, 10);

    // Local z-order alone: later arrival and higher z draw on top.
    RefPtr<Sprite> a = Sprite::createWithTexture(solidTexture(20, 20, kGreen));
    a->setPosition(300, 100);
    // Local z-order outranks arrival: this sprite has 1 and stays above the later one with 0.
    scene->addChild(a, 1);
    RefPtr<Sprite> b = Sprite::createWithTexture(solidTexture(20, 20, kBlue));
    b->setPosition(300, 100);
    scene->addChild(b, 0);

    render();
    EXPECT_TRUE(pixelNear(100.5f, 100.5f, kRed));
    EXPECT_TRUE(pixelNear(200.5f, 100.5f, kRed));
    EXPECT_TRUE(pixelNear(300.5f, 100.5f, kGreen));
}

TEST_F(SpriteRender, InvisibleNodesHideTheirSubtree) {
    RefPtr<Node> group = Node::create();
    RefPtr<Sprite> s = Sprite::createWithTexture(solidTexture(20, 20, kWhite));
    s->setPosition(100, 100);
    group->addChild(s);
    scene->addChild(group);
    // Only the group's flag changes; the sprite's own is never touched, so showing the group again
    // is enough to bring the sprite back.
    group->setVisible(false);
    render();
    EXPECT_TRUE(pixelNear(100.5f, 100.5f, kBlack));
    group->setVisible(true);
    render();
    EXPECT_TRUE(pixelNear(100.5f, 100.5f, kWhite));
}

// Adds a folder of real PNG files to the scene fixture, so that pictures can be loaded by bare
// name through the search path.
class SpriteFiles : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        FileUtils::getInstance()->addSearchPath(dir.path());
        // A failed assertion here ends the set-up and gtest skips the test body, so no test runs
        // without its pictures. Both colours are opaque, so premultiplied and straight alpha are
        // the same.
        ASSERT_TRUE(codec::savePng(solidTexture(30, 10, kRed)->getImage(), dir / "wide.png"));
        ASSERT_TRUE(codec::savePng(solidTexture(8, 16, kBlue)->getImage(), dir / "tall.png"));
    }
    testsupport::TempDir dir;
};

TEST_F(SpriteFiles, MissingPictureYieldsNoSpriteAndALogLineNamingIt) {
    // The cache says why, the sprite what it did about it.
    testsupport::expectErrorLine("TextureCache: cannot load picture 'nowhere/missing-picture.png'", 1);
    testsupport::expectErrorLine("Sprite: no sprite: cannot load picture \"nowhere/missing-picture.png\"", 1);
    // The two lines above both come from the one failed create(); this one belongs to the lookup
    // by frame name, which involves no picture file.
    testsupport::expectErrorLine("Sprite: no sprite: no sprite frame named \"no-such-frame\"", 1);
    RefPtr<Sprite> s = Sprite::create("nowhere/missing-picture.png");
    EXPECT_FALSE(s);
    EXPECT_FALSE(Sprite::createWithSpriteFrameName("no-such-frame"));
}

TEST_F(SpriteFiles, ChangingThePictureChangesContentSize) {
    RefPtr<Sprite> s = Sprite::create("wide.png");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getContentSize(), Size(30, 10));
    s->setPosition(100, 100);
    scene->addChild(s);
    ASSERT_TRUE(s->setTexture("tall.png"));
    EXPECT_EQ(s->getContentSize(), Size(8, 16));
    render();
    EXPECT_TRUE(pixelNear(100.5f, 107.5f, kBlue));
    // The old picture covered x 85 to 115, the new one covers 96 to 104, so 110.5 lies inside the
    // first and outside the second.
    EXPECT_TRUE(pixelNear(110.5f, 100.5f, kBlack)) << "nothing of the old, wider picture";

    testsupport::expectErrorLine("TextureCache: cannot load picture 'missing.png'", 1);
    testsupport::expectErrorLine("Sprite: picture kept: cannot load picture \"missing.png\"", 1);
    EXPECT_FALSE(s->setTexture("missing.png"));
    EXPECT_EQ(s->getContentSize(), Size(8, 16)) << "a failed change keeps the picture";
}

TEST_F(SpriteFiles, SpriteFrameShowsItsRectangle) {
    RefPtr<Texture2D> sheet = quadrantTexture(40, 40);
    // The rectangle is in picture pixels with rows running down: x 20 and y 0 start at the middle
    // of the top edge.
    RefPtr<SpriteFrame> frame = SpriteFrame::create(sheet, IntRect{20, 0, 20, 20});  // the green quadrant
    SpriteFrameCache::getInstance()->addSpriteFrame(frame, "green-corner");
    RefPtr<Sprite> s = Sprite::createWithSpriteFrameName("green-corner");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getContentSize(), Size(20, 20));
    s->setPosition(100, 100);
    scene->addChild(s);
    // The copy is made straight from the frame object, without the cache name, and has to show the
    // same rectangle.
    RefPtr<Sprite> copy = Sprite::createWithSpriteFrame(s->getSpriteFrame().get());
    ASSERT_TRUE(copy);
    copy->setPosition(200, 100);
    scene->addChild(copy);
    render();
    // Opposite corners of the box at 90 to 110 are both green, so no neighbouring quadrant of the
    // sheet has slipped in.
    EXPECT_TRUE(pixelNear(91.5f, 91.5f, kGreen));
    EXPECT_TRUE(pixelNear(108.5f, 108.5f, kGreen));
    EXPECT_TRUE(pixelNear(191.5f, 91.5f, kGreen));
    EXPECT_TRUE(pixelNear(111.5f, 100.5f, kBlack));
}

TEST_F(SpriteRender, EmptySpriteDrawsNothing) {
    // Without a picture name, create() gives a real sprite of size zero, unlike a failed load,
    // which gives none.
    RefPtr<Sprite> s = Sprite::create();
    ASSERT_TRUE(s);
    s->setPosition(100, 100);
    scene->addChild(s);
    render();
    EXPECT_TRUE(pixelNear(100.5f, 100.5f, kBlack));
    EXPECT_EQ(s->getContentSize(), Size(0, 0));
}

}  // namespace
