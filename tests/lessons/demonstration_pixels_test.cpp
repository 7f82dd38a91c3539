// What the child sees: on the picture's lines the frame is black where the
// pen has passed and light blue where it has not yet; nothing black anywhere
// else. Frames of a real lesson are written to /tmp for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/io/image_codec.h"
#include "engine/render/texture.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "tests/lessons/demo_fixture.h"

using namespace demotest;
using eng::Color4B;

namespace {

constexpr float kPenRadius = 8;
constexpr float kSlack = 1.5f;  // anti-aliased edge of a segment or a line, in pixels

// The fixture picture, 400 x 240 and centred on (568, 260): a ring of radius
// 60 around (468, 260) and a line at y = 260 from x = 560 to 740, each 7 wide.
constexpr int kPicW = 400, kPicH = 240;
const Vec2 kPicTopLeft(568 - kPicW / 2, 260 + kPicH / 2);  // in design space
const Vec2 kRingCentre(468, 260);
constexpr float kRingRadius = 60;
const Vec2 kLineFrom(560, 260), kLineTo(740, 260);

float ink(Vec2 design) {
    auto band = [](float d) { return std::clamp(3.5f - d, 0.0f, 1.0f); };
    float ring = band(std::fabs(design.distance(kRingCentre) - kRingRadius));
    float line = 0;
    if (design.x >= kLineFrom.x && design.x <= kLineTo.x) line = band(std::fabs(design.y - kLineFrom.y));
    return std::max(ring, line);
}

eng::Image fixturePicture() {
    return linePicture(kPicW, kPicH, [](float px, float py) { return ink({kPicTopLeft.x + px, kPicTopLeft.y - py}); });
}

// Where the pen has been after frame f: the circle (0.6 s from its rightmost
// point, clockwise), then the line (0.6 s), as the stroke actions move it.
std::vector<std::vector<Vec2>> penPath(int f) {
    std::vector<Vec2> ring, line;
    for (int k = 1; k <= std::min(f, 37); ++k) {
        double a = -2 * std::numbers::pi * std::min((k - 1) / 36.0, 1.0);
        ring.push_back(kRingCentre + Vec2(float(kRingRadius * std::cos(a)), float(kRingRadius * std::sin(a))));
    }
    for (int k = 37; k <= std::min(f, 73); ++k)
        line.push_back(kLineFrom + (kLineTo - kLineFrom) * (float(k - 37) / 36.0f));
    return {ring, line};
}

float distanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 ab = b - a;
    float l2 = ab.lengthSquared();
    float t = l2 > 0 ? std::clamp((p - a).dot(ab) / l2, 0.0f, 1.0f) : 0.0f;
    return p.distance(a + ab * t);
}

float distanceToPath(Vec2 p, const std::vector<std::vector<Vec2>>& runs) {
    float d = 1e9f;
    for (const auto& run : runs) {
        if (run.empty()) continue;
        d = std::min(d, p.distance(run[0]));
        for (size_t i = 1; i < run.size(); ++i) d = std::min(d, distanceToSegment(p, run[i - 1], run[i]));
    }
    return d;
}

bool isBlack(Color4B c) { return c.r <= 8 && c.g <= 8 && c.b <= 8; }
bool isDark(Color4B c) { return c.r < 60 && c.g < 60 && c.b < 60; }
bool isGuideBlue(Color4B c) {
    auto d = [](int a, int b) { return std::abs(a - b); };
    return d(c.r, 112) <= 3 && d(c.g, 220) <= 3 && d(c.b, 255) <= 3;
}

std::string str(Color4B c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

}  // namespace

class DemonstrationPixels : public DemoTest {
protected:
    // A white ground, so that black lines and the frame's own clear colour differ.
    void addWhiteGround() {
        eng::Image white(1136, 640);
        std::fill(white.pixels.begin(), white.pixels.end(), uint8_t(255));
        white.opaque = true;
        auto ground = eng::Sprite::createWithTexture(eng::makeRef<eng::Texture2D>(std::move(white), "white"));
        ground->setPosition(568, 320);
        scene->addChild(ground, -1);
    }
    Color4B at(Vec2 design) const {
        const eng::Image& f = eng::Director::getInstance()->getFrame();
        return f.at(int(std::floor(design.x)), int(std::floor(float(f.height) - design.y)));
    }

