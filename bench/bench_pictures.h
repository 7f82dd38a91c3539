#pragma once
// The pictures the rasterizer benchmarks draw, ours and the peer's alike.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/render/image.h"

// A 1136 x 640 background as pictures are: gradients and shapes, opaque;
// `flagged` says whether it is marked opaque as a decoded picture is.
inline eng::Image benchBackground(bool flagged) {
    constexpr int w = 1136, h = 640;
    eng::Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.row(y) + 4 * x;
            p[0] = uint8_t(120 + 100 * x / w);
            p[1] = uint8_t(180 + 60 * y / h);
            p[2] = uint8_t(((x / 40 + y / 40) % 2) ? 230 : 210);
            p[3] = 255;
        }
    img.opaque = flagged;
    return img;
}

// A 128 x 128 sprite: a soft-edged disc with a gradient and a transparent
// surround, premultiplied.
inline eng::Image benchSprite() {
    eng::Image img(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const float d = std::hypot(x + 0.5f - 64, y + 0.5f - 64);
            const float a = std::clamp(60 - d, 0.0f, 1.0f);
            uint8_t* p = img.row(y) + 4 * x;
            p[3] = uint8_t(a * 255 + 0.5f);
            p[0] = uint8_t(p[3] * (x * 2) / 255);
            p[1] = uint8_t(p[3] * (255 - y) / 255);
            p[2] = uint8_t(p[3] * 128 / 255);
        }
    return img;
}
