#pragma once
// Where the colouring scene puts things, for scripts that tap and paint as a
// child would, and its region pictures placed as the scene places them.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/base/math.h"
#include "engine/io/image_codec.h"

namespace e2e {

// Where the scene file puts things (design points, y up).
inline constexpr eng::Vec2 kCrayon(1052, 548), kBrush(1052, 440), kBucket(1052, 332), kEraser(1052, 224),
    kStickers(1052, 116);
inline constexpr eng::Vec2 kBigger(787, 36);  // the size bar's right square
// An open window lies centred at (568, 260); its 760 x 500 picture starts at (188, 10).
inline constexpr eng::Vec2 inWindow(float x, float y) { return {188 + x, 10 + y}; }
inline constexpr eng::Vec2 kPageButton = inWindow(730, 250);
// Hit area i of a crayon or brush window, of the paint-bucket window.
inline constexpr eng::Vec2 colourArea(int i) {
    const int c = i % 4 == 0 ? 4 : i % 4, r = (8 - i) / 4;
    return inWindow(float(c * 166 - 46), float(r * 190 + 180));
}
inline constexpr eng::Vec2 paperArea(int i) {
    const int c = i % 4 == 0 ? 4 : i % 4, r = (8 - i) / 4;
    return inWindow(float(c * 165 - 35), float(r * 194 + 166));
}

// The lesson pictures are centred on the paper.
inline constexpr eng::Vec2 kCanvasCentre(568, 338);

// A region picture of a colouring lesson: where a stroke that starts inside
// it may paint.
struct Region {
    eng::Image img;
    eng::Vec2 origin;  // world point of the picture's bottom-left corner
    bool load(const std::string& path) {
        std::string why;
        if (!eng::codec::loadFile((std::filesystem::path(DS_SOURCE_DIR) / "res" / path).string(), img, &why))
            return false;
        origin = kCanvasCentre - eng::Vec2(float(img.width) / 2, float(img.height) / 2);
        return true;
    }
    // Alpha under a world point (0 off the picture).
    uint8_t alpha(eng::Vec2 w) const {
        const int x = int(std::floor(w.x - origin.x)), y = img.height - 1 - int(std::floor(w.y - origin.y));
        if (x < 0 || y < 0 || x >= img.width || y >= img.height) return 0;
        return img.at(x, y).a;
    }
    // Paint shows where the stencil is above 0.4.
    bool paints(eng::Vec2 w) const { return alpha(w) > 102; }
    eng::Rect box() const {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (img.at(x, y).a > 102) {
                    x0 = std::min(x0, float(x)), x1 = std::max(x1, float(x + 1));
                    y0 = std::min(y0, float(img.height - 1 - y)), y1 = std::max(y1, float(img.height - y));
                }
        return {origin.x + x0, origin.y + y0, x1 - x0, y1 - y0};
    }
    // A point with paint all around it, near the middle of the region.
    eng::Vec2 inner() const {
        const eng::Rect b = box();
        eng::Vec2 best;
        float bestD = 1e9f;
        for (float y = b.getMinY(); y < b.getMaxY(); y += 1)
            for (float x = b.getMinX(); x < b.getMaxX(); x += 1) {
                bool all = true;
                for (int d = -8; d <= 8 && all; d += 2) all = paints({x + float(d), y}) && paints({x, y + float(d)});
                const float dist = (eng::Vec2(x, y) - eng::Vec2(b.getMidX(), b.getMidY())).length();
                if (all && dist < bestD) bestD = dist, best = {x + 0.5f, y + 0.5f};
            }
        return best;
    }
};

}  // namespace e2e
