// Picture drawing: clear, and drawImage with its three paths (integer
// translation, axis-aligned scale, general affine), all bilinear in the
// sense of quad_scan.h and exact to the byte against each other. The
// translation and general paths go through the row routines chosen for the
// processor (simd_paths.h); the SSE2 ones are here.
#include "engine/render/rasterizer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/render/detail/pixel_ops.h"
#include "engine/render/detail/quad_scan.h"
#include "engine/render/detail/simd_paths.h"

namespace eng::raster {

using namespace detail;

void clear(Image& dst, Color4B c) {
    dst.opaque = false;  // the flag is a decoder's promise; a frame does not keep it
    if (!dst.valid()) return;
    const uint8_t v[4] = {c.r, c.g, c.b, c.a};
    uint8_t* first = dst.row(0);
    for (int x = 0; x < dst.width; ++x) std::memcpy(first + 4 * x, v, 4);
    for (int y = 1; y < dst.height; ++y) std::memcpy(dst.row(y), first, size_t(dst.width) * 4);
}

void drawImage(Image& dst, const Image& src, const IntRect& srcRect, const Affine& toDst, const Paint& paint) {
    drawImageD(dst, src, srcRect, DAffine::from(toDst), paint);
}

bool drawImageCoversAll(const Image& dst, const Image& src, const IntRect& srcRect, const Affine& toDst,
                        const Paint& paint) {
    if (dst.empty() || !src.opaque || paint.clip) return false;
    // Alpha times 256/256 stays 255, so source-over gives the source alone.
    if (factorsOf(paint).f[3] != 256) return false;
    IntRect r;
    DAffine m;
    int ox, oy;
    if (!clampSource(src, srcRect, DAffine::from(toDst), r, m) || !integerTranslation(m, ox, oy)) return false;
    return ox <= 0 && oy <= 0 && int64_t(ox) + r.w >= dst.width && int64_t(oy) + r.h >= dst.height;
}

namespace detail {
namespace {

// Weight vectors by 1/128 step, so a sample loads them instead of building
// them from a scalar (measurably cheaper in the inner loop).
struct WeightTables {
    __m128i vertical[128];    // wy in all eight 16-bit lanes
    __m128i horizontal[128];  // (128 - wx, wx) pairs for madd
    WeightTables() {
        for (int w = 0; w < 128; ++w) {
            vertical[w] = _mm_set1_epi16(short(w));
            horizontal[w] = _mm_set1_epi32((w << 16) | (128 - w));
        }
    }
};
const WeightTables& weights() {
    static const WeightTables t;
    return t;
}

// The two texel pairs (top row, bottom row) of one sample, and its weights.
struct Taps {
    __m128i top, bot;  // 8 bytes each: left and right texel
    __m128i wy;        // wy in all 16-bit lanes
    __m128i wx;        // (128 - wx, wx) pairs
};

// All four taps inside the picture.
inline Taps taps(const WeightTables& W, const uint8_t* base, ptrdiff_t stride, int64_t U, int64_t V) {
    const int64_t qu = U >> 25, qv = V >> 25;
    const uint8_t* p = base + (qv >> 7) * stride + (qu >> 7) * 4;
    return {_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride)), W.vertical[qv & 127],
            W.horizontal[qu & 127]};
}

// Taps outside the w x h picture read as transparent.
inline Taps tapsChecked(const WeightTables& W, const uint8_t* base, ptrdiff_t stride, int w, int h, int64_t U,
                        int64_t V) {
    const int64_t qu = U >> 25, qv = V >> 25;
    const int64_t i0 = qu >> 7, j0 = qv >> 7;
    uint32_t t[2][2] = {};
    for (int dj = 0; dj < 2; ++dj) {
        if (j0 + dj < 0 || j0 + dj >= h) continue;
        for (int di = 0; di < 2; ++di)
            if (i0 + di >= 0 && i0 + di < w) std::memcpy(&t[dj][di], base + (j0 + dj) * stride + (i0 + di) * 4, 4);
    }
    auto pair = [](uint32_t l, uint32_t r) { return _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(l)), _mm_cvtsi32_si128(int(r))); };
    return {pair(t[0][0], t[0][1]), pair(t[1][0], t[1][1]), W.vertical[qv & 127], W.horizontal[qu & 127]};
}

