// CapsuleLayer: capsules rasterized once into sparse 64 x 64 tiles of
// premultiplied RGBA. Tiles keep per-row touched spans and opaque counts so
// that compositing copies what is solid, blends only what was drawn and
// skips the rest.
#include "engine/render/capsule_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/log.h"
#include "engine/render/pixel_ops.h"
#include "engine/render/quad_scan.h"

namespace eng {

using namespace raster::detail;

namespace {

constexpr int kTile = 64;
// Coordinates are clamped here so pixel and tile indices stay in int.
constexpr float kMaxCoord = 1 << 24;
// The general (scaled/rotated) path flattens the tiles into one picture;
// beyond this many pixels it refuses rather than allocate without bound.
constexpr int64_t kMaxFlatPixels = int64_t(4096) * 4096;

struct Tile {
    // Row r is layer pixel row (ty * 64 + r): bottom row first, as y is up.
    uint8_t px[kTile * kTile * 4];
    uint8_t opaqueInRow[kTile];
    uint8_t lo[kTile], hi[kTile];  // touched columns [lo, hi) per row
    int opaque = 0;
    uint64_t version = 0;
    int tx = 0, ty = 0;
    Tile(int x, int y) : tx(x), ty(y) {
        std::memset(px, 0, sizeof px);
        std::memset(opaqueInRow, 0, sizeof opaqueInRow);
        std::memset(lo, kTile, sizeof lo);
        std::memset(hi, 0, sizeof hi);
    }
    uint8_t* row(int r) { return px + r * kTile * 4; }
    const uint8_t* row(int r) const { return px + r * kTile * 4; }
};

uint64_t tileKey(int tx, int ty) { return (uint64_t(uint32_t(ty)) << 32) | uint32_t(tx); }

// The capsule in the form the per-pixel test wants.
struct CapsuleGeom {
    float ax, ay, dx, dy, invL2, R, R2, inner2;
    CapsuleGeom(Vec2 a, Vec2 b, float r) {
        ax = a.x;
        ay = a.y;
        dx = b.x - a.x;
        dy = b.y - a.y;
        const float L2 = dx * dx + dy * dy;
        invL2 = L2 > 0 ? 1.0f / L2 : 0.0f;
        R = r + 0.5f;
        R2 = R * R;
        const float in = r - 0.5f;
        inner2 = in > 0 ? in * in : -1.0f;
    }
    // Coverage 0..1 of the pixel centred at (x, y): clamp(r + 0.5 - distance, 0, 1).
    float coverage(float x, float y) const {
        const float wx = x - ax, wy = y - ay;
        float t = (wx * dx + wy * dy) * invL2;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const float ex = wx - t * dx, ey = wy - t * dy;
        const float d2 = ex * ex + ey * ey;
        if (d2 >= R2) return 0.0f;
        if (d2 <= inner2) return 1.0f;
        const float c = R - std::sqrt(d2);
        return c < 0 ? 0.0f : (c > 1 ? 1.0f : c);
    }
};

// x interval of {x : lo <= s0 + x * slope <= hi}; false when empty.
bool solve(float s0, float slope, float lo, float hi, float& x0, float& x1) {
    if (slope == 0) {
        if (s0 < lo || s0 > hi) return false;
        x0 = -kMaxCoord;
        x1 = kMaxCoord;
        return true;
    }
    float a = (lo - s0) / slope, b = (hi - s0) / slope;
    if (a > b) std::swap(a, b);
    x0 = a;
    x1 = b;
    return true;
}

// Row y (centre yc): x range where the capsule may cover; the union of the two
// end discs and the swept body, which is one interval as the shape is convex.
bool rowInterval(const CapsuleGeom& g, Vec2 b, float yc, float& lo, float& hi) {
    lo = kMaxCoord;
    hi = -kMaxCoord;
    auto disc = [&](float cx, float cy) {
        const float dy = yc - cy;
        if (dy * dy >= g.R2) return;
        const float h = std::sqrt(g.R2 - dy * dy);
        lo = std::min(lo, cx - h);
        hi = std::max(hi, cx + h);
    };
    disc(g.ax, g.ay);
    disc(b.x, b.y);
    if (g.invL2 > 0) {
        const float L = std::sqrt(1.0f / g.invL2);
        const float wy = yc - g.ay;
        // t(x) = ((x - ax) dx + wy dy) / L^2 in [0, 1]; perp(x) = ((x - ax)(-dy) + wy dx) / L in [-R, R]
        float t0, t1, p0, p1;
        if (solve(wy * g.dy * g.invL2, g.dx * g.invL2, 0, 1, t0, t1) &&
            solve(wy * g.dx / L, -g.dy / L, -g.R, g.R, p0, p1)) {
            const float x0 = std::max(t0, p0) + g.ax, x1 = std::min(t1, p1) + g.ax;
            if (x0 <= x1) {
                lo = std::min(lo, x0);
                hi = std::max(hi, x1);
            }
        }
    }
    return lo <= hi;
}

bool yFlipTranslation(const DAffine& m, int& ox, int& oy) {
    return integerTranslation(DAffine{1, 0, 0, -1, 0, 0}.then(m), ox, oy);
}

}  // namespace

struct CapsuleLayer::Impl {
    std::unordered_map<uint64_t, std::unique_ptr<Tile>> tiles;
    size_t count = 0;
    Rect bounds;
    uint64_t version = 0;
    int tx0 = 0, ty0 = 0, tx1 = -1, ty1 = -1;  // tile extent, inclusive

