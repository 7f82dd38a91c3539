/*
 * Turns chains of points in design units into a buffer of line coverage, and that buffer into
 * images and fill masks. renderLines fills a row-major float buffer (index y * width + x), which
 * linesImage and findRegions both read through coverageAlpha, so the drawn alpha and the wall test
 * agree on which pixels are visible. regionImage takes one mask of the kind findRegions returns.
 * The buffers don't carry their dimensions, so the sizes passed along must be the ones they were
 * made with.
 */
#include "tools/lessonc/raster.h"

#include <cmath>

#include "engine/render/capsule_layer.h"

namespace lessonc {

using eng::Vec2;

namespace {

// Visits just the capsule's bounding box, clamped to the frame. For a capsule wholly outside, the
// clamped range is empty (x1 < x0, say) and nothing is written.
void stampCapsule(std::vector<float>& cov, const Frame& f, Vec2 a, Vec2 b, float r) {
    const float pad = r + 1.5f;
    int x0 = std::max(0, int(std::floor(std::min(a.x, b.x) - pad)));
    int x1 = std::min(f.width - 1, int(std::ceil(std::max(a.x, b.x) + pad)));
    int y0 = std::max(0, int(std::floor(std::min(a.y, b.y) - pad)));
    int y1 = std::min(f.height - 1, int(std::ceil(std::max(a.y, b.y) + pad)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Sampled at the pixel's centre: pixel (0, 0) is tested at (0.5, 0.5).
            float c = eng::capsuleCoverage({float(x) + 0.5f, float(y) + 0.5f}, a, b, r);
            float& dst = cov[size_t(y) * size_t(f.width) + size_t(x)];
            // Neighbouring segments share an end point; adding their coverage instead would
            // thicken the soft edge at every joint.
            if (c > dst) dst = c;
        }
}

}  // namespace

std::vector<float> renderLines(const std::vector<Piece>& pieces, const Frame& frame, float radiusPx) {
    std::vector<float> cov(size_t(frame.width) * size_t(frame.height), 0.0f);
    for (const Piece& piece : pieces) {
        if (piece.empty()) continue;
        Vec2 prev = frame.toPixel(piece.front());
        // A single point has no segment for the loop below, so it becomes a capsule with both ends
        // in one place.
        if (piece.size() == 1) stampCapsule(cov, frame, prev, prev, radiusPx);
        for (size_t i = 1; i < piece.size(); ++i) {
            Vec2 p = frame.toPixel(piece[i]);
            stampCapsule(cov, frame, prev, p, radiusPx);
            prev = p;
        }
    }
    return cov;
}

eng::Image linesImage(const std::vector<float>& coverage, const Frame& frame) {
    eng::Image img(frame.width, frame.height);
    // The image is sized from the frame but the loop runs over coverage, so coverage must not hold
    // more than width * height values.
    for (size_t i = 0; i < coverage.size(); ++i) {
        uint8_t a = coverageAlpha(coverage[i]);
        uint8_t* p = img.pixels.data() + i * 4;
        p[0] = p[1] = p[2] = p[3] = a;  // premultiplied white
    }
    return img;
}

// Works in three passes: flood fill labels the areas between walls, large inner areas become masks
// grown under the lines, then small pockets join a mask. Masks may overlap, since a wall pixel
// between two regions can be claimed by both.
std::vector<std::vector<uint8_t>> findRegions(const std::vector<float>& outline, int w, int h) {
    const size_t n = size_t(w) * size_t(h);
    // A pixel with any visible line on it is wall; areas are 4-connected, so a
    // diagonal chain of wall pixels still closes an area.
    std::vector<uint8_t> wall(n);
    // Coverage counts once it rounds to alpha 1, from 0.5 / 255, about 0.002.
    for (size_t i = 0; i < n; ++i) wall[i] = coverageAlpha(outline[i]) > 0;

    // -1 means not reached; wall pixels keep it for good.
    std::vector<int> label(n, -1);
    std::vector<std::vector<int>> areas;
    std::vector<bool> touchesEdge;
    // An explicit stack, so a large area can't exhaust the call stack.
    std::vector<int> stack;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t i = size_t(y) * size_t(w) + size_t(x);
            if (wall[i] || label[i] >= 0) continue;
            int id = int(areas.size());
            areas.emplace_back();
            touchesEdge.push_back(false);
            stack.assign(1, int(i));
            label[i] = id;
            while (!stack.empty()) {
                int k = stack.back();
                stack.pop_back();
                areas[size_t(id)].push_back(k);
                int kx = k % w, ky = k / w;
                if (kx == 0 || ky == 0 || kx == w - 1 || ky == h - 1) touchesEdge[size_t(id)] = true;
                const int nx[4] = {kx - 1, kx + 1, kx, kx};
                const int ny[4] = {ky, ky, ky - 1, ky + 1};
                for (int d = 0; d < 4; ++d) {
                    // Must come before j is computed: x = -1 would otherwise index the last pixel
                    // of the row above.
                    if (nx[d] < 0 || ny[d] < 0 || nx[d] >= w || ny[d] >= h) continue;
                    size_t j = size_t(ny[d]) * size_t(w) + size_t(nx[d]);
                    if (wall[j] || label[j] >= 0) continue;
                    // Labelled when pushed, not when popped, so a pixel enters the stack and its
                    // area once.
                    label[j] = id;
                    stack.push_back(int(j));
                }
            }
        }

