#include "engine/render/detail/quad_scan.h"

#include <algorithm>
#include <cmath>

#include "engine/render/detail/exact_div.h"

namespace eng::raster::detail {
namespace {

constexpr double kFixOne = 4294967296.0;      // 2^32
constexpr int64_t kHalfStep = int64_t(1) << 24;  // half of 1/128 texel in 32.32
// A scale below 1/65536 in any direction draws nothing visible, and bounding
// the inverse keeps every fixed-point product inside int64.
constexpr double kMaxInverse = 65536.0;

// Pixels k in [0, n) where lo < s0 + k*ds < hi, widened by one on each side
// (the exact test happens per pixel in the checked sampler).
bool rangeD(double s0, double ds, double rds, double lo, double hi, int n, int& k0, int& k1) {
    if (std::fabs(ds) < 1e-12) {
        if (s0 > lo && s0 < hi) { k0 = 0; k1 = n - 1; return true; }
        return false;
    }
    double a = (lo - s0) * rds, b = (hi - s0) * rds;
    if (a > b) std::swap(a, b);
    a = std::floor(std::clamp(a, -1.0, double(n)));
    b = std::ceil(std::clamp(b, -1.0, double(n)));
    k0 = std::max(0, int(a));
    k1 = std::min(n - 1, int(b));
    return k0 <= k1;
}

// Pixels k in [0, n) whose rounded tap q = (U + k*DU) >> 25 lies in [qlo, qhi],
// that is U + k*DU in [qlo * 2^25, (qhi + 1) * 2^25 - 1]. Exact, by integer
// division: on the machines here two divisions cost less than estimating in
// double and settling the ends with checks.
void rangeQ(int64_t U, int64_t DU, int64_t qlo, int64_t qhi, int n, int& k0, int& k1) {
    k0 = k1 = 0;
    if (qhi < qlo || n <= 0) return;
    const int64_t lo = qlo * (int64_t(1) << 25), hi = (qhi + 1) * (int64_t(1) << 25) - 1;
    if (DU == 0) {
        if (U >= lo && U <= hi) k1 = n;
        return;
    }
    int64_t first, last;
    if (DU > 0) {
        first = ceilDiv(lo - U, DU);
        last = floorDiv(hi - U, DU);
    } else {
        first = ceilDiv(U - hi, -DU);
        last = floorDiv(U - lo, -DU);
    }
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, n - 1);
    if (first > last) return;
    k0 = int(first);
    k1 = int(last + 1);
}

}  // namespace

bool setupQuad(int srcW, int srcH, const DAffine& m, int limitW, int limitH, QuadScan& q) {
    if (srcW <= 0 || srcH <= 0 || limitW <= 0 || limitH <= 0) return false;
    const double det = m.det();
    if (!std::isfinite(det) || det == 0.0) return false;
    DAffine inv{m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.ty - m.d * m.tx) / det,
                (m.b * m.tx - m.a * m.ty) / det};
    if (!(std::fabs(inv.a) <= kMaxInverse && std::fabs(inv.b) <= kMaxInverse &&
          std::fabs(inv.c) <= kMaxInverse && std::fabs(inv.d) <= kMaxInverse))
        return false;
    // Taps reach half a texel beyond the picture.
    const double xs[2] = {-0.5, srcW + 0.5}, ys[2] = {-0.5, srcH + 0.5};
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (double u : xs)
        for (double v : ys) {
            double X = m.a * u + m.c * v + m.tx, Y = m.b * u + m.d * v + m.ty;
            minX = std::min(minX, X); maxX = std::max(maxX, X);
            minY = std::min(minY, Y); maxY = std::max(maxY, Y);
        }
    if (!(std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minY) && std::isfinite(maxY))) return false;
    // Clamped on both sides before the conversion: a quad far off the target
    // (a huge position from a file) would not fit an int.
    q.x0 = int(std::clamp(std::floor(minX) - 1, 0.0, double(limitW)));
    q.y0 = int(std::clamp(std::floor(minY) - 1, 0.0, double(limitH)));
    q.x1 = int(std::clamp(std::ceil(maxX) + 1, 0.0, double(limitW)));
    q.y1 = int(std::clamp(std::ceil(maxY) + 1, 0.0, double(limitH)));
    if (q.x0 >= q.x1 || q.y0 >= q.y1) return false;
    q.srcW = srcW;
    q.srcH = srcH;
    q.inv = inv;
    q.DU = std::llround(inv.a * kFixOne);
    q.DV = std::llround(inv.b * kFixOne);
    q.rInvA = inv.a != 0 ? 1.0 / inv.a : 0.0;
    q.rInvB = inv.b != 0 ? 1.0 / inv.b : 0.0;
    return true;
}

