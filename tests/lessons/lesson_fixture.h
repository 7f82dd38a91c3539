#pragma once
// Fixture of the tracing and hub tests: a fresh engine and scene per test, the
// game's own assets on the search path (buttons, window, pen, scene files),
// and in front of them a made-up lesson "iearnDrawing/9/1" in a scratch
// folder: step pictures of white bars on a transparent ground, thumbnails and
// a data.plist whose trace points the test chooses. Touches go through the
// event dispatcher, time through Director ticks of 1/60 s.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio_engine.h"
#include "engine/base/value.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/touch.h"
#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "engine/io/plist.h"
#include "engine/io/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/ui/button.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

namespace lessontest {

using eng::Value;
using eng::ValueMap;
using eng::ValueVector;
using eng::Vec2;

constexpr float kFrame = 1.0f / 60.0f;
constexpr const char* kLesson = "iearnDrawing/9/1";
// Every step picture is 200 x 100 and sits centred at (568, 260): x 468..668, y 210..310.
constexpr int kPictureW = 200, kPictureH = 100;
const eng::Color4B kGuideBlue{112, 220, 255, 255};

// A white bar on a transparent ground, given in picture pixels (x right, y down).
struct Bar {
    int x, y, w, h;
};

// The picture's pixel (x right, y down) as a design point, for a picture centred at (568, 260).
inline Vec2 onPicture(float px, float py) {
    return {568 - kPictureW / 2.0f + px, 260 + kPictureH / 2.0f - py};
}

struct StepSpec {
    std::vector<Bar> bars;
    std::vector<Vec2> tracePoints;
    bool thumbnail = true;
    // When > 0 the demonstration draws one straight line across the picture,
    // taking this long; otherwise the step has no strokes.
    float demoSeconds = 0;
    bool inData = true;  // false: the data file ends before this step
};

class LessonTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        eng::FileUtils::getInstance()->addSearchPath(tmp.path());
        eng::FileUtils::getInstance()->addSearchPath(std::string(DS_SOURCE_DIR) + "/res");
        runScene();
    }

    static eng::Image barPicture(const std::vector<Bar>& bars) {
        eng::Image img(kPictureW, kPictureH);
        for (const Bar& b : bars)
            for (int y = b.y; y < b.y + b.h; ++y)
                for (int x = b.x; x < b.x + b.w; ++x) {
                    uint8_t* p = img.row(y) + x * 4;
                    p[0] = p[1] = p[2] = p[3] = 255;
                }
        return img;
    }

    void savePicture(const std::string& name, const eng::Image& img) {
        std::string full = tmp / name;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        ASSERT_TRUE(eng::codec::savePng(img, full)) << full;
    }

    void writeLesson(const std::vector<StepSpec>& steps) {
        ValueMap root;
        for (size_t i = 0; i < steps.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            const StepSpec& s = steps[i];
            savePicture(std::string(kLesson) + "/" + n + ".png", barPicture(s.bars));
            if (s.thumbnail) savePicture("iearnDrawing/drawing/9/1/" + n + ".png", barPicture({{0, 0, 50, 25}}));
            if (!s.inData) continue;
            ValueVector pts;
            for (Vec2 p : s.tracePoints) {
                pts.push_back(Value(double(p.x)));
                pts.push_back(Value(double(p.y)));
            }
            ValueMap step{{"collisionValueVector", Value(pts)}};
            if (s.demoSeconds > 0) step["data1"] = Value(lineStroke(s.demoSeconds));
            root[n] = Value(step);
        }
        tmp.write(std::string(kLesson) + "/data.plist", eng::plist::write(Value(root)));
    }

    // A polyline from the picture's left edge to its right edge, at its middle height.
    static ValueMap lineStroke(float seconds) {
        Vec2 a = onPicture(0, 50), b = onPicture(kPictureW, 50);
        ValueVector pts{Value(double(a.x)), Value(double(a.y)), Value(double(b.x)), Value(double(b.y))};
        return ValueMap{
            {"size", Value(6.0)},           {"time", Value(double(seconds / 0.6f))},
            {"endTime", Value(0.0)},        {"type", Value(2)},
            {"startPointX", Value(double(a.x))}, {"startPointY", Value(double(a.y))},
            {"endPointX", Value(0.0)},      {"endPointY", Value(0.0)},
            {"centerPointX", Value(0.0)},   {"centerPointY", Value(0.0)},
            {"angle", Value(0.0)},          {"pointVector", Value(pts)},
        };
    }

    void touch(eng::TouchPhase phase, Vec2 at) {
        eng::Director::getInstance()->getEventDispatcher()->dispatchTouch(phase, at, 0);
    }
    void tap(Vec2 at) {
        touch(eng::TouchPhase::Began, at);
        touch(eng::TouchPhase::Ended, at);
    }
    // Down on the first point, a move to each of the others, up on the last.
    void drag(const std::vector<Vec2>& path) {
        if (path.empty()) return;
        touch(eng::TouchPhase::Began, path.front());
        for (size_t i = 1; i < path.size(); ++i) touch(eng::TouchPhase::Moved, path[i]);
        touch(eng::TouchPhase::Ended, path.back());
    }
    // Taps the centre of a node (its box in design space).
    void tapNode(const eng::Node* node) {
        ASSERT_TRUE(node);
        const eng::Size& s = node->getContentSize();
        const eng::Rect box = node->getNodeToWorldTransform().applyRect(eng::Rect(0, 0, s.width, s.height));
        tap({box.getMidX(), box.getMidY()});
    }

    void tick() { eng::Director::getInstance()->tick(kFrame); }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tick();
    }
    // Ticks until done() holds; false when it never does within `limit` frames.
    bool tickUntil(const std::function<bool()>& done, int limit = 3000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            tick();
        }
        return done();
    }

    // The frame's pixel at a design point (y up).
    static eng::Color4B pixel(Vec2 at) {
        const eng::Image& f = eng::Director::getInstance()->getFrame();
        return f.at(int(at.x), f.height - 1 - int(at.y));
    }

    testsupport::TempDir tmp;
    testsupport::LogCapture logs;
};

inline bool sameColour(eng::Color4B a, eng::Color4B b, int tolerance = 2) {
    auto near = [&](int x, int y) { return x - y <= tolerance && y - x <= tolerance; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a);
}

inline std::string describe(eng::Color4B c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

}  // namespace lessontest
