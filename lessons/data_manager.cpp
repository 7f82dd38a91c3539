#include "lessons/data_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <set>

#include "engine/base/log.h"
#include "engine/base/value.h"
#include "engine/io/file_utils.h"

// Broken files: steps are read in order, and the first step with any fault
// (a missing, extra or out-of-sequence key, a value that is not a number, an
// odd-length point array, no trace points in step 1) ends the load. The steps before it are
// kept whole, strokes and trace points alike, and stepCount is the number
// kept, so the demonstration and the tracing cover the same sound part of the
// lesson and finish normally. One error line names the file and the fault. A
// missing or unreadable file keeps nothing.
//
// A stroke whose type no one can draw (anything but 1..4; 10 would read as an
// end-of-step marker in the middle of a step) is itself sound data: it is
// passed over, and the rest of its step and of the lesson is kept, so the
// demonstration goes on with the next stroke. So is a stroke whose size or
// coordinates are beyond any sensible value (a radius above 1000, a point
// more than 10,000 units from the canvas's origin): drawing it could only
// cost time and memory. A time below 0 or above 600 s is taken as 0 (the item
// is drawn at once) instead of stalling the demonstration. A stroke without
// points to draw is kept (it draws nothing) and mentioned.
//
// Each kind of fault is one line for the whole file, naming its first place
// and how many more there are: a file of 5,000 broken strokes is one line, not
// 5,000.