    // Flattened copy for the general composite path (rebuilt lazily; the
    // layer is used from the render thread only).
    mutable Image flat;
    mutable int fTx0 = 0, fTy1 = 0, fTx1 = -1, fTy0 = 0;
    mutable uint64_t fVersion = 0;
    mutable bool fValid = false;
    mutable bool warnedTooLarge = false;

    Tile* find(int tx, int ty) const {
        auto it = tiles.find(tileKey(tx, ty));
        return it == tiles.end() ? nullptr : it->second.get();
    }
    Tile* get(int tx, int ty) {
        auto& slot = tiles[tileKey(tx, ty)];
        if (!slot) {
            slot = std::make_unique<Tile>(tx, ty);
            if (tiles.size() == 1) { tx0 = tx1 = tx; ty0 = ty1 = ty; }
            tx0 = std::min(tx0, tx); tx1 = std::max(tx1, tx);
            ty0 = std::min(ty0, ty); ty1 = std::max(ty1, ty);
        }
        return slot.get();
    }
    const Image* flatten() const;
};

CapsuleLayer::CapsuleLayer() : impl_(std::make_unique<Impl>()) {}
CapsuleLayer::~CapsuleLayer() = default;
CapsuleLayer::CapsuleLayer(CapsuleLayer&&) noexcept = default;
CapsuleLayer& CapsuleLayer::operator=(CapsuleLayer&&) noexcept = default;

float capsuleCoverage(Vec2 p, Vec2 a, Vec2 b, float radius) {
    if (!(radius >= 0)) return 0.0f;
    return CapsuleGeom(a, b, radius).coverage(p.x, p.y);
}

void CapsuleLayer::addCapsule(Vec2 a, Vec2 b, float radius, Color4F color) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    Impl& I = *impl_;
    if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y) &&
          std::isfinite(radius) && radius >= 0)) {
        log("render", "capsule ignored: non-finite point or negative radius");
        return;
    }
    const float minX = std::min(a.x, b.x), minY = std::min(a.y, b.y);
    const Rect rb(minX - radius, minY - radius, std::fabs(b.x - a.x) + 2 * radius, std::fabs(b.y - a.y) + 2 * radius);
    I.bounds = I.count ? I.bounds.unionWithRect(rb) : rb;
    ++I.count;

    const float ca = clamp01(color.a);
    if (ca == 0) return;
    const uint32_t pa = uint32_t(ca * 255.0f + 0.5f);
    const uint32_t pc[4] = {std::min(pa, uint32_t(clamp01(color.r) * ca * 255.0f + 0.5f)),
                            std::min(pa, uint32_t(clamp01(color.g) * ca * 255.0f + 0.5f)),
                            std::min(pa, uint32_t(clamp01(color.b) * ca * 255.0f + 0.5f)), pa};
    if (pa == 0) return;

    const CapsuleGeom g(a, b, radius);
    auto clampC = [](float v) { return std::clamp(v, -kMaxCoord, kMaxCoord); };
    const int px0 = int(std::floor(clampC(minX - g.R))), px1 = int(std::ceil(clampC(std::max(a.x, b.x) + g.R)));
    const int py0 = int(std::floor(clampC(minY - g.R))), py1 = int(std::ceil(clampC(std::max(a.y, b.y) + g.R)));
    ++I.version;

    int spanLo[kTile], spanHi[kTile];
    for (int ty = py0 >> 6; ty <= (py1 - 1) >> 6; ++ty) {
        const int r0 = std::max(py0, ty * kTile) - ty * kTile, r1 = std::min(py1, ty * kTile + kTile) - ty * kTile;
        int bandLo = px1, bandHi = px0;  // pixel columns, [lo, hi)
        for (int r = r0; r < r1; ++r) {
            float lo, hi;
            spanLo[r] = spanHi[r] = 0;
            if (!rowInterval(g, b, float(ty * kTile + r) + 0.5f, lo, hi)) continue;
            // Pixel centres x + 0.5 inside [lo, hi], one pixel of slack for rounding.
            spanLo[r] = std::max(px0, int(std::floor(lo - 0.5f)));
            spanHi[r] = std::min(px1, int(std::ceil(hi - 0.5f)) + 2);
            if (spanLo[r] >= spanHi[r]) { spanLo[r] = spanHi[r] = 0; continue; }
            bandLo = std::min(bandLo, spanLo[r]);
            bandHi = std::max(bandHi, spanHi[r]);
        }
        if (bandLo >= bandHi) continue;
        for (int tx = bandLo >> 6; tx <= (bandHi - 1) >> 6; ++tx) {
            Tile* t = nullptr;  // made on the first covered pixel
            for (int r = r0; r < r1; ++r) {
                const int c0 = std::max(spanLo[r], tx * kTile) - tx * kTile;
                const int c1 = std::min(spanHi[r], tx * kTile + kTile) - tx * kTile;
                if (c0 >= c1) continue;
                const float yc = float(ty * kTile + r) + 0.5f;
                int first = kTile, last = -1;
                uint8_t* row = nullptr;
                for (int c = c0; c < c1; ++c) {
                    const float cov = g.coverage(float(tx * kTile + c) + 0.5f, yc);
                    const uint32_t m = uint32_t(cov * 255.0f + 0.5f);
                    if (m == 0) continue;
                    if (!row) {
                        if (!t) t = I.get(tx, ty);
                        row = t->row(r);
                    }
                    uint8_t* p = row + 4 * c;
                    const uint8_t before = p[3];
                    if (m == 255 && pa == 255) {
                        p[0] = uint8_t(pc[0]); p[1] = uint8_t(pc[1]); p[2] = uint8_t(pc[2]); p[3] = 255;
                    } else {
                        const uint32_t sa = m == 255 ? pa : div255(pa * m);
                        if (sa == 0) continue;
                        if (m == 255) overPixel(p, pc[0], pc[1], pc[2], sa);
                        else overPixel(p, div255(pc[0] * m), div255(pc[1] * m), div255(pc[2] * m), sa);
                    }
                    if (before != 255 && p[3] == 255) {
                        ++t->opaqueInRow[r];
                        ++t->opaque;
                    }
                    first = std::min(first, c);
                    last = c;
                }
                if (last >= 0) {
                    t->lo[r] = uint8_t(std::min<int>(t->lo[r], first));
                    t->hi[r] = uint8_t(std::max<int>(t->hi[r], last + 1));
                    t->version = I.version;
                }
            }
        }
    }
}

