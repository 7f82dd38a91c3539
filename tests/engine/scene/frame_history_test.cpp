// The director keeps its frame and draws again only the rectangles where
// something changed. Every kind of change must show exactly as a frame drawn
// whole shows it, over a covering background and over the clear; and a frame
// where nothing changed draws nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/scene/clipping_node.h"
#include "engine/scene/director.h"
#include "engine/scene/draw_context.h"
#include "engine/scene/draw_node.h"
#include "engine/scene/sprite.h"
#include "scene_fixture.h"
#include "tests/support/log_capture.h"

using namespace eng;
using namespace scenetest;

namespace {

// Changes a scene step by step and compares, byte for byte, the frame that the director keeps and
// repaints in parts with the same tree rendered whole into a fresh image. build() fills the scene,
// a Change edits it through the fixture's public members, drawScene() brings the kept frame up to
// date and drawnWhole() gives the reference. The changes build on one another within a round, so
// their order matters. A second test adds a node that hides a change from the director and expects
// the frame check to report it.
class FrameHistoryTest : public SceneTest {
public:
    // Expects an empty scene. The background covers the frame exactly and lies behind the rest at
    // z -5; without it, repainted rectangles have to start from the black clear.
    void build(bool background) {
        if (background) {
            Image ground = solidTexture(1136, 640, {30, 60, 90, 255})->getImage();
            ground.opaque = true;
            RefPtr<Sprite> bg = Sprite::createWithTexture(makeRef<Texture2D>(std::move(ground)));
            bg->setPosition(568, 320);
            scene->addChild(bg, -5);
        }
        a = Sprite::createWithTexture(quadrantTexture(60, 40));
        // The fractional position puts the edges between pixels. The sprite spans x 270.5 to 330.5
        // and the half transparent b spans 295 to 345, so they overlap and repainting one has to
        // blend both again in the right order.
        a->setPosition(300.5f, 200.25f);
        scene->addChild(a);
        b = Sprite::createWithTexture(solidTexture(50, 50, {0, 100, 0, 128}));
        b->setPosition(320, 215);
        scene->addChild(b);
        other = quadrantTexture(30, 70);
        // A clipping node keeping its picture: a round stencil, strokes inside.
        stencil = DrawNode::create();
        stencil->drawDot({700, 300}, 60, Color4F::white());
        clip = ClippingNode::create(stencil);
        stroke = DrawNode::create();
        // Both ends lie outside the stencil's circle of radius 60: (650, 260) is about 64 from its
        // centre and (760, 330) about 67. The stencil therefore really cuts the stroke.
        stroke->drawSegment({650, 260}, {760, 330}, 12, Color4F(0.8f, 0.2f, 0.1f, 1));
        clip->addChild(stroke);
        scene->addChild(clip);
    }
    // The same tree drawn whole into a fresh picture.
    Image drawnWhole() {
        Image img(1136, 640);
        const Color4B black{0, 0, 0, 255};
        // Black is passed as the starting colour, so the reference is also complete in the round
        // without a background.
        renderTree(scene.get(), img, Affine::identity(), &black);
        return img;
    }
    using SceneTest::scene;
    RefPtr<Sprite> a, b;
    RefPtr<Texture2D> other;
    RefPtr<DrawNode> stencil, stroke;
    RefPtr<ClippingNode> clip;
};

// One step of the table. The function gets the fixture by reference and so works on the nodes of
// the current build.
struct Change {
    const char* what;
    std::function<void(FrameHistoryTest&)> apply;
    bool inParts;  // the same entries in the same order: drawn in parts, not whole
};

TEST_F(FrameHistoryTest, EveryChangeShowsAsAFrameDrawnWhole) {
    // Nothing is rebuilt between rows: "back on the frame" needs the row before it to have moved b
    // to x 2000, and "shown" needs "hidden". A sprite added to the scene changes the list of
    // entries and forces a whole redraw, while a stroke added inside the clipping node is expected
    // to be repainted in parts.
    const Change changes[] = {
        {"moved by a fraction", [](FrameHistoryTest& t) { t.a->setPosition(300.8f, 200.1f); }, true},
        {"moved by whole pixels", [](FrameHistoryTest& t) { t.b->setPosition(327, 212); }, true},
        {"tinted", [](FrameHistoryTest& t) { t.a->setColor({255, 128, 0}); }, true},
        {"more transparent", [](FrameHistoryTest& t) { t.b->setOpacity(90); }, true},
        {"turned", [](FrameHistoryTest& t) { t.a->setRotation(17); }, true},
        {"scaled", [](FrameHistoryTest& t) { t.b->setScale(1.4f); }, true},
        {"mirrored", [](FrameHistoryTest& t) { t.a->setFlippedX(true); }, true},
        {"another part of its picture", [](FrameHistoryTest& t) { t.a->setTextureRect(Rect(10, 5, 30, 30)); }, true},
        {"another picture", [](FrameHistoryTest& t) { t.a->setTexture(t.other); }, true},
        {"moved far away", [](FrameHistoryTest& t) { t.b->setPosition(1000, 500); }, true},
        {"moved off the frame", [](FrameHistoryTest& t) { t.b->setPosition(2000, 500); }, true},
        {"back on the frame", [](FrameHistoryTest& t) { t.b->setPosition(310, 205); }, true},
        {"a stroke added in the clipping node",
         [](FrameHistoryTest& t) {
             RefPtr<DrawNode> d = DrawNode::create();
             d->drawSegment({640, 340}, {740, 250}, 9, Color4F(0.1f, 0.3f, 0.9f, 0.7f));
             t.clip->addChild(d);
         },
         true},
        {"the stroke drawn on", [](FrameHistoryTest& t) { t.stroke->drawSegment({760, 330}, {700, 360}, 12, Color4F(0.8f, 0.2f, 0.1f, 1)); }, true},
        {"the stencil grown", [](FrameHistoryTest& t) { t.stencil->drawDot({760, 300}, 40, Color4F::white()); }, true},
        {"the clipping node moved", [](FrameHistoryTest& t) { t.clip->setPosition(-30, 12); }, true},
        {"put in front", [](FrameHistoryTest& t) { t.a->setLocalZOrder(3); }, false},
        {"hidden", [](FrameHistoryTest& t) { t.b->setVisible(false); }, false},
        {"shown", [](FrameHistoryTest& t) { t.b->setVisible(true); }, false},
        {"a sprite added",
         [](FrameHistoryTest& t) {
             RefPtr<Sprite> s = Sprite::createWithTexture(solidTexture(20, 20, {200, 0, 200, 200}));
             s->setPosition(500, 100);
             t.scene->addChild(s);
         },
         false},
        {"a sprite removed", [](FrameHistoryTest& t) { t.scene->removeChild(t.b.get()); }, false},
    };
    for (bool background : {true, false}) {
        SCOPED_TRACE(background ? "over a background" : "over the clear");
        // The second round starts from new nodes, so none of the changes made in the first carries
        // over.
        scene->removeAllChildren();
        build(background);
        Director* d = Director::getInstance();
        // The first draw sets up the frame for this tree; the second finds it unchanged and must
        // leave it alone.
        d->drawScene();
        d->drawScene();
        ASSERT_FALSE(d->getFrameHistory().lastDrewWhole()) << "a frame like the last one is kept";
        EXPECT_TRUE(d->getFrameHistory().lastDamage().empty()) << "nothing changed, nothing drawn";
        for (const Change& c : changes) {
            SCOPED_TRACE(c.what);
            // A real copy, because getFrame() returns a reference and the next draw changes the
            // image behind it.
            const Image before = d->getFrame();
            c.apply(*this);
            d->drawScene();
            const Image& kept = d->getFrame();
            // Guards the table itself: a change that alters no pixel would match the reference
            // even if the director had missed it.
            ASSERT_NE(std::memcmp(before.pixels.data(), kept.pixels.data(), before.pixels.size()), 0)
                << "the change shows";
            // Without this, a director that always redrew everything would pass the pixel
            // comparison.
            EXPECT_EQ(d->getFrameHistory().lastDrewWhole(), !c.inParts);
            const Image whole = drawnWhole();
            ASSERT_EQ(std::memcmp(whole.pixels.data(), kept.pixels.data(), whole.pixels.size()), 0)
                << "the kept frame differs from the frame drawn whole";
        }
    }
}

// A node that draws a sprite of its own but leaves its tint out of what it
// says it paints: the fault the frame check is there to find.
class Forgetful : public Node {
public:
    RefPtr<Sprite> part = Sprite::createWithTexture(solidTexture(40, 40, {255, 255, 255, 255}));
    // The sprite is a member and not a child, so its transform is chained with the node's here;
    // the damage below uses the same chain and so covers the right rectangle.
    void draw(DrawContext& ctx, const Affine& nodeToWorld) override {
        part->draw(ctx, part->getNodeToParentTransform().then(nodeToWorld));
    }
    bool getDrawDamage(const DrawContext& ctx, const Affine& nodeToWorld, DrawDamage& out) override {
        if (!part->getDrawDamage(ctx, part->getNodeToParentTransform().then(nodeToWorld), out)) return false;
        // Overwrites the signature that the sprite filled in. With a constant, a frame with
        // another tint looks the same as the last one and the rectangle is not repainted.
        out.signature = 1;
        return true;
    }
};

TEST_F(FrameHistoryTest, TheFrameCheckNamesTheNodeWhoseChangeNeverShows) {
    testsupport::LogCapture log;
    build(true);
    RefPtr<Forgetful> f = makeRef<Forgetful>();
    f->setPosition(100, 500);
    scene->addChild(f);
    Director* d = Director::getInstance();
    // Switched on before the first draw. That one is drawn whole and not counted, which leaves the
    // next two as the 2 checks expected below.
    d->setFrameCheck(true);
    d->drawScene();
    d->drawScene();
    a->setPosition(310, 190);  // said: redrawn where it was and is
    d->drawScene();
    EXPECT_EQ(d->getFrameChecks(), 2u) << "the frames drawn in parts";
    EXPECT_EQ(d->getFrameCheckFailures(), 0u);
    EXPECT_TRUE(log.errors().empty()) << log.dump();

    // White turns red, which alters each of the 40 * 40 = 1600 pixels, while the box and the
    // signature stay as they were. The kept frame goes on showing white, and that is the
    // difference to be found.
    f->part->setColor({255, 0, 0});
    d->drawScene();
    EXPECT_EQ(d->getFrameCheckFailures(), 1u);
    ASSERT_EQ(log.errors().size(), 1u) << log.dump();
    // The sprite's box: 40 x 40 about (100, 500), so rows from 640 - 520 = 120 down.
    EXPECT_EQ(log.count({"frame check: frame", "at pixel (80, 120)", "(1600 pixels differ)", "in no repainted rectangle", "Forgetful #"}), 1u)
        << log.dump();
    EXPECT_EQ(log.count({"damage reaching it: Sprite #"}), 1u) << "the background under it too: " << log.dump();
}

}  // namespace
