#pragma once
// Row spans of an affine-mapped picture (internal to engine/render).
//
// A destination pixel centre maps back to a source position; bilinear taps
// outside the picture count as transparent, which anti-aliases the border.
// The sample position is held in 32.32 fixed point in texel-centre space
// with half a weight step added, so q = U >> 25 is the position rounded to
// 1/128 texel: tap column q >> 7, weight q & 127. All paths share this, so
// they agree to the byte.
#include <cstddef>
#include <cstdint>

#include "engine/render/image.h"
#include "engine/render/rasterizer.h"

namespace eng::raster::detail {

// Double precision affine (same row-vector convention as Affine).
struct DAffine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static DAffine from(const Affine& m) { return {m.a, m.b, m.c, m.d, m.tx, m.ty}; }
    DAffine then(const DAffine& o) const {
        return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d,
                tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
    }
    double det() const { return a * d - b * c; }
};

struct QuadScan {
    int srcW = 0, srcH = 0;
    DAffine inv;                 // dst pixel -> src pixel
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // destination box, [x0, x1) x [y0, y1)
    // Per-pixel steps along a row, fixed, and the reciprocals of the double
    // steps (for the span ends).
    int64_t DU = 0, DV = 0;
    double rInvA = 0, rInvB = 0;
    // Spans are cut to columns [spanX0, spanX1) after they are found, so the
    // pixels kept get the positions of the whole span (a scissor).
    int spanX0 = 0, spanX1 = INT32_MAX;
};

struct RowSpan {
    int x = 0, n = 0;            // first pixel and count of the outer span
    int innerBegin = 0, innerEnd = 0;  // pixels (relative to x) whose four taps are all inside
    int64_t U = 0, V = 0, DU = 0, DV = 0;  // fixed position at x and per-pixel step
};

// False when nothing can be drawn (degenerate or vanishing transform, or
// the quad misses the target box [0, limitW) x [0, limitH)).
bool setupQuad(int srcW, int srcH, const DAffine& toDst, int limitW, int limitH, QuadScan& q);
bool rowSpan(const QuadScan& q, int y, RowSpan& r);

// A quad that is not turned (inv.b and inv.c are 0) gives every row the same
// pixels and columns; only the source row differs. The part of rowSpan that
// holds for every row, once (false: no row has a span), then each row's from
// it: the same RowSpan as rowSpan gives, for a fraction of its work.
struct AxisColumns {
    RowSpan span;        // x, n, U, DU, DV before the scissor; V and the inner range per row
    int innerU0 = 0, innerU1 = 0;  // pixels whose column taps are both inside
};
bool axisColumns(const QuadScan& q, AxisColumns& c);
bool axisRowSpan(const QuadScan& q, const AxisColumns& c, int y, RowSpan& r);

// Bilinear alpha with bounds checks (taps outside read as 0), the same
// integer formula as the colour samplers.
uint32_t sampleAlphaChecked(const uint8_t* base, ptrdiff_t stride, int w, int h, int64_t U, int64_t V);

// drawImage / drawImageToMask with a double transform (layers compose in double).
void drawImageD(Image& dst, const Image& src, const IntRect& srcRect, const DAffine& toDst, const Paint& paint);
void drawImageToMaskD(Mask& dst, const Image& src, const IntRect& srcRect, const DAffine& toDst, float opacity,
                      float alphaThreshold, const Mask* clip);

// Clamps srcRect to the picture and folds the shift into the transform.
bool clampSource(const Image& src, const IntRect& srcRect, const DAffine& toDst, IntRect& rect, DAffine& m);

// Integer translation within half a weight step (the general path would
// sample exactly the texels, so taking the copy path changes nothing).
bool integerTranslation(const DAffine& m, int& ox, int& oy);

// Threshold semantics shared by every stencil path: threshold >= 1 keeps the
// alpha as coverage, below 1 a pixel passes fully when alpha > threshold.
struct Threshold {
    bool binary = false;
    int above = 0;  // pass when alpha > above
    explicit Threshold(float t) {
        if (t >= 1.0f) return;
        binary = true;
        // Alpha is an integer: a > t*255 <=> a > floor(t*255). A negative
        // threshold acts as 0, so a transparent texel never passes.
        above = t <= 0 ? 0 : int(t * 255.0f);
    }
    uint32_t apply(uint32_t a) const { return binary ? (int(a) > above ? 255u : 0u) : a; }
};

// Stencil row: coverage from the alpha of n premultiplied pixels, with the
// opacity factor fo (0..256), the threshold and an optional clip row,
// combined into d with max().
void alphaToMaskRow(uint8_t* d, const uint8_t* rgba, int n, uint32_t fo, const Threshold& th, const uint8_t* clip);

}  // namespace eng::raster::detail
