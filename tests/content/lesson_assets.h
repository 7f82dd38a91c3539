#pragma once
// Helpers for the tests over the real lesson files under res/.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/io/image_codec.h"

namespace content_test {

inline std::string resDir() { return std::string(DS_SOURCE_DIR) + "/res"; }

// A picture's alpha channel, row 0 at the top.
struct Alpha {
    int w = 0, h = 0;
    std::vector<uint8_t> a;
    bool empty() const { return w <= 0 || h <= 0; }
    uint8_t at(int x, int y) const { return a[size_t(y) * size_t(w) + size_t(x)]; }
};

inline bool loadAlpha(const std::string& path, Alpha& out) {
    eng::Image img;
    std::string err;
    if (!eng::codec::loadFile(path, img, &err)) return false;
    out.w = img.width;
    out.h = img.height;
    out.a.resize(size_t(img.width) * size_t(img.height));
    for (size_t i = 0; i < out.a.size(); ++i) out.a[i] = img.pixels[i * 4 + 3];
    return true;
}

// The numbered pictures 1.png, 2.png, ... of a folder, up to the first gap
// (the way the game finds them).
inline std::vector<Alpha> loadNumbered(const std::string& dir) {
    std::vector<Alpha> out;
    for (int k = 1;; ++k) {
        Alpha a;
        if (!loadAlpha(dir + "/" + std::to_string(k) + ".png", a)) break;
        out.push_back(std::move(a));
    }
    return out;
}

// The game centres every step picture at (568, 260) of the canvas.
inline eng::Vec2 toPixel(const Alpha& pic, eng::Vec2 design) {
    return {design.x - (568.0f - float(pic.w) / 2), (260.0f + float(pic.h) / 2) - design.y};
}
inline eng::Vec2 toDesign(const Alpha& pic, float px, float py) {
    return {568.0f - float(pic.w) / 2 + px, 260.0f + float(pic.h) / 2 - py};
}

// Whether a pixel with alpha >= minAlpha lies within radius pixels of p.
inline bool nearInk(const Alpha& pic, eng::Vec2 p, float radius, uint8_t minAlpha = 128) {
    int x0 = int(std::floor(p.x - radius)), x1 = int(std::floor(p.x + radius));
    int y0 = int(std::floor(p.y - radius)), y1 = int(std::floor(p.y + radius));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            if (x < 0 || y < 0 || x >= pic.w || y >= pic.h) continue;
            float dx = float(x) + 0.5f - p.x, dy = float(y) + 0.5f - p.y;
            if (dx * dx + dy * dy <= radius * radius && pic.at(x, y) >= minAlpha) return true;
        }
    return false;
}

}  // namespace content_test
