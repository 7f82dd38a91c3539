/*
 * Checks single JSON values and converts them for the loaders. Each reader tests the type before
 * converting, then any range, and on failure gives a reason worded to follow the field's name in a
 * log line. The vector and colour readers are built on the number and integer readers and replace
 * the inner reason with one that describes the whole expected shape.
 */
#include "engine/studio/studio_json.h"

#include <cmath>

namespace eng::studio_json {

using nlohmann::json;

bool parse(const std::string& text, json& out, std::string& err) {
    // The parser reports errors by exception; they stop here.
    try {
        // out is assigned only if the whole text parses; on an exception it keeps its old value.
        out = json::parse(text);
        return true;
    } catch (const json::exception& e) {
        err = e.what();
        return false;
    }
}

bool readNumber(const json& v, float& out, std::string& err) {
    if (!v.is_number()) {
        err = "is not a number";
        return false;
    }
    double d = v.get<double>();
    if (!std::isfinite(d)) {
        err = "is not finite";
        return false;
    }
    // A double beyond the float range would become infinity on the node.
    if (!std::isfinite(float(d))) {
        // For example 1e39 is a finite double, but the largest float is about 3.4e38.
        err = "is too large";
        return false;
    }
    out = float(d);
    return true;
}

bool readInt(const json& v, long long lo, long long hi, int& out, std::string& err) {
    // The JSON type decides, not the value: 3.0 is stored as a floating-point number and is
    // refused.
    if (!v.is_number_integer()) {
        err = "is not an integer";
        return false;
    }
    // Unsigned JSON integers above the signed range read as negative; check both.
    if (v.is_number_unsigned() && v.get<unsigned long long>() > (unsigned long long)hi) {
        err = "is outside " + std::to_string(lo) + ".." + std::to_string(hi);
        return false;
    }
    // The check above has to come first: 18446744073709551615 would read as -1 here and pass for a
    // range that includes negatives.
    long long x = v.get<long long>();
    if (x < lo || x > hi) {
        err = "is outside " + std::to_string(lo) + ".." + std::to_string(hi);
        return false;
    }
    // The cast keeps the value only if lo and hi themselves fit in an int, which is up to the
    // caller.
    out = int(x);
    return true;
}

bool readVec2(const json& v, Vec2& out, std::string& err) {
    if (!v.is_array() || v.size() != 2) {
        err = "is not an array of two numbers";
        return false;
    }
    // Read into locals so that [1, "a"] does not leave out half written.
    float x = 0, y = 0;
    if (!readNumber(v[0], x, err) || !readNumber(v[1], y, err)) {
        err = "is not an array of two numbers";
        return false;
    }
    out = Vec2(x, y);
    return true;
}

bool readScale(const json& v, Vec2& out, std::string& err) {
    if (v.is_number()) {
        float s = 0;
        // A bare number keeps readNumber's own reason, such as "is too large".
        if (!readNumber(v, s, err)) return false;
        out = Vec2(s, s);
        return true;
    }
    if (readVec2(v, out, err)) return true;
    err = "is neither a number nor an array of two numbers";
    return false;
}

bool readColor(const json& v, Color3B& out, std::string& err) {
    if (!v.is_array() || v.size() != 3) {
        err = "is not an array of three integers 0..255";
        return false;
    }
    int c[3];
    for (int i = 0; i < 3; ++i)
        if (!readInt(v[size_t(i)], 0, 255, c[i], err)) {
            err = "is not an array of three integers 0..255";
            return false;
        }
    // All three components have passed 0..255 by now, so the casts lose nothing and out is written
    // in one go.
    out = Color3B{uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])};
    return true;
}

// Unlike the other readers, this one may overwrite out and still fail, leaving an empty reference
// there, so callers must go by the return value.
bool readPicture(const json& v, PictureRef& out, std::string& err) {
    if (v.is_string()) {
        out = PictureRef::file(v.get<std::string>());
        if (out.empty()) {
            err = "is an empty path";
            return false;
        }
        return true;
    }
    if (v.is_object() && v.contains("frame") && v["frame"].is_string()) {
        // "sheet" is optional: without it the frame is passed on with an empty sheet name.
        std::string sheet;
        if (v.contains("sheet")) {
            if (!v["sheet"].is_string()) {
                err = "has a \"sheet\" that is not a string";
                return false;
            }
            sheet = v["sheet"].get<std::string>();
        }
        out = PictureRef::frame(v["frame"].get<std::string>(), sheet);
        if (out.empty()) {
            err = "names an empty frame";
            return false;
        }
        return true;
    }
    err = "is neither a file path nor {\"frame\": NAME}";
    return false;
}

}  // namespace eng::studio_json
