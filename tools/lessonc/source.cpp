/*
 * Turns the JSON text of a lesson into a Lesson and stops at the first problem with one message.
 * loadLesson reads the file and hands its text to parseLesson, which walks the steps and passes
 * each stroke to readStroke. Numbers are rounded as they are read, so the range and geometry
 * checks judge the rounded values. A Where travels along and is updated at each step and stroke,
 * so that fail can name the place. The check on the drawing's middle runs last because it needs
 * all the strokes.
 */
#include "tools/lessonc/source.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/lessonc/paths.h"

namespace lessonc {

using eng::Vec2;
using nlohmann::json;

namespace {

// Builds messages that always say where: file, lesson, step, stroke.
struct Where {
    std::string file, lesson;
    // Counted from 1; 0 means the message concerns no particular step or stroke, and str leaves
    // that part out.
    int step = 0, stroke = 0;
    std::string str() const {
        std::string s = file + ": lesson " + (lesson.empty() ? std::string("(unnamed)") : lesson);
        if (step) s += ", step " + std::to_string(step);
        if (stroke) s += ", stroke " + std::to_string(stroke);
        return s;
    }
};

// The result is always false, so a caller can report and leave in one statement: return fail(...).
bool fail(const Where& w, const std::string& why, std::string& error) {
    error = w.str() + ": " + why;
    return false;
}

// Stream formatting drops trailing zeros: 12.5 prints as 12.5, where std::to_string would give
// 12.500000.
std::string fmt(float v) {
    std::ostringstream o;
    o << v;
    return o.str();
}

// Values are rounded to what data.plist stores (see compile.cpp), so the
// pictures follow exactly the strokes the game will read.
float roundTo(double v, double unit) { return float(std::round(v * unit) / unit); }
// Steps per whole unit, so 10000 keeps four decimals (0.123456 becomes 0.1235) and 100 keeps two
// (12.346 becomes 12.35).
constexpr double kTimeUnit = 10000.0, kCoordUnit = 100.0;

// Reads a required field; callers test for optional ones first. On failure out keeps its old
// value.
bool readNumber(const json& obj, const char* key, float& out, const Where& w, std::string& error) {
    auto it = obj.find(key);
    if (it == obj.end()) return fail(w, std::string("missing field \"") + key + "\"", error);
    if (!it->is_number()) return fail(w, std::string("field \"") + key + "\" must be a number", error);
    double v = it->get<double>();
    // Checked while still a double, before the narrowing to float in roundTo, which a value such
    // as 1e300 would not fit.
    if (!std::isfinite(v) || std::fabs(v) > 1e6) return fail(w, std::string("field \"") + key + "\" is not a usable number", error);
    out = roundTo(v, kTimeUnit);
    return true;
}

// Gives no message of its own, because only the caller knows whether this is the start or which
// point it is.
bool readPoint(const json& v, Vec2& out) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    double x = v[0].get<double>(), y = v[1].get<double>();
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6) return false;
    out = {roundTo(x, kCoordUnit), roundTo(y, kCoordUnit)};
    return true;
}

bool insideCanvas(Vec2 p) { return p.x >= 0 && p.x <= kCanvasWidth && p.y >= 0 && p.y <= kCanvasHeight; }

std::string pointText(Vec2 p) { return "(" + fmt(p.x) + ", " + fmt(p.y) + ")"; }

// Refusing unknown names keeps a misspelt optional field from being silently ignored. "comment" is
// in each allowed list but is never read. obj must already be known to be an object, since key()
// throws for other JSON types.
bool checkKeys(const json& obj, const std::set<std::string>& allowed, const Where& w, std::string& error) {
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (!allowed.count(it.key())) return fail(w, "unknown field \"" + it.key() + "\"", error);
    return true;
}

