/*
 * Computes bounding rectangles and builds, chains and inverts 2D affine transforms, which compose
 * in row-vector order.
 */
#include "engine/base/math.h"

#include <algorithm>

namespace eng {

Rect Rect::unionWithRect(const Rect& r) const {
    float x0 = std::min(getMinX(), r.getMinX());
    float y0 = std::min(getMinY(), r.getMinY());
    float x1 = std::max(getMaxX(), r.getMaxX());
    float y1 = std::max(getMaxY(), r.getMaxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Affine Affine::rotation(float radians) {
    float s = std::sin(radians), co = std::cos(radians);
    return {co, s, -s, co, 0, 0};
}

Rect Affine::applyRect(const Rect& r) const {
    // A rotated rectangle is no longer axis-aligned, so the result is the box around its four
    // transformed corners.
    Vec2 p[4] = {apply({r.getMinX(), r.getMinY()}), apply({r.getMaxX(), r.getMinY()}),
                 apply({r.getMinX(), r.getMaxY()}), apply({r.getMaxX(), r.getMaxY()})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
        x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Applies this transform first and o second: a move by tx = 5, then a scale by 2, gives tx = 10.
Affine Affine::then(const Affine& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d,
            c * o.a + d * o.c, c * o.b + d * o.d,
            tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
}

Affine Affine::inverse() const {
    float det = determinant();
    // A transform that flattens the plane has no inverse; returning identity avoids dividing by
    // zero.
    if (det == 0) return identity();
    float id = 1.0f / det;
    return {d * id, -b * id, -c * id, a * id,
            (c * ty - d * tx) * id, (b * tx - a * ty) * id};
}

}  // namespace eng