namespace {

constexpr const char* kTag = "DataManager";

using eng::Value;
using eng::ValueMap;
using eng::Vec2;

const char* const kStrokeNumbers[] = {"size",         "time",         "endTime",      "startPointX",
                                      "startPointY",  "endPointX",    "endPointY",    "centerPointX",
                                      "centerPointY", "angle"};

bool readFloat(const ValueMap& m, const char* key, float& out, std::string& why) {
    auto it = m.find(key);
    if (it == m.end()) {
        why = std::string("no \"") + key + "\"";
        return false;
    }
    double d = 0;
    if (!it->second.asNumber(d) || !std::isfinite(float(d))) {
        why = std::string("\"") + key + "\" is not a number";
        return false;
    }
    out = float(d);
    return true;
}

// x0, y0, x1, y1, ... into points.
bool readPoints(const ValueMap& m, const char* key, std::vector<Vec2>& out, std::string& why) {
    auto it = m.find(key);
    if (it == m.end()) {
        why = std::string("no \"") + key + "\"";
        return false;
    }
    const eng::ValueVector* v = it->second.getVector();
    if (!v) {
        why = std::string("\"") + key + "\" is not an array";
        return false;
    }
    if (v->size() % 2 != 0) {
        why = std::string("\"") + key + "\" has an odd number of elements (" + std::to_string(v->size()) + ")";
        return false;
    }
    out.clear();
    for (size_t k = 0; k + 1 < v->size(); k += 2) {
        double x = 0, y = 0;
        if (!(*v)[k].asNumber(x) || !(*v)[k + 1].asNumber(y) || !std::isfinite(float(x)) ||
            !std::isfinite(float(y))) {
            why = std::string("\"") + key + "\" holds something that is not a number at point " + std::to_string(k / 2);
            return false;
        }
        out.push_back({float(x), float(y)});
    }
    return true;
}

// False with `why` when the stroke is broken. A stroke of a type that cannot
// be drawn is read whole and left for the caller to pass over.
bool readStroke(const ValueMap& m, MyData& d, std::string& why) {
    float f[10];
    for (int i = 0; i < 10; ++i)
        if (!readFloat(m, kStrokeNumbers[i], f[i], why)) return false;
    d.size = f[0];
    d.time = f[1];
    d.endTime = f[2];
    d.startPoint = {f[3], f[4]};
    d.endPoint = {f[5], f[6]};
    d.centerPoint = {f[7], f[8]};
    d.angle = f[9];

    auto it = m.find("type");
    int64_t type = 0;
    if (it == m.end()) {
        why = "no \"type\"";
        return false;
    }
    if (!it->second.asInt(type) || type < INT32_MIN || type > INT32_MAX) {
        why = "\"type\" is not an integer";
        return false;
    }
    d.type = int32_t(type);
    return readPoints(m, "pointVector", d.pointVector, why);
}

bool drawable(const MyData& d) {
    return d.type >= int32_t(StrokeType::Ellipse) && d.type <= int32_t(StrokeType::PartialEllipse);
}

constexpr float kMaxItemSeconds = 600;  // one drawing item; the lessons use up to 60
constexpr float kMaxRadius = 1000;      // the lessons use 7..24
constexpr float kFarOut = 10000;        // about nine canvas widths from the origin

bool nearTheCanvas(Vec2 p) { return std::fabs(p.x) <= kFarOut && std::fabs(p.y) <= kFarOut; }

std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

// What is wrong with a stroke that is kept or left out alone.
struct StrokeFault {
    const char* kind;   // the file's lines are grouped by it
    std::string text;   // where and what, for the first of its kind
    bool error = true;  // false: harmless, a debug line
};

// Checks a stroke of a drawable type: true when it is kept (perhaps mended).
// Every fault found goes to `faults`.
bool checkStroke(MyData& d, const std::string& key, std::vector<StrokeFault>& faults) {
    const std::string at = "\"" + key + "\": ";
    if (!(d.size >= 0 && d.size <= kMaxRadius)) {
        faults.push_back({"size", at + "\"size\" " + number(d.size) + " is not a sensible radius (0 to " +
                                      number(kMaxRadius) + "); passed over"});
        return false;
    }
    std::vector<Vec2> used = d.pointVector;
    if (d.type != int32_t(StrokeType::Curve)) used.push_back(d.startPoint);  // a curve ignores it
    for (Vec2 p : used)
        if (!nearTheCanvas(p)) {
            faults.push_back({"far", at + "the point (" + number(p.x) + ", " + number(p.y) +
                                         ") is far outside the screen; passed over"});
            return false;
        }
    if (!(d.time >= 0 && d.time <= kMaxItemSeconds)) {
        faults.push_back({"time", at + "\"time\" " + number(d.time) + " is not a sensible time (0 to " +
                                      number(kMaxItemSeconds) + " s); drawn at once"});
        d.time = 0;
    }
    if (d.type == int32_t(StrokeType::PartialEllipse) && !(d.endTime >= 0)) {
        faults.push_back({"time", at + "\"endTime\" " + number(d.endTime) + " is not a time; cut at once"});
        d.endTime = 0;
    }
    // A polyline's first point only marks its start.
    const size_t drawnFrom = d.type == int32_t(StrokeType::Polyline) ? 1 : 0;
    if (d.pointVector.size() <= drawnFrom) faults.push_back({"nothing", at + "no points to draw; it draws nothing", false});
    return true;
}

std::string quoteRange(const std::string& prefix, size_t n) {
    return "\"" + prefix + "1\" to \"" + prefix + std::to_string(n) + "\"";
}

// `faults` collects what is wrong with the strokes kept or left out alone.
bool readStep(const ValueMap& step, bool first, std::deque<MyData>& strokes, std::vector<Vec2>& trace,
              std::vector<StrokeFault>& faults, std::string& why) {
    if (!readPoints(step, "collisionValueVector", trace, why)) return false;
    // Only the first step must have trace points; a later step without any
    // is done at the child's first touch.
    if (first && trace.empty()) {
        why = "\"collisionValueVector\" is empty";
        return false;
    }
    const size_t strokeCount = step.size() - 1;
    // With the count fixed by the number of entries, a missing stroke key and
    // an unexpected key are the same fault; name the key that does not belong.
    std::set<std::string> expected{"collisionValueVector"};
    for (size_t j = 1; j <= strokeCount; ++j) expected.insert("data" + std::to_string(j));
    for (const auto& entry : step) {
        if (expected.count(entry.first)) continue;
        why = "unexpected key \"" + entry.first + "\" (a step holds " +
              (strokeCount ? quoteRange("data", strokeCount) + " and " : std::string("only ")) +
              "\"collisionValueVector\")";
        return false;
    }
    for (size_t j = 1; j <= strokeCount; ++j) {
        std::string key = "data" + std::to_string(j);
        const ValueMap* sm = step.at(key).getMap();
        if (!sm) {
            why = "\"" + key + "\" is not a dictionary";
            return false;
        }
        MyData d;
        if (!readStroke(*sm, d, why)) {
            why = "\"" + key + "\": " + why;
            return false;
        }
        if (!drawable(d)) {
            faults.push_back({"type", "\"" + key + "\": \"type\" " + std::to_string(d.type) +
                                          " is not a stroke type (1 to 4); passed over"});
            continue;
        }
        if (checkStroke(d, key, faults)) strokes.push_back(std::move(d));
    }
    return true;
}

}  // namespace