void CapsuleLayer::clear() {
    if (!impl_) impl_ = std::make_unique<Impl>();
    Impl& I = *impl_;
    I.tiles.clear();
    I.count = 0;
    I.bounds = Rect();
    I.tx0 = I.ty0 = 0;
    I.tx1 = I.ty1 = -1;
    ++I.version;
    I.fValid = false;
    I.flat = Image();
}

bool CapsuleLayer::empty() const { return !impl_ || impl_->count == 0; }

Rect CapsuleLayer::bounds() const { return (impl_ && impl_->count) ? impl_->bounds : Rect(); }

uint8_t CapsuleLayer::alphaAt(Vec2 p) const {
    if (!impl_ || !std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) >= kMaxCoord ||
        std::fabs(p.y) >= kMaxCoord)
        return 0;
    const int x = int(std::floor(p.x)), y = int(std::floor(p.y));
    const Tile* t = impl_->find(x >> 6, y >> 6);
    return t ? t->row(y & 63)[4 * (x & 63) + 3] : 0;
}

const Image* CapsuleLayer::Impl::flatten() const {
    if (tiles.empty()) return nullptr;
    const int64_t w = int64_t(tx1 - tx0 + 1) * kTile, h = int64_t(ty1 - ty0 + 1) * kTile;
    if (w * h > kMaxFlatPixels) {
        if (!warnedTooLarge) logError("render", "capsule layer too large to transform (%lld x %lld px); not drawn",
                                      (long long)w, (long long)h);
        warnedTooLarge = true;
        return nullptr;
    }
    if (fValid && fVersion == version) return &flat;
    const bool sameExtent = fValid && fTx0 == tx0 && fTx1 == tx1 && fTy0 == ty0 && fTy1 == ty1;
    if (!sameExtent) {
        flat = Image(int(w), int(h));
        fTx0 = tx0; fTx1 = tx1; fTy0 = ty0; fTy1 = ty1;
    }
    for (const auto& kv : tiles) {
        const Tile& t = *kv.second;
        if (sameExtent && t.version <= fVersion) continue;
        for (int r = 0; r < kTile; ++r) {
            uint8_t* d = flat.row((fTy1 - t.ty) * kTile + kTile - 1 - r) + size_t(t.tx - fTx0) * kTile * 4;
            std::memcpy(d, t.row(r), kTile * 4);
        }
    }
    fVersion = version;
    fValid = true;
    return &flat;
}

