// CapsuleLayer: capsules rasterized once into sparse 64 x 64 tiles of
// premultiplied RGBA. Tiles keep per-row touched spans and opaque counts so
// that compositing copies what is solid, blends only what was drawn and
// skips the rest.
#include "engine/render/capsule_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/log.h"
#include "engine/render/detail/capsule_geometry.h"
#include "engine/render/detail/pixel_ops.h"
#include "engine/render/detail/quad_scan.h"
#include "engine/render/detail/simd_paths.h"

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

// Columns [c0, c1) (multiples of four) of a tile row where the capsule's
// coverage is full: the colour itself when opaque, else the colour over what
// is there, as the per-pixel path paints coverage 255. Counts the pixels
// that became opaque.
void fillFull(uint8_t* row, int c0, int c1, bool opaqueColour, __m128i colour16, __m128i colour4,
              uint8_t& opaqueInRow, int& opaque) {
    const __m128i alphaOnly = _mm_set1_epi32(int32_t(0xFF000000u)), zero = _mm_setzero_si128();
    __m128i wasOpaque = zero, isOpaque = zero;  // per lane: minus the count
    for (int c = c0; c < c1; c += 4) {
        uint8_t* p = row + 4 * c;
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        wasOpaque = _mm_add_epi32(wasOpaque, _mm_cmpeq_epi32(_mm_and_si128(dst, alphaOnly), alphaOnly));
        if (opaqueColour) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), colour4);
            continue;
        }
        const __m128i out = _mm_packus_epi16(over16(colour16, _mm_unpacklo_epi8(dst, zero)),
                                             over16(colour16, _mm_unpackhi_epi8(dst, zero)));
        isOpaque = _mm_add_epi32(isOpaque, _mm_cmpeq_epi32(_mm_and_si128(out, alphaOnly), alphaOnly));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
    }
    auto sum = [](__m128i v) {
        v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
        v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
        return -_mm_cvtsi128_si32(v);
    };
    // Alpha never decreases under source-over, so the new opaque pixels are
    // those opaque now less those opaque before.
    const int after = opaqueColour ? c1 - c0 : sum(isOpaque);
    const int became = after - sum(wasOpaque);
    opaqueInRow = uint8_t(opaqueInRow + became);
    opaque += became;
}

uint64_t tileKey(int tx, int ty) { return (uint64_t(uint32_t(ty)) << 32) | uint32_t(tx); }

bool yFlipTranslation(const DAffine& m, int& ox, int& oy) {
    return integerTranslation(DAffine{1, 0, 0, -1, 0, 0}.then(m), ox, oy);
}

}  // namespace

struct CapsuleLayer::Impl {
    std::unordered_map<uint64_t, std::unique_ptr<Tile>> tiles;
    size_t count = 0;
    Rect bounds;
    // Pixel columns [areaX0, areaX1) and rows [areaY0, areaY1) ever kept.
    int areaX0 = int(-kMaxCoord), areaX1 = int(kMaxCoord), areaY0 = int(-kMaxCoord), areaY1 = int(kMaxCoord);
    bool warnedBadInput = false;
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
    const Image* flatPicture(const DAffine& m, DAffine& pictureToDst) const;
    template <class RowFn>
    void forEachTargetRow(int ox, int oy, int limW, int limH, RowFn&& row) const;
};

CapsuleLayer::CapsuleLayer() : impl_(std::make_unique<Impl>()) {}
CapsuleLayer::~CapsuleLayer() = default;
CapsuleLayer::CapsuleLayer(CapsuleLayer&&) noexcept = default;
CapsuleLayer& CapsuleLayer::operator=(CapsuleLayer&&) noexcept = default;

void CapsuleLayer::setDrawableArea(const Rect& area) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    auto clampC = [](float v) { return std::clamp(v, -kMaxCoord, kMaxCoord); };
    impl_->areaX0 = int(std::floor(clampC(area.getMinX())));
    impl_->areaX1 = int(std::ceil(clampC(area.getMaxX())));
    impl_->areaY0 = int(std::floor(clampC(area.getMinY())));
    impl_->areaY1 = int(std::ceil(clampC(area.getMaxY())));
}

size_t CapsuleLayer::tileCount() const { return impl_ ? impl_->tiles.size() : 0; }