// One bilinear sample as four i32 lanes (r, g, b, a).
inline __m128i bilinear(const Taps& t) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(t.top, zero), bot = _mm_unpacklo_epi8(t.bot, zero);
    // top * (128 - wy) + bot * wy, without leaving 16 bits
    const __m128i v = _mm_add_epi16(_mm_slli_epi16(top, 7), _mm_mullo_epi16(_mm_sub_epi16(bot, top), t.wy));
    const __m128i pairs = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));  // left/right per channel
    const __m128i s = _mm_madd_epi16(pairs, t.wx);
    return _mm_srai_epi32(_mm_add_epi32(s, _mm_set1_epi32(8192)), 14);
}

template <bool kMod, bool kClip>
inline __m128i paint16(__m128i s, __m128i fv, const uint8_t* cl, int i) {
    if (kMod) s = modulate16(s, fv);
    if (kClip) s = div255x16(_mm_mullo_epi16(s, coverage16(cl + i)));
    return s;
}

template <bool kMod, bool kClip>
void bilinearSpan(uint8_t* d, const uint8_t* cl, int n, const uint8_t* base, ptrdiff_t stride, int64_t U,
                  int64_t V, int64_t DU, int64_t DV, const Factors& f) {
    // (Stepping the tap positions in 32-bit lanes instead of scalar 64-bit
    // measured slower here: the offsets then go through memory.)
    const WeightTables& W = weights();
    const __m128i fv = factors16(f), zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const Taps t0 = taps(W, base, stride, U, V), t1 = taps(W, base, stride, U + DU, V + DV);
        const Taps t2 = taps(W, base, stride, U + 2 * DU, V + 2 * DV), t3 = taps(W, base, stride, U + 3 * DU, V + 3 * DV);
        U += 4 * DU;
        V += 4 * DV;
        // Transparent texels (a sprite's surround) leave the target alone.
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_or_si128(t0.top, t0.bot), _mm_or_si128(t1.top, t1.bot)),
                                         _mm_or_si128(_mm_or_si128(t2.top, t2.bot), _mm_or_si128(t3.top, t3.bot)));
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) & 0xFF) == 0xFF) continue;
        const __m128i lo = paint16<kMod, kClip>(_mm_packs_epi32(bilinear(t0), bilinear(t1)), fv, cl, i);
        const __m128i hi = paint16<kMod, kClip>(_mm_packs_epi32(bilinear(t2), bilinear(t3)), fv, cl, i + 2);
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i));
        const __m128i outLo = over16(lo, _mm_unpacklo_epi8(dst, zero));
        const __m128i outHi = over16(hi, _mm_unpackhi_epi8(dst, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_packus_epi16(outLo, outHi));
    }
    for (; i < n; ++i, U += DU, V += DV) {
        alignas(16) uint32_t s[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(s), bilinear(taps(W, base, stride, U, V)));
        paintPixel(d + 4 * i, s, f, kMod, kClip ? cl[i] : 255);
    }
}

using SpanFn = void (*)(uint8_t*, const uint8_t*, int, const uint8_t*, ptrdiff_t, int64_t, int64_t, int64_t, int64_t,
                        const Factors&);

SpanFn pickSpan(bool mod, bool clip) {
    if (mod) return clip ? bilinearSpan<true, true> : bilinearSpan<true, false>;
    return clip ? bilinearSpan<false, true> : bilinearSpan<false, false>;
}