    // Growth under the lines: every wall pixel within kRegionGrowth of an
    // area pixel that borders the wall.
    const int g = int(std::ceil(kRegionGrowth));
    const float g2 = kRegionGrowth * kRegionGrowth;
    std::vector<std::vector<uint8_t>> regions;
    for (size_t id = 0; id < areas.size(); ++id) {
        if (touchesEdge[id] || int(areas[id].size()) < kMinRegionPixels) continue;
        std::vector<uint8_t> mask(n, 0);
        for (int k : areas[id]) mask[size_t(k)] = 1;
        for (int k : areas[id]) {
            int kx = k % w, ky = k / w;
            bool border = false;
            for (int dy = -1; dy <= 1 && !border; ++dy)
                for (int dx = -1; dx <= 1 && !border; ++dx) {
                    int x = kx + dx, y = ky + dy;
                    if (x >= 0 && y >= 0 && x < w && y < h && wall[size_t(y) * size_t(w) + size_t(x)]) border = true;
                }
            // Pixels away from the wall skip the costly disc.
            if (!border) continue;
            for (int dy = -g; dy <= g; ++dy)
                for (int dx = -g; dx <= g; ++dx) {
                    if (float(dx * dx + dy * dy) > g2) continue;
                    int x = kx + dx, y = ky + dy;
                    if (x < 0 || y < 0 || x >= w || y >= h) continue;
                    size_t j = size_t(y) * size_t(w) + size_t(x);
                    // Limited to wall pixels, so growth doesn't colour a neighbouring area beyond
                    // a thin line.
                    if (wall[j]) mask[j] = 1;
                }
        }
        regions.push_back(std::move(mask));
    }

    // Pockets: where two lines meet at a sharp angle their soft edges leave
    // a few enclosed pixels that are neither line nor region, and would show
    // as paper specks at the end of a line in a coloured area. Each goes to
    // the region nearest to it (within the growth distance); larger specks
    // (inside an eye dot) stay as they are.
    for (size_t id = 0; id < areas.size(); ++id) {
        if (touchesEdge[id] || int(areas[id].size()) >= kMaxPocketPixels) continue;
        // Starting above g2 lets a pixel at exactly the growth distance pass the strict
        // comparison; regions.size() stands for no region found.
        float best = g2 + 1.0f;
        size_t bestRegion = regions.size();
        for (size_t r = 0; r < regions.size(); ++r)
            for (int k : areas[id]) {
                const int kx = k % w, ky = k / w;
                for (int dy = -g; dy <= g; ++dy)
                    for (int dx = -g; dx <= g; ++dx) {
                        const int x = kx + dx, y = ky + dy;
                        const float d2 = float(dx * dx + dy * dy);
                        if (d2 >= best || x < 0 || y < 0 || x >= w || y >= h) continue;
                        // Distance is measured to the grown mask, including pockets it has already
                        // taken in. On a tie the earlier region keeps the pocket.
                        if (regions[r][size_t(y) * size_t(w) + size_t(x)]) best = d2, bestRegion = r;
                    }
            }
        if (bestRegion == regions.size()) continue;
        // The pocket and the lines around it, as for the region's own area.
        std::vector<uint8_t>& mask = regions[bestRegion];
        for (int k : areas[id]) {
            mask[size_t(k)] = 1;
            const int kx = k % w, ky = k / w;
            for (int dy = -g; dy <= g; ++dy)
                for (int dx = -g; dx <= g; ++dx) {
                    const int x = kx + dx, y = ky + dy;
                    if (float(dx * dx + dy * dy) > g2 || x < 0 || y < 0 || x >= w || y >= h) continue;
                    if (wall[size_t(y) * size_t(w) + size_t(x)]) mask[size_t(y) * size_t(w) + size_t(x)] = 1;
                }
        }
    }
    return regions;
}

// Writes the set pixels only; the others stay as the Image constructor left them.
eng::Image regionImage(const std::vector<uint8_t>& mask, int w, int h) {
    eng::Image img(w, h);
    for (size_t i = 0; i < mask.size(); ++i)
        if (mask[i]) {
            uint8_t* p = img.pixels.data() + i * 4;
            p[0] = p[1] = p[2] = p[3] = 255;
        }
    return img;
}

}  // namespace lessonc
