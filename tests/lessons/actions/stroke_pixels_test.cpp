// A pen moved by each stroke action, rendered through the director: the frame
// shows an anti-aliased, round-capped line exactly along the pen's path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "engine/io/image_codec.h"
#include "engine/render/texture.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "lessons/actions/move_curve.h"
#include "lessons/actions/move_oval.h"
#include "lessons/actions/move_straight_line.h"
#include "tests/engine/actions/action_fixture.h"

using eng::Color4B;
using eng::DrawNode;
using eng::RefPtr;
using eng::Vec2;

namespace {

constexpr float kRadius = 8;
constexpr float kSlack = 0.01f;

float distanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 ab = b - a;
    float l2 = ab.lengthSquared();
    float t = l2 > 0 ? std::clamp((p - a).dot(ab) / l2, 0.0f, 1.0f) : 0.0f;
    return p.distance(a + ab * t);
}

// Distance from p to the polyline through the pen's positions: within the
// radius of it is what a round-capped line along the path covers (a square
// cap or a line off the path puts colour where this says there is none).
float distanceToPath(Vec2 p, const std::vector<Vec2>& path) {
    float d = p.distance(path[0]);
    for (size_t i = 1; i < path.size(); ++i) d = std::min(d, distanceToSegment(p, path[i - 1], path[i]));
    return d;
}

RefPtr<eng::Sprite> makePen() {
    eng::Image img(6, 6);
    for (size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = 255;  // opaque red
        img.pixels[i + 3] = 255;
    }
    auto pen = eng::Sprite::createWithTexture(eng::makeRef<eng::Texture2D>(std::move(img), "pen"));
    pen->setAnchorPoint({0.07f, 0.03f});
    pen->setGlobalZOrder(100);
    return pen;
}

struct PixelCase {
    const char* name;
    Vec2 penStart;
    std::function<RefPtr<eng::FiniteTimeAction>(DrawNode*)> make;
};

using StrokePixels = eng::test::RunningScene;

TEST_F(StrokePixels, LineLiesExactlyOnThePath) {
    const eng::Color4F green{0, 1, 0, 1};
    const PixelCase cases[] = {
        {"MoveStraightLine", {200, 200},
         [&](DrawNode* d) {
             auto a = MoveStraightLine::create(0.5f, {700, 420}, d);
             a->setS_Size(kRadius);
             a->setC_color4f(green);
             return RefPtr<eng::FiniteTimeAction>(a);
         }},
        {"MoveOval", {0, 0},
         [&](DrawNode* d) {
             auto a = MoveOval::create(1, {{568, 320}, 220, 140, true});
             a->angleConversion(0.1f);
             a->setDraw(d);
             a->setS_Size(kRadius);
             a->setC_color4f(green);
             return RefPtr<eng::FiniteTimeAction>(a);
         }},
        {"MoveCurve", {0, 0},
         [&](DrawNode* d) {
             auto a = MoveCurve::create(1, {{100, 100}, {300, 520}, {620, 140}, {1000, 450}}, 0);
             a->setDraw(d);
             a->setS_Size(kRadius);
             a->setC_color4f(green);
             return RefPtr<eng::FiniteTimeAction>(a);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        auto draw = DrawNode::create();
        scene->addChild(draw);
        auto pen = makePen();
        ASSERT_TRUE(pen);
        scene->addChild(pen);
        pen->setPosition(c.penStart);
        pen->runAction(c.make(draw.get()));
        std::vector<Vec2> path;
        for (int i = 0; i < 70; ++i) {
            tick();
            if (pen->getNumberOfRunningActions() > 0 || path.empty() || path.back() != pen->getPosition())
                path.push_back(pen->getPosition());
        }
        ASSERT_GE(path.size(), 30u);

        const eng::Image& frameImg = eng::Director::getInstance()->getFrame();
        const int W = frameImg.width, H = frameImg.height;
        ASSERT_EQ(W, 1136);
        ASSERT_EQ(H, 640);
        // The pen is drawn over the line's end.
        Vec2 tip = pen->getPosition();
        Color4B under = frameImg.at(int(tip.x) + 2, H - 1 - (int(tip.y) + 2));
        EXPECT_EQ(under.r, 255) << "pen at its final position";

        pen->setVisible(false);
        eng::Director::getInstance()->drawScene();
        int inside = 0, outside = 0, edge = 0, wrong = 0;
        std::string firstWrong;
        for (int py = 0; py < H; ++py) {
            for (int px = 0; px < W; ++px) {
                Vec2 centre(px + 0.5f, H - py - 0.5f);
                float d = distanceToPath(centre, path);
                Color4B p = frameImg.at(px, py);
                // A pixel's coverage is the capsule's over a one-pixel edge
                // band centred on the radius: full within R - 1/2, none
                // beyond R + 1/2 (kSlack only absorbs float error in d).
                bool ok = true;
                if (d <= kRadius - 0.5f - kSlack) {
                    ok = p.g == 255 && p.r == 0 && p.b == 0;
                    ++inside;
                } else if (d >= kRadius + 0.5f + kSlack) {
                    ok = p.g == 0 && p.r == 0 && p.b == 0;
                    ++outside;
                } else if (p.g > 0 && p.g < 255) {
                    ++edge;
                }
                if (!ok && wrong++ == 0)
                    firstWrong = "pixel " + std::to_string(px) + "," + std::to_string(py) + " at distance " +
                                 std::to_string(d) + " has g=" + std::to_string(p.g);
            }
        }
        EXPECT_EQ(wrong, 0) << firstWrong;
        if (wrong > 0 || std::getenv("DS_KEEP_FRAMES")) {
            std::string file = std::string(DS_BINARY_DIR) + "/stroke_pixels_" + c.name + ".png";
            eng::codec::savePng(frameImg, file);
            std::printf("frame written to %s\n", file.c_str());
        }
        EXPECT_GT(inside, 1000);
        EXPECT_GT(outside, 100000);
        // A soft rim all along both sides: anti-aliased, not a hard-edged line.
        float length = 0;
        for (size_t i = 1; i < path.size(); ++i) length += path[i].distance(path[i - 1]);
        EXPECT_GT(edge, int(length));
    }
}

}  // namespace
