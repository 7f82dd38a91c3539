/*
 * Converts stored values on reading: asInt falls back on asNumber, which passes strings to
 * parseDecimal.
 */
#include "engine/base/value.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace eng {

namespace {
bool parseDecimal(const std::string& s, double& out) {
    if (s.empty()) return false;
    const char* begin = s.c_str();
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(begin, &end);
    // No digits read, or a value out of range; out stays untouched.
    if (end == begin || errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    if (*end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}
}  // namespace

bool Value::asNumber(double& out) const {
    switch (getType()) {
        case Type::Integer: out = double(std::get<int64_t>(v_)); return true;
        case Type::Real: out = std::get<double>(v_); return std::isfinite(out);
        case Type::String: return parseDecimal(std::get<std::string>(v_), out);
        default: return false;
    }
}

bool Value::asInt(int64_t& out) const {
    // Returned directly, since a detour through double would round large integers.
    if (getType() == Type::Integer) { out = std::get<int64_t>(v_); return true; }
    double d;
    // The bound lies just under 2^53, below which doubles hold every integer exactly. "2.0" gives
    // 2; 2.5 is refused.
    if (!asNumber(d) || d != std::floor(d) || std::fabs(d) > 9.0e15) return false;
    out = int64_t(d);
    return true;
}

bool Value::asBool(bool& out) const {
    if (getType() == Type::Bool) { out = std::get<bool>(v_); return true; }
    return false;
}

}  // namespace eng