// Axis-aligned scale: a row's two source rows are blended vertically once
// (weights constant along the row), then each pixel only interpolates
// horizontally between two blended texels. Same integers as bilinear().
template <bool kMod, bool kClip>
void axisSpan(uint8_t* d, const uint8_t* cl, int n, const int16_t* vt, const int32_t* col, const uint8_t* wxs,
              const Factors& f) {
    const WeightTables& W = weights();
    const __m128i fv = factors16(f), zero = _mm_setzero_si128(), round = _mm_set1_epi32(8192);
    auto h = [&](int k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(vt + col[k]));
        const __m128i pairs = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
        return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, W.horizontal[wxs[k]]), round), 14);
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i lo = paint16<kMod, kClip>(_mm_packs_epi32(h(i), h(i + 1)), fv, cl, i);
        const __m128i hi = paint16<kMod, kClip>(_mm_packs_epi32(h(i + 2), h(i + 3)), fv, cl, i + 2);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(lo, hi), zero)) == 0xFFFF) continue;
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i));
        const __m128i outLo = over16(lo, _mm_unpacklo_epi8(dst, zero));
        const __m128i outHi = over16(hi, _mm_unpackhi_epi8(dst, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_packus_epi16(outLo, outHi));
    }
    for (; i < n; ++i) {
        alignas(16) uint32_t px[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(px), h(i));
        paintPixel(d + 4 * i, px, f, kMod, kClip ? cl[i] : 255);
    }
}

// Target pixels [x0, x1) x [y0, y1) of a draw: the draw area cut to the scissor.
struct Box {
    int x0, y0, x1, y1;
};

void blitTranslated(Image& dst, const uint8_t* base, ptrdiff_t stride, bool srcOpaque, int w, int h, int ox, int oy,
                    const Box& box, const Factors& f, const Mask* clip) {
    const int x0 = int(std::max<int64_t>(box.x0, ox)), y0 = int(std::max<int64_t>(box.y0, oy));
    const int x1 = int(std::min<int64_t>(box.x1, int64_t(ox) + w));
    const int y1 = int(std::min<int64_t>(box.y1, int64_t(oy) + h));
    if (x0 >= x1 || y0 >= y1) return;
    const int n = x1 - x0;
    const bool copy = srcOpaque && f.identity() && !clip;
    if (copy && n == dst.width && ptrdiff_t(n) * 4 == stride) {
        // Whole rows on both sides: one block (a full-screen background).
        std::memcpy(dst.row(y0), base + ptrdiff_t(y0 - oy) * stride + ptrdiff_t(x0 - ox) * 4,
                    size_t(n) * 4 * size_t(y1 - y0));
        return;
    }
    const auto paint = rowRoutines().paintRow;
    for (int y = y0; y < y1; ++y) {
        const uint8_t* s = base + ptrdiff_t(y - oy) * stride + ptrdiff_t(x0 - ox) * 4;
        uint8_t* d = dst.row(y) + size_t(x0) * 4;
        if (copy) copyPixels(d, s, n);
        else paint(d, s, n, f, clipRow(clip, y, x0));
    }
}

// Of the n pixels whose left taps sit at lane offsets col[] (monotonic: the
// picture may be flipped), [k0, k1) holds every one with its offset in
// [lo, hi], widened so that k0 is a multiple of eight and k1 is n or k0
// plus a multiple of eight: the row routines then group these pixels as
// they group the whole span. Empty when none is in.
void paintedColumns(const int32_t* col, int n, int32_t lo, int32_t hi, int& k0, int& k1) {
    const int32_t* end = col + n;
    const int32_t *first, *last;
    if (col[0] <= col[n - 1]) {
        first = std::lower_bound(col, end, lo);
        last = std::upper_bound(first, end, hi);
    } else {
        first = std::partition_point(col, end, [hi](int32_t c) { return c > hi; });
        last = std::partition_point(first, end, [lo](int32_t c) { return c >= lo; });
    }
    k0 = int(first - col);
    k1 = int(last - col);
    if (k0 >= k1) {
        k0 = k1 = 0;
        return;
    }
    k0 &= ~7;
    k1 = std::min(n, k0 + ((k1 - k0 + 7) & ~7));
}

