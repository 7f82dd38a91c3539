#pragma once
// A lesson's stroke data ("data.plist" in the lesson's folder), loaded once and
// then handed out piece by piece: strokes to the demonstration, per-step trace
// points to the tracing layer. Each layer owns its own loader.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/base/math.h"

// Stroke type codes as the data file stores them.
enum class StrokeType : int32_t {
    Ellipse = 1,         // one full ellipse per point (semi-axes); centre = start point
    Polyline = 2,        // pen starts at the start point; one segment per point after the first
    Curve = 3,           // one curve through all points
    PartialEllipse = 4,  // like Ellipse, each cut off after endTime x 0.6 s
    EndOfStep = 10,      // never in the file: handed out after each step's strokes
};

// One stroke. A default MyData is the end-of-step marker (type 10, no points).
struct MyData {
    std::vector<eng::Vec2> pointVector;
    float size = 0;                       // brush radius, canvas units
    eng::Color4F color{0, 1, 0, 1};       // not in the file: always opaque green
    float time = 0;                       // seconds per drawing item, before the 0.6 factor
    float endTime = 0;                    // PartialEllipse cut-off, seconds, before the 0.6 factor
    float angle = 0;                      // start on the ellipse, in turns
    int32_t type = int32_t(StrokeType::EndOfStep);
    eng::Vec2 startPoint;
    eng::Vec2 centerPoint;
    eng::Vec2 endPoint;
};

class DataManager {
public:
    // Loads lessonPath + "/data.plist" at once. A broken file keeps the steps
    // before the first broken one and logs one line; a stroke of a type other
    // than 1..4 is left out alone, with a line (see data_manager.cpp).
    explicit DataManager(const std::string& lessonPath);

    // The next stroke of the current step, or the end-of-step marker (which
    // also moves on to the next step). After the last step: markers forever.
    MyData getData();
    // The next step's trace points; empty once every loaded step is handed out.
    std::vector<eng::Vec2> getCollisionPointVector();

    std::string path;
    std::deque<std::deque<MyData>> steps;  // front: the current step
    // Steps loaded: the file's step count when it is sound. Never changes after loading.
    int32_t stepCount = 0;
    std::deque<std::vector<eng::Vec2>> collisionSteps;  // front: the next step's points
};
