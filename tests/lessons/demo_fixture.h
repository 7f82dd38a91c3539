#pragma once
// Fixture of the demonstration tests: a fresh engine and scene per test, and
// lessons written into a scratch folder on the search path (data.plist and
// step pictures of white lines on a transparent ground, plus a pen picture).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/value.h"
#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "engine/io/plist.h"
#include "engine/io/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "lessons/demonstration_layer.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/log_guard.h"

namespace demotest {

using eng::Value;
using eng::ValueMap;
using eng::ValueVector;
using eng::Vec2;

constexpr float kFrame = 1.0f / 60.0f;

struct Stroke {
    int type = 2;
    std::vector<Vec2> points;
    Vec2 start;
    float time = 1;
    float endTime = 0;
    float angle = 0;
    float size = 8;
};

// Coverage 0..1 of the picture pixel whose centre is (px + 0.5, py + 0.5), row 0 at the top.
using Shape = std::function<float(float px, float py)>;

// White where the shape covers, transparent elsewhere (premultiplied).
inline eng::Image linePicture(int w, int h, const Shape& shape) {
    eng::Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float c = shape ? shape(float(x) + 0.5f, float(y) + 0.5f) : 0.0f;
            uint8_t v = uint8_t(std::lround(std::fmin(std::fmax(c, 0.0f), 1.0f) * 255.0f));
            uint8_t* p = img.row(y) + x * 4;
            p[0] = p[1] = p[2] = p[3] = v;
        }
    return img;
}

struct Step {
    std::vector<Stroke> strokes;
    eng::Image picture = linePicture(40, 20, nullptr);
};

inline ValueMap strokeValue(const Stroke& s) {
    ValueVector pts;
    for (Vec2 p : s.points) {
        pts.emplace_back(double(p.x));
        pts.emplace_back(double(p.y));
    }
    ValueMap m;
    m["size"] = Value(double(s.size));
    m["time"] = Value(double(s.time));
    m["endTime"] = Value(double(s.endTime));
    m["type"] = Value(s.type);
    m["startPointX"] = Value(double(s.start.x));
    m["startPointY"] = Value(double(s.start.y));
    for (const char* unused : {"endPointX", "endPointY", "centerPointX", "centerPointY"}) m[unused] = Value(0.0);
    m["angle"] = Value(double(s.angle));
    m["pointVector"] = Value(std::move(pts));
    return m;
}

class DemoTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        eng::FileUtils::getInstance()->addSearchPath(tmp.path());
        // A plain red pen, so that nothing black or light blue comes from it.
        eng::Image penPic(20, 40);
        for (size_t i = 0; i < penPic.pixels.size(); i += 4) {
            penPic.pixels[i] = 255;
            penPic.pixels[i + 3] = 255;
        }
        savePicture("iearnDrawing/pen.png", penPic);
        runScene();
    }
    void TearDown() override {
        layer.reset();
        EngineTest::TearDown();
    }

    void savePicture(const std::string& name, const eng::Image& img) {
        std::string full = tmp / name;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        ASSERT_TRUE(eng::codec::savePng(img, full)) << full;
    }

    void writeLesson(const std::vector<Step>& steps, const std::string& path = "lessonFixture/1") {
        ValueMap root;
        for (size_t i = 0; i < steps.size(); ++i) {
            // Every step needs trace points; the demonstration does not look at them.
            ValueMap step{{"collisionValueVector", Value(ValueVector{Value(1.0), Value(2.0)})}};
            for (size_t j = 0; j < steps[i].strokes.size(); ++j)
                step["data" + std::to_string(j + 1)] = Value(strokeValue(steps[i].strokes[j]));
            root[std::to_string(i + 1)] = Value(step);
            savePicture(path + "/" + std::to_string(i + 1) + ".png", steps[i].picture);
        }
        tmp.write(path + "/data.plist", eng::plist::write(Value(root)));
        lessonPath = path;
    }

    // Builds the layer over the lesson written last and adds it to `parent`
    // (the scene when none is given).
    DemonstrationLayer* start(eng::Node* parent = nullptr) {
        layer = DemonstrationLayer::createScene(lessonPath);
        EXPECT_TRUE(layer);
        if (!layer) return nullptr;
        (parent ? parent : scene.get())->addChild(layer);
        return layer.get();
    }

    void tick() {
        ++frame;
        eng::Director::getInstance()->tick(kFrame);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tick();
    }
    // Ticks until `done` holds, at most `limit` frames; the frame it held on (0: never).
    int tickUntil(const std::function<bool()>& done, int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            tick();
            if (done()) return frame;
        }
        return 0;
    }
    bool ended() const { return layer && layer->stepNumber > layer->dataManager->stepCount; }

    testsupport::TempDir tmp;
    eng::RefPtr<DemonstrationLayer> layer;
    std::string lessonPath;
    int frame = 0;  // the number of the last frame run (frames count from 1)
};

}  // namespace demotest
