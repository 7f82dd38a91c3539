#pragma once
// What the PNG reader and writer share: the file's fixed bytes, the limits on
// what is decoded, and the filter predictors. Private to engine/io.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/io/image_codec.h"

namespace eng::codec::detail {

inline constexpr const char* kTag = "codec";
inline constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
inline constexpr uint32_t kMaxSide = uint32_t(kMaxPictureSide);
inline constexpr uint64_t kMaxPixels = uint64_t(kMaxPictureSide) * uint64_t(kMaxPictureSide);

// PNG row filter types.
enum class Filter : uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

inline uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The Paeth predictor: of left, up and upper-left, the one nearest to
// left + up - upper-left, ties in that order.
inline uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

// False, with the reason in *error, or logged when the caller gave no string.
bool fail(std::string* error, const std::string& why);

}  // namespace eng::codec::detail