void CapsuleLayer::composite(Image& dst, const Affine& localToDst, const raster::Paint& paint) const {
    if (!impl_ || impl_->tiles.empty() || dst.empty()) return;
    const Impl& I = *impl_;
    const Factors f = factorsOf(paint);
    if (f.invisible()) return;
    const DAffine m = DAffine::from(localToDst);
    int ox, oy;
    if (!yFlipTranslation(m, ox, oy)) {
        const Image* flat = I.flatten();
        if (!flat) return;
        const DAffine srcToLayer{1, 0, 0, -1, double(I.fTx0) * kTile, double(I.fTy1 + 1) * kTile};
        drawImageD(dst, *flat, IntRect{0, 0, flat->width, flat->height}, srcToLayer.then(m), paint);
        return;
    }
    const Mask* clip = paint.clip;
    int limW = dst.width, limH = dst.height;
    if (clip) {
        if (clip->coverage.size() < size_t(std::max(clip->width, 0)) * size_t(std::max(clip->height, 0))) return;
        limW = std::min(limW, clip->width);
        limH = std::min(limH, clip->height);
    }
    const bool plain = f.identity() && !clip;
    for (const auto& kv : I.tiles) {
        const Tile& t = *kv.second;
        // Layer pixel (x, y) lands on dst (x + ox, oy - 1 - y).
        const int64_t X0 = int64_t(t.tx) * kTile + ox, Ytop = int64_t(oy) - 1 - int64_t(t.ty) * kTile;
        const int c0 = int(std::clamp<int64_t>(-X0, 0, kTile)), c1 = int(std::clamp<int64_t>(limW - X0, 0, kTile));
        const int r0 = int(std::clamp<int64_t>(Ytop - (limH - 1), 0, kTile)), r1 = int(std::clamp<int64_t>(Ytop + 1, 0, kTile));
        if (c0 >= c1 || r0 >= r1) continue;
        for (int r = r0; r < r1; ++r) {
            const int lo = std::max<int>(c0, t.lo[r]), hi = std::min<int>(c1, t.hi[r]);
            if (lo >= hi) continue;
            const int y = int(Ytop - r);
            uint8_t* d = dst.row(y) + size_t(X0 + lo) * 4;
            const uint8_t* s = t.row(r) + lo * 4;
            if (plain && t.opaqueInRow[r] == kTile) copyPixels(d, s, hi - lo);
            else paintRow(d, s, hi - lo, f, clip ? clip->coverage.data() + size_t(y) * clip->width + (X0 + lo) : nullptr);
        }
    }
}

