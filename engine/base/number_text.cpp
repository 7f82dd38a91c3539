#include "engine/base/number_text.h"

#include <cerrno>
#include <cmath>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace eng {

namespace detail {

namespace {

// Most numbers in the game's files are short decimals ("597.6"): digits that
// make an integer m below 2^53, and a power of ten k with |k| <= 22. Both are
// doubles then, and one multiplication or division by 10^|k| is correctly
// rounded, so the result is strtod's. False for anything else (strtod
// decides), including text that is no number. strtod works in long double,
// which WebAssembly computes in software: a lesson's file of a few hundred
// numbers took tens of milliseconds there.
bool parseShortDecimal(std::string_view s, double& out) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr uint64_t kLimit = uint64_t(1) << 53;
    size_t i = 0;
    const bool negative = i < s.size() && s[i] == '-';
    if (negative) ++i;
    uint64_t m = 0;
    int exponent = 0, digits = 0;
    auto isDigit = [&] { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    auto take = [&](int place) {
        const uint64_t d = uint64_t(s[i] - '0');
        if (m > (kLimit - d) / 10) return false;
        m = m * 10 + d;
        exponent += place;
        ++digits;
        ++i;
        return true;
    };
    while (isDigit())
        if (!take(0)) return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (isDigit())
            if (!take(-1)) return false;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        const bool down = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        int e = 0, eDigits = 0;
        for (; isDigit(); ++i, ++eDigits) {
            if (e > 1000) return false;
            e = e * 10 + (s[i] - '0');
        }
        if (eDigits == 0) return false;
        exponent += down ? -e : e;
    }
    if (i != s.size()) return false;
    double v = double(m);
    if (m != 0) {
        if (exponent < -22 || exponent > 22) return false;
        v = exponent < 0 ? v / kPowers[-exponent] : v * kPowers[exponent];
    }
    out = negative ? -v : v;
    return true;
}

}  // namespace

bool parseDoubleWithStrtod(std::string_view text, double& out) {
    if (parseShortDecimal(text, out)) return true;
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
