#pragma once
// Rasterizing lesson lines and finding the colouring regions they enclose.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/render/image.h"
#include "tools/lessonc/lesson.h"

namespace lessonc {

// A picture of w x h pixels whose centre is at kPictureCentre and whose
// pixels are 1/scale design units: design (x, y) lies at pixel coordinates
// ((x - 568) * scale + w / 2, (260 - y) * scale + h / 2), y down.
struct Frame {
    int width = 0, height = 0;
    float scale = 1.0f;
    eng::Vec2 toPixel(eng::Vec2 design) const {
        return {(design.x - kPictureCentre.x) * scale + float(width) * 0.5f,
                (kPictureCentre.y - design.y) * scale + float(height) * 0.5f};
    }
};

// Line coverage 0..1 per pixel (row 0 at the top): each piece is a chain of
// round-capped segments of radiusPx pixels; overlaps take the larger coverage.
std::vector<float> renderLines(const std::vector<Piece>& pieces, const Frame& frame, float radiusPx);

// Light lines on a transparent ground (premultiplied white).
eng::Image linesImage(const std::vector<float>& coverage, const Frame& frame);

// Alpha as the picture file will hold it (what the game and the tests see).
inline uint8_t coverageAlpha(float c) { return uint8_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

// The closed areas of an outline: one mask (1 = inside) per area of at least
// kMinRegionPixels, grown kRegionGrowth pixels under the adjoining lines and
// into the pockets (enclosed specks of fewer than kMaxPocketPixels) nearest
// to it, in the order of each area's topmost-leftmost pixel. The area reaching the
// picture's edge is the outside and is left out.
std::vector<std::vector<uint8_t>> findRegions(const std::vector<float>& outline, int width, int height);

// Opaque white over the mask, transparent elsewhere.
eng::Image regionImage(const std::vector<uint8_t>& mask, int width, int height);

}  // namespace lessonc
