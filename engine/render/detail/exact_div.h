#pragma once
// Integer division by a positive divisor, rounded down or up for either sign
// of the dividend (C++ '/' rounds toward zero). Internal to engine/render.
#include <cstdint>

namespace eng::raster::detail {

// b > 0.
inline int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// b > 0.
inline int64_t ceilDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && a > 0) ? q + 1 : q;
}

}  // namespace eng::raster::detail