void CapsuleLayer::compositeToMask(Mask& dst, const Affine& localToDst, float alphaThreshold, const Mask* clip) const {
    if (!impl_ || impl_->tiles.empty() || dst.width <= 0 || dst.height <= 0 ||
        dst.coverage.size() < size_t(dst.width) * size_t(dst.height))
        return;
    const Impl& I = *impl_;
    const DAffine m = DAffine::from(localToDst);
    int ox, oy;
    if (!yFlipTranslation(m, ox, oy)) {
        const Image* flat = I.flatten();
        if (!flat) return;
        const DAffine srcToLayer{1, 0, 0, -1, double(I.fTx0) * kTile, double(I.fTy1 + 1) * kTile};
        drawImageToMaskD(dst, *flat, IntRect{0, 0, flat->width, flat->height}, srcToLayer.then(m), 1.0f,
                         alphaThreshold, clip);
        return;
    }
    int limW = dst.width, limH = dst.height;
    if (clip) {
        if (clip->coverage.size() < size_t(std::max(clip->width, 0)) * size_t(std::max(clip->height, 0))) return;
        limW = std::min(limW, clip->width);
        limH = std::min(limH, clip->height);
    }
    const Threshold th(alphaThreshold);
    for (const auto& kv : I.tiles) {
        const Tile& t = *kv.second;
        const int64_t X0 = int64_t(t.tx) * kTile + ox, Ytop = int64_t(oy) - 1 - int64_t(t.ty) * kTile;
        const int c0 = int(std::clamp<int64_t>(-X0, 0, kTile)), c1 = int(std::clamp<int64_t>(limW - X0, 0, kTile));
        const int r0 = int(std::clamp<int64_t>(Ytop - (limH - 1), 0, kTile)), r1 = int(std::clamp<int64_t>(Ytop + 1, 0, kTile));
        if (c0 >= c1 || r0 >= r1) continue;
        for (int r = r0; r < r1; ++r) {
            const int lo = std::max<int>(c0, t.lo[r]), hi = std::min<int>(c1, t.hi[r]);
            if (lo >= hi) continue;
            const int y = int(Ytop - r);
            uint8_t* d = dst.coverage.data() + size_t(y) * dst.width + size_t(X0 + lo);
            const uint8_t* cl = clip ? clip->coverage.data() + size_t(y) * clip->width + size_t(X0 + lo) : nullptr;
            const uint8_t* s = t.row(r) + lo * 4 + 3;
            for (int k = 0; k < hi - lo; ++k) {
                uint32_t c = th.apply(s[4 * k]);
                if (cl) c = div255(c * cl[k]);
                if (c > d[k]) d[k] = uint8_t(c);
            }
        }
    }
}

}  // namespace eng