namespace {

// The span cut to columns [q.spanX0, q.spanX1); false when nothing is left.
bool cutToScissor(const QuadScan& q, RowSpan& r) {
    if (q.spanX0 > r.x || q.spanX1 < r.x + r.n) {
        // Cut after the fact: a pixel keeps the position U + k * DU and the
        // inner or edge kind it has in the whole span.
        const int a = std::max(r.x, q.spanX0), b = std::min(r.x + r.n, q.spanX1);
        if (a >= b) return false;
        const int skip = a - r.x;
        r.U += skip * r.DU;
        r.V += skip * r.DV;
        r.x = a;
        r.n = b - a;
        r.innerBegin = std::clamp(r.innerBegin - skip, 0, r.n);
        r.innerEnd = std::clamp(r.innerEnd - skip, 0, r.n);
        if (r.innerBegin >= r.innerEnd) r.innerBegin = r.innerEnd = r.n;
    }
    return true;
}

}  // namespace

bool rowSpan(const QuadScan& q, int y, RowSpan& r) {
    const int n = q.x1 - q.x0;
    const double X = q.x0 + 0.5, Y = y + 0.5;
    // Texel-centre space: texel i covers [i - 0.5, i + 0.5).
    const double su = q.inv.a * X + q.inv.c * Y + q.inv.tx - 0.5;
    const double sv = q.inv.b * X + q.inv.d * Y + q.inv.ty - 0.5;
    int ua, ub, va, vb;
    if (!rangeD(su, q.inv.a, q.rInvA, -1.0, q.srcW, n, ua, ub)) return false;
    if (!rangeD(sv, q.inv.b, q.rInvB, -1.0, q.srcH, n, va, vb)) return false;
    const int k0 = std::max(ua, va), k1 = std::min(ub, vb);
    if (k0 > k1) return false;
    r.x = q.x0 + k0;
    r.n = k1 - k0 + 1;
    r.U = std::llround((su + k0 * q.inv.a) * kFixOne) + kHalfStep;
    r.V = std::llround((sv + k0 * q.inv.b) * kFixOne) + kHalfStep;
    r.DU = q.DU;
    r.DV = q.DV;
    // Inner: tap i0 and i0 + 1 both inside, i.e. q in [0, 128 * (w - 1) - 1].
    int iu0, iu1, iv0, iv1;
    rangeQ(r.U, r.DU, 0, int64_t(128) * (q.srcW - 1) - 1, r.n, iu0, iu1);
    rangeQ(r.V, r.DV, 0, int64_t(128) * (q.srcH - 1) - 1, r.n, iv0, iv1);
    r.innerBegin = std::max(iu0, iv0);
    r.innerEnd = std::min(iu1, iv1);
    if (r.innerBegin >= r.innerEnd) r.innerBegin = r.innerEnd = r.n;
    return cutToScissor(q, r);
}

// rowSpan with inv.b = inv.c = 0 (either sign): the row's source position
// in u is the same for every row (inv.c * Y adds a zero), and rangeD in v has
// a zero step, so it takes all n pixels when the row is inside and none
// otherwise; what is left of rowSpan per row is V and the inner range in v.
bool axisColumns(const QuadScan& q, AxisColumns& c) {
    const int n = q.x1 - q.x0;
    const double X = q.x0 + 0.5, Y = q.y0 + 0.5;
    const double su = q.inv.a * X + q.inv.c * Y + q.inv.tx - 0.5;
    int ua, ub;
    if (!rangeD(su, q.inv.a, q.rInvA, -1.0, q.srcW, n, ua, ub)) return false;
    RowSpan& r = c.span;
    r.x = q.x0 + ua;
    r.n = ub - ua + 1;
    r.U = std::llround((su + ua * q.inv.a) * kFixOne) + kHalfStep;
    r.DU = q.DU;
    r.DV = q.DV;
    rangeQ(r.U, r.DU, 0, int64_t(128) * (q.srcW - 1) - 1, r.n, c.innerU0, c.innerU1);
    return true;
}