// True when every texel on the border of the w x h picture has alpha 0. A
// pixel with a tap outside the picture then samples only transparent texels
// (its taps inside all lie on that border) and, as edge pixels are painted
// only where the painted alpha is not 0, changes nothing: the edges of each
// row can be left out.
bool borderTransparent(const uint8_t* base, ptrdiff_t stride, int w, int h) {
    auto rowAlpha = [&](const uint8_t* p) {
        unsigned acc = 0;
        for (int i = 0; i < w; ++i) acc |= p[4 * i + 3];
        return acc;
    };
    if (rowAlpha(base) | rowAlpha(base + ptrdiff_t(h - 1) * stride)) return false;
    unsigned acc = 0;
    for (int j = 1; j < h - 1; ++j) acc |= base[j * stride + 3] | base[j * stride + ptrdiff_t(w - 1) * 4 + 3];
    return acc == 0;
}

// The extents of the picture's rows (image.h) from row y0 on, or null when
// it has none.
const RowExtent* extentsFrom(const Image& src, int y0) {
    return src.rowExtents.size() == size_t(src.height) ? src.rowExtents.data() + y0 : nullptr;
}

// The texels of extent e inside [x0, x0 + w), moved to start at x0.
RowExtent within(const RowExtent& e, int x0, int w) {
    const int b = std::max(e.begin - x0, 0), en = std::min(e.end - x0, w);
    return b < en ? RowExtent{b, en} : RowExtent{};
}

// borderTransparent read from the extents (of the picture's rows from its
// first, columns from x0 on): no pixel read. It may say false where the
// pixels say true (a texel of colour with alpha 0), which only draws edge
// pixels that paint nothing.
bool borderClear(const RowExtent* ext, int x0, int w, int h) {
    if (!within(ext[0], x0, w).empty() || !within(ext[h - 1], x0, w).empty()) return false;
    for (int j = 1; j < h - 1; ++j) {
        const RowExtent e = within(ext[j], x0, w);
        if (!e.empty() && (e.begin == 0 || e.end == w)) return false;
    }
    return true;
}

void edgePixels(uint8_t* d, const uint8_t* cl, int k0, int k1, const RowSpan& rs, const uint8_t* base,
                ptrdiff_t stride, int w, int h, const Factors& f, bool mod) {
    const WeightTables& W = weights();
    for (int k = k0; k < k1; ++k) {
        alignas(16) uint32_t s[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(s), bilinear(tapsChecked(W, base, stride, w, h, rs.U + k * rs.DU, rs.V + k * rs.DV)));
        if (s[3] == 0) continue;
        paintPixel(d + 4 * k, s, f, mod, cl ? cl[k] : 255);
    }
}