// Reads the type first, because it decides which other fields are required, optional or refused. s
// must be a fresh Stroke: points are appended to it, and a missing size leaves its default in
// place.
bool readStroke(const json& js, Stroke& s, const Where& w, std::string& error) {
    if (!js.is_object()) return fail(w, "a stroke must be an object", error);
    if (!checkKeys(js, {"type", "start", "points", "time", "endTime", "angle", "size", "comment"}, w, error))
        return false;
    auto type = js.find("type");
    if (type == js.end()) return fail(w, "missing field \"type\"", error);
    if (!type->is_number_integer()) return fail(w, "field \"type\" must be an integer", error);
    // Read wide: a huge number must not wrap into a known type.
    const long long code = type->is_number_unsigned() && type->get<unsigned long long>() > 4
                               ? 5
                               : type->get<long long>();
    // The message dumps the JSON value itself, so a huge number appears as written and not as the
    // 5 put in its place.
    if (code < 1 || code > 4)
        return fail(w, "unknown stroke type " + type->dump() + " (known: 1 ellipse, 2 polyline, 3 curve, 4 partial ellipse)",
                    error);
    s.type = int(code);
    const bool ellipse = s.type == kEllipse || s.type == kPartialEllipse;

    if (!readNumber(js, "time", s.time, w, error)) return false;
    // A partial ellipse's item is its arc, which lasts endTime; time is then
    // the pace of a whole turn and may be longer.
    if (s.type != kPartialEllipse && (s.time < kMinTime || s.time > kMaxTime))
        return fail(w, "time " + fmt(s.time) + " is outside " + fmt(kMinTime) + ".." + fmt(kMaxTime) + " s", error);
    if (js.contains("size")) {
        if (!readNumber(js, "size", s.size, w, error)) return false;
        if (s.size < kMinRevealSize || s.size > kMaxRevealSize)
            return fail(w, "size " + fmt(s.size) + " is outside " + fmt(kMinRevealSize) + ".." + fmt(kMaxRevealSize), error);
    }
    if (ellipse) {
        if (!readNumber(js, "angle", s.angle, w, error)) return false;
    } else if (js.contains("angle")) {
        return fail(w, "field \"angle\" is only for types 1 and 4", error);
    }
    // endTime / time is the share of a turn that gets drawn: 2 s at a pace of 8 s per turn is a
    // quarter.
    if (s.type == kPartialEllipse) {
        if (!readNumber(js, "endTime", s.endTime, w, error)) return false;
        if (s.endTime < kMinTime || s.endTime > kMaxTime)
            return fail(w, "endTime " + fmt(s.endTime) + " is outside " + fmt(kMinTime) + ".." + fmt(kMaxTime) + " s",
                        error);
        // At endTime == time the arc's end and the cut-off would race for the
        // same frame; a whole turn is type 1.
        if (s.endTime >= s.time)
            return fail(w, "endTime " + fmt(s.endTime) + " must be less than time " + fmt(s.time) +
                               " (a whole ellipse is type 1)",
                        error);
        // The shortest arc allowed lasts kMinTime, so this cap on time also limits how small a
        // share of a turn can be; the message works that out from the two constants.
        if (s.time > kMaxTurnTime)
            return fail(w, "time " + fmt(s.time) + " is above " + fmt(kMaxTurnTime) + " s (an arc of less than 1/" +
                               fmt(std::floor(kMaxTurnTime / kMinTime)) + " turn)",
                        error);
    } else if (js.contains("endTime")) {
        return fail(w, "field \"endTime\" is only for type 4", error);
    }

    // A type 3 stroke takes its whole shape from points, so a start would have no effect and is
    // refused.
    if (s.type == kCurve) {
        if (js.contains("start")) return fail(w, "field \"start\" is not used by type 3; leave it out", error);
    } else {
        auto st = js.find("start");
        if (st == js.end()) return fail(w, "missing field \"start\"", error);
        if (!readPoint(*st, s.start)) return fail(w, "field \"start\" must be [x, y]", error);
        if (!insideCanvas(s.start)) return fail(w, "start " + pointText(s.start) + " is out of the canvas", error);
    }

    auto pts = js.find("points");
    if (pts == js.end()) return fail(w, "missing field \"points\"", error);
    if (!pts->is_array()) return fail(w, "field \"points\" must be a list of [x, y]", error);
    for (size_t i = 0; i < pts->size(); ++i) {
        Vec2 p;
        if (!readPoint((*pts)[i], p)) return fail(w, "point " + std::to_string(i + 1) + " must be [x, y]", error);
        s.points.push_back(p);
    }
    // For both ellipse types, points holds pairs of semi-axes and not positions; each pair is an
    // ellipse around s.start.
    if (ellipse) {
        if (s.points.empty()) return fail(w, "an ellipse needs at least one pair of semi-axes", error);
        for (size_t i = 0; i < s.points.size(); ++i) {
            Vec2 ax = s.points[i];
            // Rounding has already happened, so an axis of 0.004 arrives here as 0 and is refused.
            if (ax.x <= 0 || ax.y <= 0)
                return fail(w, "semi-axes " + std::to_string(i + 1) + " " + pointText(ax) + " must be positive", error);
            // Only the part the pen draws counts: an arc may belong to an
            // ellipse larger than the canvas.
            Stroke one = s;
            // A copy with a single pair, so the bounds belong to this ellipse alone and the
            // message can give its number.
            one.points = {ax};
            Vec2 lo, hi;
            if (piecesBounds(finePieces(one), lo, hi) && (!insideCanvas(lo) || !insideCanvas(hi)))
                return fail(w, "ellipse " + std::to_string(i + 1) + " around " + pointText(s.start) +
                                   " reaches out of the canvas",
                            error);
        }
    } else {
        if (s.type == kPolyline && s.points.empty())
            return fail(w, "a polyline needs at least one point after its start", error);
        if (s.type == kCurve && s.points.size() < 2)
            return fail(w, "a curve needs at least 2 points, it has " + std::to_string(s.points.size()), error);
        for (size_t i = 0; i < s.points.size(); ++i)
            if (!insideCanvas(s.points[i]))
                return fail(w, "point " + std::to_string(i + 1) + " " + pointText(s.points[i]) + " is out of the canvas",
                            error);
    }

    // Every line must stay clear of the tracing window and the buttons.
    Vec2 lo, hi;
    // Measured on the generated line, because the given points don't show its extent: for an
    // ellipse they are sizes. The limits themselves are still allowed.
    if (piecesBounds(finePieces(s), lo, hi) &&
        (lo.x < kAreaMinX || hi.x > kAreaMaxX || lo.y < kAreaMinY || hi.y > kAreaMaxY))
        return fail(w,
                    "the line spans x " + fmt(lo.x) + ".." + fmt(hi.x) + ", y " + fmt(lo.y) + ".." + fmt(hi.y) +
                        ", outside the drawing area x " + fmt(kAreaMinX) + ".." + fmt(kAreaMaxX) + ", y " +
                        fmt(kAreaMinY) + ".." + fmt(kAreaMaxY),
                    error);
    return true;
}

}  // namespace