bool axisRowSpan(const QuadScan& q, const AxisColumns& c, int y, RowSpan& r) {
    const double X = q.x0 + 0.5, Y = y + 0.5;
    const double sv = q.inv.b * X + q.inv.d * Y + q.inv.ty - 0.5;
    if (!(sv > -1.0 && sv < q.srcH)) return false;
    r = c.span;
    r.V = std::llround((sv + (r.x - q.x0) * q.inv.b) * kFixOne) + kHalfStep;
    int iv0, iv1;
    rangeQ(r.V, r.DV, 0, int64_t(128) * (q.srcH - 1) - 1, r.n, iv0, iv1);
    r.innerBegin = std::max(c.innerU0, iv0);
    r.innerEnd = std::min(c.innerU1, iv1);
    if (r.innerBegin >= r.innerEnd) r.innerBegin = r.innerEnd = r.n;
    return cutToScissor(q, r);
}

uint32_t sampleAlphaChecked(const uint8_t* base, ptrdiff_t stride, int w, int h, int64_t U, int64_t V) {
    const int64_t qu = U >> 25, qv = V >> 25;
    const int64_t i0 = qu >> 7, j0 = qv >> 7;
    const int wx = int(qu & 127), wy = int(qv & 127);
    int t[2][2] = {};
    for (int dj = 0; dj < 2; ++dj) {
        const int64_t j = j0 + dj;
        if (j < 0 || j >= h) continue;
        for (int di = 0; di < 2; ++di) {
            const int64_t i = i0 + di;
            if (i >= 0 && i < w) t[dj][di] = base[j * stride + i * 4 + 3];
        }
    }
    int v0 = (t[0][0] << 7) + (t[1][0] - t[0][0]) * wy;
    int v1 = (t[0][1] << 7) + (t[1][1] - t[0][1]) * wy;
    return uint32_t((v0 * (128 - wx) + v1 * wx + 8192) >> 14);
}

bool clampSource(const Image& src, const IntRect& sr, const DAffine& toDst, IntRect& rect, DAffine& m) {
    if (!src.valid()) return false;
    int x0 = std::max(sr.x, 0), y0 = std::max(sr.y, 0);
    int x1 = std::min<int64_t>(int64_t(sr.x) + sr.w, src.width), y1 = std::min<int64_t>(int64_t(sr.y) + sr.h, src.height);
    if (x1 <= x0 || y1 <= y0) return false;
    rect = {x0, y0, x1 - x0, y1 - y0};
    m = toDst;
    if (x0 != sr.x || y0 != sr.y) {
        DAffine shift{1, 0, 0, 1, double(x0 - sr.x), double(y0 - sr.y)};
        m = shift.then(toDst);
    }
    return true;
}

bool integerTranslation(const DAffine& m, int& ox, int& oy) {
    // 1e-6 of linear error over 2048 px stays below the 1/256 rounding step.
    constexpr double kLin = 1e-6, kPos = 1.0 / 512.0;
    // Written so that NaN fails every test.
    if (!(std::fabs(m.a - 1) <= kLin && std::fabs(m.d - 1) <= kLin && std::fabs(m.b) <= kLin && std::fabs(m.c) <= kLin))
        return false;
    const double rx = std::nearbyint(m.tx), ry = std::nearbyint(m.ty);
    if (!(std::fabs(m.tx - rx) <= kPos && std::fabs(m.ty - ry) <= kPos)) return false;
    if (!(std::fabs(rx) <= 1e8 && std::fabs(ry) <= 1e8)) return false;
    ox = int(rx);
    oy = int(ry);
    return true;
}

}  // namespace eng::raster::detail