void drawAxisAligned(Image& dst, const uint8_t* base, ptrdiff_t stride, int w, int h, int x0,
                     const RowExtent* ext, const QuadScan& q, const Factors& f, const Mask* clip) {
    const bool mod = !f.identity();
    const RowRoutines& routines = rowRoutines();
    // Per column (the same for every row): blended-texel lane offset and weight.
    thread_local std::vector<int32_t> col;
    thread_local std::vector<uint8_t> wxs;
    thread_local std::vector<int16_t> vt;
    // Room for a whole row of the target at once, so a picture that grows
    // (a pulsing button) does not reallocate them frame after frame.
    if (col.capacity() < size_t(dst.width)) {
        col.reserve(size_t(dst.width));
        wxs.reserve(size_t(dst.width));
        vt.reserve(size_t(dst.width) * 4 + 16);
    }
    bool haveColumns = false;
    int colX = 0, colBegin = 0, colEnd = 0, iMin = 0, iMax = 0;
    AxisColumns columns;
    if (!axisColumns(q, columns)) return;  // no row has a span
    // A picture with a clear border (most sprites) paints nothing at the edges.
    const bool edgesClear = ext ? borderClear(ext, x0, w, h) : borderTransparent(base, stride, w, h);
    for (int y = q.y0; y < q.y1; ++y) {
        RowSpan rs;
        if (!axisRowSpan(q, columns, y, rs)) continue;
        uint8_t* d = dst.row(y) + size_t(rs.x) * 4;
        const uint8_t* cl = clipRow(clip, y, rs.x);
        if (!edgesClear) edgePixels(d, cl, 0, rs.innerBegin, rs, base, stride, w, h, f, mod);
        if (rs.innerEnd > rs.innerBegin) {
            if (!haveColumns || colX != rs.x || colBegin != rs.innerBegin || colEnd != rs.innerEnd) {
                const int n = rs.innerEnd - rs.innerBegin;
                col.resize(size_t(n));
                wxs.resize(size_t(n));
                iMin = INT32_MAX;
                iMax = INT32_MIN;
                for (int k = 0; k < n; ++k) {
                    const int64_t qu = (rs.U + (rs.innerBegin + k) * rs.DU) >> 25;
                    col[size_t(k)] = int32_t(qu >> 7);
                    wxs[size_t(k)] = uint8_t(qu & 127);
                    iMin = std::min(iMin, col[size_t(k)]);
                    iMax = std::max(iMax, col[size_t(k)]);
                }
                for (int32_t& c : col) c = (c - iMin) * 4;
                const size_t texels = size_t(iMax - iMin + 2) * 4 + 8;
                if (vt.capacity() < texels) vt.reserve(std::max(texels, 2 * vt.capacity()));
                vt.resize(texels);
                haveColumns = true;
                colX = rs.x;
                colBegin = rs.innerBegin;
                colEnd = rs.innerEnd;
            }
            const int64_t qv = rs.V >> 25;  // constant along the row
            const int j = int(qv >> 7);     // its two source rows: j and j + 1, both inside
            const uint8_t* top = base + j * stride;
            // The pixels to paint, [k0, k1) of the inner span: all of it, or
            // with the extents of the two rows, those with a tap in them (a
            // pixel whose taps all read zero paints nothing).
            int k0 = 0, k1 = rs.innerEnd - rs.innerBegin;
            if (ext) {
                RowExtent e = within(ext[j], x0, w);
                const RowExtent eb = within(ext[j + 1], x0, w);
                if (e.empty()) e = eb;
                else if (!eb.empty()) e = {std::min(e.begin, eb.begin), std::max(e.end, eb.end)};
                if (e.empty()) k1 = 0;
                else paintedColumns(col.data(), k1, (e.begin - 1 - iMin) * 4, (e.end - 1 - iMin) * 4, k0, k1);
            }
            if (k0 < k1) {
                // Blended: the texels the pixels [k0, k1) tap.
                const int c0 = std::min(col[size_t(k0)], col[size_t(k1 - 1)]) / 4 + iMin;
                const int c1 = std::max(col[size_t(k0)], col[size_t(k1 - 1)]) / 4 + iMin + 2;
                routines.axisBlend(vt.data() + 4 * (c0 - iMin), top, top + stride, c0, c1, int(qv & 127));
                const int k = rs.innerBegin + k0;
                routines.axisSpan(d + 4 * k, cl ? cl + k : nullptr, k1 - k0, vt.data(), col.data() + k0,
                                  wxs.data() + k0, f);
            }
        }
        if (!edgesClear) edgePixels(d, cl, rs.innerEnd, rs.n, rs, base, stride, w, h, f, mod);
    }
}

}  // namespace

// Vertical pass of one row: texels [i0, i1) of rows j0 and j0 + 1 into vt
// (four 16-bit lanes per texel): top * 128 + (bottom - top) * wy.
void blendRowsSse2(int16_t* vt, const uint8_t* top, const uint8_t* bot, int i0, int i1, int wy) {
    const __m128i w = _mm_set1_epi16(short(wy));
    int i = i0;
    for (; i + 2 <= i1; i += 2) {
        const __m128i t = load2x16(top + 4 * i), b = load2x16(bot + 4 * i);
        const __m128i v = _mm_add_epi16(_mm_slli_epi16(t, 7), _mm_mullo_epi16(_mm_sub_epi16(b, t), w));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(vt + 4 * (i - i0)), v);
    }
    for (; i < i1; ++i)
        for (int c = 0; c < 4; ++c)
            vt[4 * (i - i0) + c] = int16_t((top[4 * i + c] << 7) + (bot[4 * i + c] - top[4 * i + c]) * wy);
}