// Joins the boxes of all strokes and compares the middle with kPictureCentre. A box of x 500..700,
// y 200..300 has its middle at (600, 250), which is (32, -10) from (568, 260).
Vec2 offCentre(const Lesson& lesson) {
    bool any = false;
    Vec2 lo, hi;
    for (const Step& step : lesson.steps)
        for (const Stroke& s : step.strokes) {
            Vec2 a, b;
            // A stroke without bounds must not count, as a and b would hold nothing meaningful.
            if (!piecesBounds(finePieces(s), a, b)) continue;
            // The first box is taken as it is; merging it with the initial lo would pull that
            // value into the result.
            lo = any ? Vec2(std::min(lo.x, a.x), std::min(lo.y, a.y)) : a;
            hi = any ? Vec2(std::max(hi.x, b.x), std::max(hi.y, b.y)) : b;
            any = true;
        }
    return any ? (lo + hi) * 0.5f - kPictureCentre : Vec2();
}

// Returns true only when every check has passed. After a failure out may hold the steps read so
// far, so callers should not use it; with invalid JSON it is not touched at all.
bool parseLesson(const std::string& text, const std::string& file, const std::string& lessonPath, Lesson& out,
                 std::string& error) {
    Where w{file, lessonPath};
    json root;
    try {
        // The parser reports bad syntax by throwing; the catch turns that into the same false and
        // message as the other failures.
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        return fail(w, std::string("not valid JSON: ") + e.what(), error);
    }
    out = Lesson{};
    out.sourceFile = file;
    out.lessonPath = lessonPath;
    if (!root.is_object()) return fail(w, "the source must be a JSON object", error);
    if (!checkKeys(root, {"title", "steps", "comment"}, w, error)) return false;
    auto title = root.find("title");
    // The order matters: get<std::string>() throws on a value that is not a string, so the type is
    // tested before it.
    if (title == root.end() || !title->is_string() || title->get<std::string>().empty())
        return fail(w, "missing field \"title\" (a non-empty string)", error);
    out.title = title->get<std::string>();
    // From here on messages carry the title too; before this point only the path was known.
    w.lesson = lessonPath.empty() ? "\"" + out.title + "\"" : lessonPath + " \"" + out.title + "\"";

    auto steps = root.find("steps");
    if (steps == root.end()) return fail(w, "missing field \"steps\"", error);
    if (!steps->is_array() || steps->empty()) return fail(w, "field \"steps\" must be a non-empty list", error);
    for (size_t i = 0; i < steps->size(); ++i) {
        const json& js = (*steps)[i];
        w.step = int(i + 1);
        // Without this reset, an error in the step itself would name the last stroke of the step
        // before.
        w.stroke = 0;
        if (!js.is_object()) return fail(w, "a step must be an object", error);
        if (!checkKeys(js, {"name", "strokes", "comment"}, w, error)) return false;
        Step step;
        // The name is optional, but if present it must be a string.
        if (auto n = js.find("name"); n != js.end()) {
            if (!n->is_string()) return fail(w, "field \"name\" must be a string", error);
            step.name = n->get<std::string>();
        }
        auto strokes = js.find("strokes");
        if (strokes == js.end()) return fail(w, "missing field \"strokes\"", error);
        // An empty step would leave the demonstration standing still.
        if (!strokes->is_array() || strokes->empty()) return fail(w, "field \"strokes\" must be a non-empty list", error);
        for (size_t j = 0; j < strokes->size(); ++j) {
            w.stroke = int(j + 1);
            Stroke s;
            if (!readStroke((*strokes)[j], s, w, error)) return false;
            step.strokes.push_back(std::move(s));
        }
        out.steps.push_back(std::move(step));
    }

    // A drawing off the middle sits low (or high, or aside) on the lesson
    // board, with empty board on the other side.
    w.step = w.stroke = 0;
    const Vec2 off = offCentre(out);
    // Each axis is judged on its own. The advised move is the offset negated and rounded to whole
    // units: an offset of (32, -10) asks for a move by -32, 10.
    if (std::fabs(off.x) > kMaxOffCentre || std::fabs(off.y) > kMaxOffCentre)
        return fail(w,
                    // (+ 0 turns a -0 into 0)
                    "the drawing's middle is " + fmt(std::round(off.x * 10) / 10 + 0.0f) + ", " +
                        fmt(std::round(off.y * 10) / 10 + 0.0f) + " away from the board's centre (568, 260) (at most " +
                        fmt(kMaxOffCentre) + " on each axis): move every point and ellipse centre by " +
                        fmt(-std::round(off.x) + 0.0f) + ", " + fmt(-std::round(off.y) + 0.0f),
                    error);
    return true;
}

// Opened in binary so that the bytes reach the parser without line-end translation.
bool loadLesson(const std::string& file, const std::string& lessonPath, Lesson& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // Built by hand because no Where exists yet, but in the same form as the other messages.
        error = file + ": lesson " + (lessonPath.empty() ? std::string("(unnamed)") : lessonPath) + ": cannot read the file";
        return false;
    }
    std::stringstream ss;
    // An empty file gives an empty string here, which parseLesson then reports as invalid JSON.
    ss << in.rdbuf();
    return parseLesson(ss.str(), file, lessonPath, out, error);
}

}  // namespace lessonc