DataManager::DataManager(const std::string& lessonPath) : path(lessonPath) {
    const std::string file = path + "/data.plist";
    ValueMap root;
    std::string why;
    // The first fault of each kind in the steps kept, and how many more followed it.
    std::vector<std::pair<StrokeFault, size_t>> faults;
    if (!eng::FileUtils::getInstance()->readValueMap(file, root, &why)) {
        eng::logError(kTag, "cannot load '%s': %s", file.c_str(), why.c_str());
        return;
    }
    const size_t fileSteps = root.size();
    std::set<std::string> expected;
    for (size_t i = 1; i <= fileSteps; ++i) expected.insert(std::to_string(i));

    for (size_t i = 1; i <= fileSteps; ++i) {
        auto it = root.find(std::to_string(i));
        std::deque<MyData> strokes;
        std::vector<Vec2> trace;
        if (it == root.end()) {
            // Some other key takes this one's place; name it.
            std::string stray;
            for (const auto& entry : root)
                if (!expected.count(entry.first)) {
                    stray = entry.first;
                    break;
                }
            why = "root key \"" + stray + "\" is out of sequence (steps must be " + quoteRange("", fileSteps) + ")";
        } else if (!it->second.getMap()) {
            why = "step " + std::to_string(i) + " is not a dictionary";
        } else if (std::vector<StrokeFault> found; readStep(*it->second.getMap(), i == 1, strokes, trace, found, why)) {
            for (StrokeFault& f : found) {
                auto same = std::find_if(faults.begin(), faults.end(),
                                         [&](const auto& known) { return std::string(known.first.kind) == f.kind; });
                if (same != faults.end()) {
                    ++same->second;
                } else {
                    f.text = "step " + std::to_string(i) + ": " + f.text;
                    faults.emplace_back(std::move(f), 0);
                }
            }
            steps.push_back(std::move(strokes));
            collisionSteps.push_back(std::move(trace));
            continue;
        } else {
            why = "step " + std::to_string(i) + ": " + why;
        }
        eng::logError(kTag, "'%s': %s; keeping the %zu step(s) before it", file.c_str(), why.c_str(), i - 1);
        break;
    }
    for (const auto& [f, more] : faults) {
        const std::string also = more ? " (and " + std::to_string(more) + " more like it)" : "";
        if (f.error) eng::logError(kTag, "'%s': %s%s", file.c_str(), f.text.c_str(), also.c_str());
        else eng::log(kTag, "'%s': %s%s", file.c_str(), f.text.c_str(), also.c_str());
    }
    stepCount = int32_t(steps.size());
    eng::log(kTag, "'%s': %d of %zu steps", file.c_str(), int(stepCount), fileSteps);
    if (!collisionSteps.empty())
        eng::log(kTag, "%f, %f", double(collisionSteps.front().front().x), double(collisionSteps.front().front().y));
}

MyData DataManager::getData() {
    if (steps.empty()) return MyData();
    auto& current = steps.front();
    if (!current.empty()) {
        MyData d = std::move(current.front());
        current.pop_front();
        return d;
    }
    steps.pop_front();
    return MyData();
}

std::vector<eng::Vec2> DataManager::getCollisionPointVector() {
    if (collisionSteps.empty()) return {};
    std::vector<eng::Vec2> points = std::move(collisionSteps.front());
    collisionSteps.pop_front();
    return points;
}