void axisSpanSse2(uint8_t* d, const uint8_t* clip, int n, const int16_t* vt, const int32_t* col, const uint8_t* wxs,
                  const Factors& f) {
    if (!f.identity()) (clip ? axisSpan<true, true> : axisSpan<true, false>)(d, clip, n, vt, col, wxs, f);
    else (clip ? axisSpan<false, true> : axisSpan<false, false>)(d, clip, n, vt, col, wxs, f);
}

void drawImageD(Image& dst, const Image& src, const IntRect& srcRect, const DAffine& toDst, const Paint& paint) {
    if (!dst.valid()) return;
    IntRect r;
    DAffine m;
    if (!clampSource(src, srcRect, toDst, r, m)) return;
    const Factors f = factorsOf(paint);
    if (f.invisible()) return;
    const Mask* clip = paint.clip;
    int limW, limH;
    if (!drawArea(dst.width, dst.height, clip, limW, limH)) return;
    Box box{0, 0, limW, limH};
    if (const IntRect* s = paint.scissor) {
        box = {std::max(0, s->x), std::max(0, s->y), int(std::min<int64_t>(limW, int64_t(s->x) + s->w)),
               int(std::min<int64_t>(limH, int64_t(s->y) + s->h))};
        if (box.x0 >= box.x1 || box.y0 >= box.y1) return;
    }
    const uint8_t* base = src.row(r.y) + size_t(r.x) * 4;
    const ptrdiff_t stride = ptrdiff_t(src.width) * 4;

    int ox, oy;
    if (integerTranslation(m, ox, oy)) {
        blitTranslated(dst, base, stride, src.opaque, r.w, r.h, ox, oy, box, f, clip);
        return;
    }
    // The quad is set up on the whole draw area (the row positions start from
    // its box) and only then cut to the scissor.
    QuadScan q;
    if (!setupQuad(r.w, r.h, m, limW, limH, q)) return;
    q.y0 = std::max(q.y0, box.y0);
    q.y1 = std::min(q.y1, box.y1);
    if (q.y0 >= q.y1) return;
    q.spanX0 = box.x0;
    q.spanX1 = box.x1;
    if (m.b == 0 && m.c == 0) {
        drawAxisAligned(dst, base, stride, r.w, r.h, r.x, extentsFrom(src, r.y), q, f, clip);
        return;
    }
    const RowExtent* ext = extentsFrom(src, r.y);
    rowRoutines().drawRows(dst, clip, q, base, stride, r.w, r.h, f,
                           ext ? borderClear(ext, r.x, r.w, r.h) : borderTransparent(base, stride, r.w, r.h));
}

void paintRowSse2(uint8_t* d, const uint8_t* s, int n, const Factors& f, const uint8_t* clip) {
    paintRow(d, s, n, f, clip);
}

void drawRowsSse2(Image& dst, const Mask* clip, const QuadScan& q, const uint8_t* base, ptrdiff_t stride, int w,
                  int h, const Factors& f, bool edgesClear) {
    const bool mod = !f.identity();
    const SpanFn span = pickSpan(mod, clip != nullptr);
    for (int y = q.y0; y < q.y1; ++y) {
        RowSpan rs;
        if (!rowSpan(q, y, rs)) continue;
        uint8_t* d = dst.row(y) + size_t(rs.x) * 4;
        const uint8_t* cl = clipRow(clip, y, rs.x);
        if (!edgesClear) edgePixels(d, cl, 0, rs.innerBegin, rs, base, stride, w, h, f, mod);
        if (rs.innerEnd > rs.innerBegin) {
            const int k = rs.innerBegin;
            span(d + 4 * k, cl ? cl + k : nullptr, rs.innerEnd - k, base, stride, rs.U + k * rs.DU,
                 rs.V + k * rs.DV, rs.DU, rs.DV, f);
        }
        if (!edgesClear) edgePixels(d, cl, rs.innerEnd, rs.n, rs, base, stride, w, h, f, mod);
    }
}

}  // namespace detail
}  // namespace eng::raster
