// The opaque-pixel hit test reads the decoded picture; here it is held against
// the long way round: a temporary sprite of the same picture rendered off
// screen through the rasterizer into an image of the content size, and the
// pixel read back from that image. Both must agree for every picture kind,
// pose and point, edges and outside included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "engine/io/sprite_frame_cache.h"
#include "engine/io/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "shell/pixel_hit.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/rendered_pixel.h"

namespace {

using namespace eng;

// The test picture: 61 x 37 with transparent margins (5 left, 3 top, 7 right,
// 4 bottom) around a scatter of alphas, 0 about half the time, 1 now and then
// (the faintest texel still counts as opaque). No symmetry, so a picture read
// mirrored, turned or shifted by one pixel disagrees at many points.
constexpr int kW = 61, kH = 37;
constexpr int kLeft = 5, kTop = 3, kRight = 54, kBottom = 33;  // opaque part x 5..53, y 3..32
uint8_t alphaOf(int x, int y) {
    if (x < kLeft || x >= kRight || y < kTop || y >= kBottom) return 0;
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    static const uint8_t levels[8] = {0, 0, 0, 0, 1, 37, 128, 255};
    return levels[h & 7];
}

void put(Image& img, int x, int y, uint8_t a) {
    uint8_t* p = img.row(y) + size_t(x) * 4;
    p[0] = a;  // premultiplied: a red that never exceeds the alpha
    p[1] = p[2] = 0;
    p[3] = a;
}

Image plainPicture() {
    Image img(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) put(img, x, y, alphaOf(x, y));
    return img;
}

// A 100 x 80 sheet full of opaque filler (so a read outside a frame's area is
// caught), holding the trimmed picture twice: as is at (50, 5), and turned 90
// degrees clockwise at (10, 20), where it is 30 wide and 49 high.
Image sheetPicture() {
    Image img(100, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) put(img, x, y, 200);
    const int tw = kRight - kLeft, th = kBottom - kTop;  // 49 x 30
    for (int ty = 0; ty < th; ++ty)
        for (int tx = 0; tx < tw; ++tx) {
            uint8_t a = alphaOf(kLeft + tx, kTop + ty);
            put(img, 50 + tx, 5 + ty, a);
            put(img, 10 + (th - 1 - ty), 20 + tx, a);  // turned clockwise: top row becomes right column
        }
    return img;
}

std::string frameEntry(const std::string& name, int x, int y, int w, int h, bool rotated) {
    auto i = [](int v) { return "<integer>" + std::to_string(v) + "</integer>"; };
    return "<key>" + name + "</key><dict><key>x</key>" + i(x) + "<key>y</key>" + i(y) + "<key>width</key>" + i(w) +
           "<key>height</key>" + i(h) + "<key>rotated</key>" + (rotated ? "<true/>" : "<false/>") +
           "<key>offsetX</key>" + i(kLeft) + "<key>offsetY</key>" + i(kTop) + "<key>sourceWidth</key>" + i(kW) +
           "<key>sourceHeight</key>" + i(kH) + "</dict>";
}

bool fastAnswer(Sprite* sprite, Vec2 touchAt) {
    Touch touch;
    touch.location_ = touch.previous_ = touch.start_ = touchAt;
    return checkPixelTransparency(sprite, &touch);
}

enum class Picture { Plain, SheetTurnedAndTrimmed, SheetTrimmed, HitArea };
const char* nameOf(Picture p) {
    switch (p) {
        case Picture::Plain: return "plain picture";
        case Picture::SheetTurnedAndTrimmed: return "sheet frame, turned and trimmed";
        case Picture::SheetTrimmed: return "sheet frame, trimmed";
        case Picture::HitArea: return "untextured 110 x 150 hit area";
    }
    return "?";
}

struct Pose {
    const char* what;
    float scaleX = 1, scaleY = 1, rotation = 0;
    bool flipX = false, flipY = false;
    Vec2 anchor{0.5f, 0.5f};
    bool inWheel = false;  // inside a turned parent far below, as the category cards are
};

class PixelHit : public ::testing::Test {
protected:
    void SetUp() override {
        Director::reset();
        TextureCache::reset();
        SpriteFrameCache::reset();
        FileUtils::reset();
        FileUtils::getInstance()->addSearchPath(tmp.path());
        ASSERT_TRUE(codec::savePng(plainPicture(), tmp / "plain.png"));
        ASSERT_TRUE(codec::savePng(sheetPicture(), tmp / "sheet.png"));
        tmp.write("sheet.plist",
                  "<plist version=\"1.0\"><dict><key>frames</key><dict>" +
                      frameEntry("turned.png", 10, 20, 30, 49, true) + frameEntry("trimmed.png", 50, 5, 49, 30, false) +
                      "</dict><key>metadata</key><dict><key>texture</key><string>sheet.png</string></dict></dict></plist>");
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
        ASSERT_TRUE(log.errors().empty()) << log.dump();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
    }
    void TearDown() override {
        scene.reset();
        Director::reset();
        SpriteFrameCache::reset();
        TextureCache::reset();
        FileUtils::reset();
    }