void CapsuleLayer::addCapsule(Vec2 a, Vec2 b, float radius, Color4F color) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    Impl& I = *impl_;
    // Beyond 2^24 float coordinates are no longer whole pixels apart.
    auto sensible = [](float v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoord; };
    if (!(sensible(a.x) && sensible(a.y) && sensible(b.x) && sensible(b.y) && sensible(radius) && radius >= 0)) {
        if (!I.warnedBadInput)
            log("render", "capsule (%g, %g)-(%g, %g) radius %g ignored: not finite, negative or beyond any drawing "
                "(2^24); further ones on this layer are ignored silently", double(a.x), double(a.y), double(b.x),
                double(b.y), double(radius));
        I.warnedBadInput = true;
        return;
    }
    const float minX = std::min(a.x, b.x), minY = std::min(a.y, b.y);
    Rect rb(minX - radius, minY - radius, std::fabs(b.x - a.x) + 2 * radius, std::fabs(b.y - a.y) + 2 * radius);
    // What lies outside the drawable area is never kept, nor counted in the bounds.
    const float bx0 = std::max(rb.getMinX(), float(I.areaX0)), bx1 = std::min(rb.getMaxX(), float(I.areaX1));
    const float by0 = std::max(rb.getMinY(), float(I.areaY0)), by1 = std::min(rb.getMaxY(), float(I.areaY1));
    if (bx0 > bx1 || by0 > by1) return;
    rb = Rect(bx0, by0, bx1 - bx0, by1 - by0);
    I.bounds = I.count ? I.bounds.unionWithRect(rb) : rb;
    ++I.count;

    const float ca = clamp01(color.a);
    if (ca == 0) return;
    const uint32_t pa = uint32_t(ca * 255.0f + 0.5f);
    const uint32_t pc[4] = {std::min(pa, uint32_t(clamp01(color.r) * ca * 255.0f + 0.5f)),
                            std::min(pa, uint32_t(clamp01(color.g) * ca * 255.0f + 0.5f)),
                            std::min(pa, uint32_t(clamp01(color.b) * ca * 255.0f + 0.5f)), pa};
    if (pa == 0) return;
    const __m128i colour16 = _mm_setr_epi16(short(pc[0]), short(pc[1]), short(pc[2]), short(pc[3]), short(pc[0]),
                                            short(pc[1]), short(pc[2]), short(pc[3]));
    const __m128i colour4 = _mm_packus_epi16(colour16, colour16);

    const CapsuleGeom g(a, b, radius);
    auto clampC = [](float v) { return std::clamp(v, -kMaxCoord, kMaxCoord); };
    // Pixel extent of the capsule, clipped to the drawable area: the walks
    // below never leave it, however far the capsule reaches.
    const int px0 = std::max(I.areaX0, int(std::floor(clampC(minX - g.R))));
    const int px1 = std::min(I.areaX1, int(std::ceil(clampC(std::max(a.x, b.x) + g.R))));
    const int py0 = std::max(I.areaY0, int(std::floor(clampC(minY - g.R))));
    const int py1 = std::min(I.areaY1, int(std::ceil(clampC(std::max(a.y, b.y) + g.R))));
    if (px0 >= px1 || py0 >= py1) return;
    ++I.version;

    const CapsuleRows rows(a, b, radius, px0, px1);
    CoverageRow cov(g);
    int spanLo[kTile], spanHi[kTile], fullLo[kTile], fullHi[kTile];
    for (int ty = py0 >> 6; ty <= (py1 - 1) >> 6; ++ty) {
        const int r0 = std::max(py0, ty * kTile) - ty * kTile, r1 = std::min(py1, ty * kTile + kTile) - ty * kTile;
        int bandLo = px1, bandHi = px0;  // pixel columns, [lo, hi)
        rows.rows(ty * kTile, r0, r1, spanLo, spanHi, fullLo, fullHi, bandLo, bandHi);
        if (bandLo >= bandHi) continue;
        for (int tx = bandLo >> 6; tx <= (bandHi - 1) >> 6; ++tx) {
            Tile* t = nullptr;  // made on the first covered pixel
            for (int r = r0; r < r1; ++r) {
                const int c0 = std::max(spanLo[r], tx * kTile) - tx * kTile;
                const int c1 = std::min(spanHi[r], tx * kTile + kTile) - tx * kTile;
                if (c0 >= c1) continue;
                cov.setRow(g, float(ty * kTile + r) + 0.5f);
                int spanFirst = kTile, spanLast = -1;
                uint8_t* row = nullptr;
                // Groups of four fully covered columns: [f0, f1), aligned, inside [c0, c1).
                const int f0 = (std::max(c0, fullLo[r] - tx * kTile) + 3) & ~3;
                const int f1 = std::min(c1, fullHi[r] - tx * kTile) & ~3;
                // Groups of four columns, aligned so they never leave the tile row.
                for (int c = c0 & ~3; c < c1; c += 4) {
                    if (c == f0 && f0 < f1) {
                        if (!row) {
                            if (!t) t = I.get(tx, ty);
                            row = t->row(r);
                        }
                        fillFull(row, f0, f1, pa == 255, colour16, colour4, t->opaqueInRow[r], t->opaque);
                        spanFirst = std::min(spanFirst, f0);
                        spanLast = f1 - 1;
                        c = f1 - 4;
                        continue;
                    }
                    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
                    // Same rounding as the scalar form: m = int(coverage * 255 + 0.5).
                    __m128i m = cov.alpha4(_mm_add_epi32(_mm_set1_epi32(tx * kTile + c), lanes));
                    if (c < c0 || c + 4 > c1) {
                        const __m128i col = _mm_add_epi32(_mm_set1_epi32(c), lanes);
                        m = _mm_and_si128(m, _mm_andnot_si128(_mm_cmplt_epi32(col, _mm_set1_epi32(c0)),
                                                              _mm_cmplt_epi32(col, _mm_set1_epi32(c1))));
                    }
                    const int covered = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(m, _mm_setzero_si128())));
                    if (!covered) continue;
                    if (!row) {
                        if (!t) t = I.get(tx, ty);
                        row = t->row(r);
                    }
                    uint8_t* p = row + 4 * c;
                    const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                    const __m128i ones = _mm_set1_epi8(char(0xFF));
                    const int before = _mm_movemask_epi8(_mm_cmpeq_epi8(dst, ones)) & 0x8888;
                    if (pa == 255 && _mm_movemask_epi8(_mm_cmpeq_epi32(m, _mm_set1_epi32(255))) == 0xFFFF) {
                        // Inside an opaque capsule: the colour itself.
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), colour4);
                        const int became = 4 - (int(((unsigned(before >> 3) & 0x1111u) * 0x1111u) >> 12) & 0xF);
                        t->opaqueInRow[r] = uint8_t(t->opaqueInRow[r] + became);
                        t->opaque += became;
                        spanFirst = std::min(spanFirst, c);
                        spanLast = c + 3;
                        continue;
                    }
                    const __m128i m16 = _mm_packs_epi32(m, m);                 // m0 m1 m2 m3 ...
                    const __m128i mm = _mm_unpacklo_epi16(m16, m16);           // m0 m0 m1 m1 m2 m2 m3 m3
                    const __m128i mLo = _mm_unpacklo_epi32(mm, mm), mHi = _mm_unpackhi_epi32(mm, mm);
                    const __m128i zero = _mm_setzero_si128();
                    const __m128i outLo = over16(div255x16(_mm_mullo_epi16(colour16, mLo)), _mm_unpacklo_epi8(dst, zero));
                    const __m128i outHi = over16(div255x16(_mm_mullo_epi16(colour16, mHi)), _mm_unpackhi_epi8(dst, zero));
                    const __m128i out = _mm_packus_epi16(outLo, outHi);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
                    // Alpha never decreases under source-over: count pixels that became opaque.
                    const int after = _mm_movemask_epi8(_mm_cmpeq_epi8(out, ones)) & 0x8888;
                    const int newly = after & ~before;  // bits 3, 7, 11, 15
                    // Sum of bits 3, 7, 11, 15: moved to 0, 4, 8, 12 and added into bits 12..15.
                    const int became = int(((unsigned(newly >> 3) & 0x1111u) * 0x1111u) >> 12) & 0xF;
                    t->opaqueInRow[r] = uint8_t(t->opaqueInRow[r] + became);
                    t->opaque += became;
                    spanFirst = std::min(spanFirst, c + __builtin_ctz(unsigned(covered)));
                    spanLast = c + 31 - __builtin_clz(unsigned(covered));
                }
                if (spanLast >= 0) {
                    t->lo[r] = uint8_t(std::min<int>(t->lo[r], spanFirst));
                    t->hi[r] = uint8_t(std::max<int>(t->hi[r], spanLast + 1));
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

size_t CapsuleLayer::memoryBytes() const {
    if (!impl_) return 0;
    return impl_->tiles.size() * (sizeof(Tile) + 4 * sizeof(void*)) + impl_->flat.pixels.capacity();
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

// The tile rows that land inside [0, limW) x [0, limH) of the target when
// layer pixel (x, y) goes to (x + ox, oy - 1 - y): row(tile, r, lo, hi, y, x)
// for tile row r, its drawn columns [lo, hi) that land inside, target row y
// and the target column x of lo.
template <class RowFn>
void CapsuleLayer::Impl::forEachTargetRow(int ox, int oy, int limW, int limH, RowFn&& row) const {
    for (const auto& kv : tiles) {
        const Tile& t = *kv.second;
        const int64_t X0 = int64_t(t.tx) * kTile + ox, Ytop = int64_t(oy) - 1 - int64_t(t.ty) * kTile;
        const int c0 = int(std::clamp<int64_t>(-X0, 0, kTile)), c1 = int(std::clamp<int64_t>(limW - X0, 0, kTile));
        const int r0 = int(std::clamp<int64_t>(Ytop - (limH - 1), 0, kTile)), r1 = int(std::clamp<int64_t>(Ytop + 1, 0, kTile));
        if (c0 >= c1 || r0 >= r1) continue;
        for (int r = r0; r < r1; ++r) {
            const int lo = std::max<int>(c0, t.lo[r]), hi = std::min<int>(c1, t.hi[r]);
            if (lo >= hi) continue;
            row(t, r, lo, hi, int(Ytop - r), int(X0 + lo));
        }
    }
}

// For a transform other than a whole-pixel translation: the flattened tiles
// and the transform that draws them as a picture; null when there is none.
const Image* CapsuleLayer::Impl::flatPicture(const DAffine& m, DAffine& pictureToDst) const {
    const Image* flat = flatten();
    if (!flat) return nullptr;
    const DAffine srcToLayer{1, 0, 0, -1, double(fTx0) * kTile, double(fTy1 + 1) * kTile};
    pictureToDst = srcToLayer.then(m);
    return flat;
}

void CapsuleLayer::composite(Image& dst, const Affine& localToDst, const raster::Paint& paint) const {
    if (!impl_ || impl_->tiles.empty() || dst.empty()) return;
    const Impl& I = *impl_;
    const Factors f = factorsOf(paint);
    if (f.invisible()) return;
    const DAffine m = DAffine::from(localToDst);
    int ox, oy;
    if (!yFlipTranslation(m, ox, oy)) {
        DAffine toDst;
        if (const Image* flat = I.flatPicture(m, toDst))
            drawImageD(dst, *flat, IntRect{0, 0, flat->width, flat->height}, toDst, paint);
        return;
    }
    const Mask* clip = paint.clip;
    int limW, limH;
    if (!drawArea(dst.width, dst.height, clip, limW, limH)) return;
    const bool plain = f.identity() && !clip;
    const auto paintRow = rowRoutines().paintRow;
    // (Held here: the row writes may alias anything, so members would be reloaded.)
    uint8_t* const pixels = dst.pixels.data();
    const size_t stride = size_t(dst.width) * 4;
    const uint8_t* const cover = clip ? clip->coverage.data() : nullptr;
    const size_t coverStride = clip ? size_t(clip->width) : 0;
    I.forEachTargetRow(ox, oy, limW, limH, [&](const Tile& t, int r, int lo, int hi, int y, int x) {
        uint8_t* d = pixels + size_t(y) * stride + size_t(x) * 4;
        const uint8_t* s = t.row(r) + lo * 4;
        if (plain && t.opaqueInRow[r] == kTile) copyPixels(d, s, hi - lo);
        else paintRow(d, s, hi - lo, f, cover ? cover + size_t(y) * coverStride + size_t(x) : nullptr);
    });
}

void CapsuleLayer::compositeToMask(Mask& dst, const Affine& localToDst, float alphaThreshold, const Mask* clip) const {
    if (!impl_ || impl_->tiles.empty() || dst.width <= 0 || dst.height <= 0 ||
        dst.coverage.size() < size_t(dst.width) * size_t(dst.height))
        return;
    const Impl& I = *impl_;
    const DAffine m = DAffine::from(localToDst);
    int ox, oy;
    if (!yFlipTranslation(m, ox, oy)) {
        DAffine toDst;
        if (const Image* flat = I.flatPicture(m, toDst))
            drawImageToMaskD(dst, *flat, IntRect{0, 0, flat->width, flat->height}, toDst, 1.0f, alphaThreshold, clip);
        return;
    }
    int limW, limH;
    if (!drawArea(dst.width, dst.height, clip, limW, limH)) return;
    const Threshold th(alphaThreshold);
    uint8_t* const out = dst.coverage.data();
    const size_t stride = size_t(dst.width);
    const uint8_t* const cover = clip ? clip->coverage.data() : nullptr;
    const size_t coverStride = clip ? size_t(clip->width) : 0;
    I.forEachTargetRow(ox, oy, limW, limH, [out, stride, cover, coverStride, &th](const Tile& t, int r, int lo, int hi,
                                                                                 int y, int x) {
        alphaToMaskRow(out + size_t(y) * stride + size_t(x), t.row(r) + lo * 4, hi - lo, 256, th,
                       cover ? cover + size_t(y) * coverStride + size_t(x) : nullptr);
    });
}

}  // namespace eng
