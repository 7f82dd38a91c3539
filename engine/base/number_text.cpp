#include "engine/base/number_text.h"

#include <cerrno>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace eng {

namespace detail {

bool parseDoubleWithStrtod(std::string_view text, double& out) {
    // strtod accepts more than from_chars: refuse what from_chars refuses.
    std::string_view digits = text.substr(!text.empty() && text[0] == '-' ? 1 : 0);
    if (digits.empty() || digits[0] == '+' || digits[0] == '-' || digits[0] == ' ' ||
        (digits[0] >= '\t' && digits[0] <= '\r'))
        return false;
    if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return false;
    const std::string copy(text);  // strtod needs the terminating zero
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(copy.c_str(), &end);
    // Out of range means overflow, or underflow to zero; a subnormal result
    // (also flagged ERANGE by some C libraries) is a value like any other.
    if (end != copy.c_str() + copy.size() || (errno == ERANGE && (std::isinf(v) || v == 0))) return false;
    out = v;
    return true;
}

std::string formatShortestWithPrintf(double value) {
    char buf[64];
    // The fewest significant digits that read back exactly (17 always do).
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, value);
        double back = 0;
        if (parseDoubleWithStrtod(buf, back) && (back == value || value != value)) break;
    }
    return buf;
}

}  // namespace detail

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L

bool parseDouble(std::string_view text, double& out) {
    double v = 0;
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, v);
    if (text.empty() || r.ec != std::errc() || r.ptr != end) return false;
    out = v;
    return true;
}

std::string formatShortest(double value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

#else

bool parseDouble(std::string_view text, double& out) { return detail::parseDoubleWithStrtod(text, out); }
std::string formatShortest(double value) { return detail::formatShortestWithPrintf(value); }

#endif

}  // namespace eng