    RefPtr<Sprite> make(Picture p) {
        RefPtr<Sprite> s;
        switch (p) {
            case Picture::Plain: s = Sprite::create("plain.png"); break;
            case Picture::SheetTurnedAndTrimmed: s = Sprite::createWithSpriteFrameName("turned.png"); break;
            case Picture::SheetTrimmed: s = Sprite::createWithSpriteFrameName("trimmed.png"); break;
            case Picture::HitArea:
                s = Sprite::create();
                s->setTextureRect(Rect(0, 0, 110, 150));
                s->setVisible(false);  // the tool windows' areas are never drawn
                break;
        }
        return s;
    }

    // Places the sprite in the running scene in the pose.
    void place(Sprite* s, const Pose& pose) {
        s->setScale(pose.scaleX, pose.scaleY);
        s->setRotation(pose.rotation);
        s->setFlippedX(pose.flipX);
        s->setFlippedY(pose.flipY);
        s->setAnchorPoint(pose.anchor);
        if (pose.inWheel) {
            RefPtr<Node> wheel = Node::create();
            wheel->setPosition(568, -600);
            wheel->setRotation(-34);
            scene->addChild(wheel);
            // Two steps round the rim, turned back upright by the wheel.
            float a = degreesToRadians(34);
            s->setPosition(950 * std::sin(a), 950 * std::cos(a));
            s->setRotation(34 + pose.rotation);
            wheel->addChild(RefPtr<Node>(s));
        } else {
            s->setPosition(300.25f, 200.5f);
            scene->addChild(RefPtr<Node>(s));
        }
    }