    // Every pixel of the picture's area against the pen's path after this frame.
    void checkFrame(const char* when) {
        const auto path = penPath(frame);
        const eng::Image& f = eng::Director::getInstance()->getFrame();
        int revealed = 0, waiting = 0, faults = 0;
        for (int py = 0; py < f.height; ++py)
            for (int px = 0; px < f.width; ++px) {
                Vec2 q(float(px) + 0.5f, float(f.height - py) - 0.5f);
                Color4B c = f.at(px, py);
                float d = distanceToPath(q, path);
                bool onLine = ink(q) >= 0.999f;
                bool nearInk = ink(q) > 0 || ink(q + Vec2(1, 0)) > 0 || ink(q - Vec2(1, 0)) > 0 ||
                               ink(q + Vec2(0, 1)) > 0 || ink(q - Vec2(0, 1)) > 0;
                std::string fault;
                if (onLine && d <= kPenRadius - kSlack) {
                    ++revealed;
                    if (!isBlack(c)) fault = "should be black (passed) but is " + str(c);
                } else if (onLine && d >= kPenRadius + kSlack) {
                    ++waiting;
                    if (!isGuideBlue(c)) fault = "should be light blue (not yet passed) but is " + str(c);
                } else if (isDark(c) && (!nearInk || d > kPenRadius + kSlack)) {
                    fault = "is dark " + str(c) + " off the lines or away from the pen's path";
                }
                if (!fault.empty() && ++faults <= 5)
                    ADD_FAILURE() << when << ": pixel at design (" << q.x << ", " << q.y << ") " << fault;
            }
        EXPECT_EQ(faults, 0) << when;
        // Both kinds were really looked at (unless the stroke is complete).
        EXPECT_GT(revealed, 200) << when;
        if (!ended()) {
            EXPECT_GT(waiting, 200) << when;
        }
    }
};

TEST_F(DemonstrationPixels, BlackExactlyWhereThePenHasPassed) {
    Stroke ring{1, {{kRingRadius, kRingRadius}}, kRingCentre, 1, 0, 0, kPenRadius};
    Stroke line{2, {kLineFrom, kLineTo}, kLineFrom, 1, 0, 0, kPenRadius};
    writeLesson({{{ring, line}, fixturePicture()}});
    addWhiteGround();
    DemonstrationLayer* l = start();
    ASSERT_TRUE(l);
    l->pen->setVisible(false);  // only the pictures are looked at here

    ticks(19);  // half the circle: from its right, down, to its left
    EXPECT_TRUE(isBlack(at({468, 200.5f}))) << "bottom of the ring: " << str(at({468, 200.5f}));
    EXPECT_TRUE(isGuideBlue(at({468, 319.5f}))) << "top of the ring: " << str(at({468, 319.5f}));
    EXPECT_TRUE(isGuideBlue(at({650, 260.5f}))) << "the line: " << str(at({650, 260.5f}));
    checkFrame("half the circle");

    ticks(36);  // frame 55: half the line
    EXPECT_TRUE(isBlack(at({468, 319.5f})));
    EXPECT_TRUE(isBlack(at({600, 260.5f})));
    EXPECT_TRUE(isGuideBlue(at({700, 260.5f})));
    checkFrame("half the line");

    ticks(18);  // frame 73: the end
    ASSERT_TRUE(ended());
    checkFrame("the end");
    ticks(60);  // the waving pen reveals nothing more (and is hidden anyway)
    checkFrame("a second after the end");
}

// A lesson from res/, played to its middle and its end; the frames go to /tmp.
TEST_F(DemonstrationPixels, RealLessonFrames) {
    const std::string lesson = "iearnDrawing/1/1";
    const std::string res = std::string(DS_SOURCE_DIR) + "/res";
    if (!std::filesystem::exists(res + "/" + lesson + "/data.plist")) GTEST_SKIP() << "no " << lesson << " in res/";
    eng::FileUtils::getInstance()->setSearchPaths({res});
    addWhiteGround();
    lessonPath = lesson;

    // How long the whole demonstration takes, then once more to its middle.
    ASSERT_TRUE(start());
    const int total = tickUntil([&] { return ended(); }, 60 * 600);
    ASSERT_GT(total, 0) << "the demonstration never ended";
    const int steps = layer->dataManager->stepCount;
    EXPECT_EQ(layer->stepNumber, steps + 1);
    ticks(30);
    const std::string endPng = "/tmp/demonstration-1-1-end.png";
    ASSERT_TRUE(eng::codec::savePng(eng::Director::getInstance()->getFrame(), endPng));

    // At the end every line of the last step's picture is black.
    const eng::Image& f = eng::Director::getInstance()->getFrame();
    int guideLeft = 0;
    for (int py = 0; py < f.height; ++py)
        for (int px = 0; px < f.width; ++px)
            if (isGuideBlue(f.at(px, py))) ++guideLeft;
    EXPECT_LT(guideLeft, 50) << "light-blue guide left unrevealed at the end (see " << endPng << ")";

    layer->removeFromParent();
    layer.reset();
    frame = 0;
    ASSERT_TRUE(start());
    ticks(total / 2);
    const std::string midPng = "/tmp/demonstration-1-1-middle.png";
    ASSERT_TRUE(eng::codec::savePng(eng::Director::getInstance()->getFrame(), midPng));
    int guide = 0, black = 0;
    const eng::Image& m = eng::Director::getInstance()->getFrame();
    for (int py = 0; py < m.height; ++py)
        for (int px = 0; px < m.width; ++px) {
            Color4B c = m.at(px, py);
            if (isGuideBlue(c)) ++guide;
            if (isBlack(c)) ++black;
        }
    EXPECT_GT(guide, 500) << "half way there is guide still to draw (" << midPng << ")";
    EXPECT_GT(black, 500) << "half way there are drawn lines (" << midPng << ")";
    std::printf("%s: %d steps, %d frames (%.1f s); frames in %s and %s\n", lesson.c_str(), steps, total,
                total / 60.0, midPng.c_str(), endPng.c_str());
}