    testsupport::TempDir tmp;
    testsupport::LogCapture log;
    RefPtr<Scene> scene;
};

TEST_F(PixelHit, SheetFramesShowTheirWholePictureWhateverThePacking) {
    RefPtr<Sprite> plain = make(Picture::Plain);
    ASSERT_TRUE(plain);
    for (Picture p : {Picture::SheetTurnedAndTrimmed, Picture::SheetTrimmed}) {
        RefPtr<Sprite> framed = make(p);
        ASSERT_TRUE(framed) << nameOf(p);
        EXPECT_EQ(framed->getContentSize(), Size(kW, kH)) << nameOf(p) << ": the untrimmed size";
        int differing = 0;
        for (int y = -1; y <= kH; ++y)
            for (int x = -1; x <= kW; ++x) differing += framed->getPictureAlphaAt(x, y) != plain->getPictureAlphaAt(x, y);
        EXPECT_EQ(differing, 0) << nameOf(p);
    }
    EXPECT_EQ(plain->getPictureAlphaAt(kLeft, kTop), alphaOf(kLeft, kTop));
}

TEST_F(PixelHit, AgreesWithAnOffScreenRenderOnEveryPictureKindPoseAndPoint) {
    const Pose poses[] = {
        {"as is"},
        {"scaled 0.8", 0.8f, 0.8f},
        {"stretched 2.5 x 1.5", 2.5f, 1.5f},
        {"turned 17 degrees", 1, 1, 17},
        {"turned -90 degrees", 1, 1, -90},
        {"mirrored by scale x -1", -1, 1},
        {"mirrored by scale y -1 and turned 200", 1, -1, 200},
        {"flipped x", 1, 1, 0, true},
        {"flipped y, scaled 1.3", 1.3f, 1.3f, 0, false, true},
        {"anchored at its top-left corner", 1, 1, 0, false, false, {0, 1}},
        {"on a turned wheel at scale 0.8", 0.8f, 0.8f, 0, false, false, {0.5f, 0.5f}, true},
    };
    for (Picture picture : {Picture::Plain, Picture::SheetTurnedAndTrimmed, Picture::SheetTrimmed, Picture::HitArea}) {
        for (const Pose& pose : poses) {
            SCOPED_TRACE(std::string(nameOf(picture)) + ", " + pose.what);
            scene->removeAllChildren();
            RefPtr<Sprite> s = make(picture);
            ASSERT_TRUE(s);
            place(s.get(), pose);
            const Size cs = s->getContentSize();

            // A grid over the content and a margin around it (node space,
            // off the pixel lattice), and the edges and corners exactly.
            std::vector<Vec2> nodePoints;
            const float step = cs.width > 100 ? 1.9f : 0.73f;
            for (float y = -4.3f; y < cs.height + 4; y += step)
                for (float x = -4.3f; x < cs.width + 4; x += step) nodePoints.push_back({x, y});
            for (float fx : {0.0f, 0.5f, 1.0f})
                for (float fy : {0.0f, 0.5f, 1.0f}) nodePoints.push_back({fx * cs.width, fy * cs.height});
            for (float e : {-0.001f, 0.001f, -3.0f, 0.999f}) {
                nodePoints.push_back({e, cs.height / 2});               // left edge, and left of it (column 0)
                nodePoints.push_back({cs.width - e, cs.height / 2});    // right edge
                nodePoints.push_back({cs.width / 2, e});                // bottom edge
                nodePoints.push_back({cs.width / 2 + 7, cs.height - e});  // top edge, and above it (row 0)
            }

            // The render does not depend on the point: one per case.
            const testsupport::RenderedPicture rendered(s.get());
            int hits = 0, misses = 0, disagreements = 0;
            for (Vec2 n : nodePoints) {
                const Vec2 world = s->convertToWorldSpace(n);
                const bool want = rendered.answer(world), got = fastAnswer(s.get(), world);
                (want ? hits : misses)++;
                if (want != got && ++disagreements <= 5)
                    ADD_FAILURE() << "at node (" << n.x << ", " << n.y << "): rendered " << want << ", fast " << got;
            }
            EXPECT_EQ(disagreements, 0);
            EXPECT_GT(hits, 0) << "the table must reach opaque pixels";
            EXPECT_GT(misses, 0) << "and transparent or outside ones";
        }
    }
}

// A flipped sprite is drawn mirrored, so it is hit where it shows: the
// temporary sprite of a plain frame would show it unmirrored and answer for
// the other side.
TEST_F(PixelHit, AFlippedSpriteIsHitWhereItIsDrawn) {
    Image half(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) put(half, x, y, 255);  // left half opaque
    ASSERT_TRUE(codec::savePng(half, tmp / "half.png"));
    RefPtr<Sprite> s = Sprite::create("half.png");
    ASSERT_TRUE(s);
    s->setPosition(100, 100);  // x 90..110
    scene->addChild(s);
    EXPECT_TRUE(fastAnswer(s.get(), {95, 100}));
    EXPECT_FALSE(fastAnswer(s.get(), {105, 100}));
    s->setFlippedX(true);
    EXPECT_FALSE(fastAnswer(s.get(), {95, 100}));
    EXPECT_TRUE(fastAnswer(s.get(), {105, 100}));

    Director::getInstance()->drawScene();
    const Image& frame = Director::getInstance()->getFrame();
    EXPECT_EQ(frame.at(105, 640 - 100).r, 255) << "drawn on the right";
    EXPECT_EQ(frame.at(95, 640 - 100).r, 0);
}

TEST_F(PixelHit, NothingToTestIsAMiss) {
    Touch touch;
    touch.location_ = {10, 10};
    RefPtr<Sprite> s = make(Picture::Plain);
    EXPECT_FALSE(checkPixelTransparency(nullptr, &touch));
    EXPECT_FALSE(checkPixelTransparency(s.get(), nullptr));
    RefPtr<Sprite> empty = Sprite::create();
    empty->setPosition(10, 10);
    EXPECT_FALSE(checkPixelTransparency(empty.get(), &touch)) << "no picture, no rectangle";
}

}  // namespace
