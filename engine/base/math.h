/*
 * Small value types for points, sizes, rectangles, affine transforms and colours, compared field
 * by field with exact float equality. Positions go through Affine::apply and directions through
 * applyVector, which leaves the translation out. A rectangle stores one corner and a size, and its
 * other edges are worked out on each call. Affine::rotation takes counter-clockwise radians, so a
 * node's clockwise degrees must be both converted and negated before they reach it.
 */
#pragma once
// 2-D maths of the design canvas: origin bottom left, y up, rotations in
// degrees clockwise (as nodes use them).
#include <cmath>
#include <cstdint>

namespace eng {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // The divisor must not be zero: nothing checks it, and the result would be infinities or NaN.
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    // Enough for comparing distances without the square root, as long as the other side is squared
    // too: (3, 4) gives 25 where length() gives 5.
    float lengthSquared() const { return x * x + y * y; }
    float distance(Vec2 o) const { return (*this - o).length(); }
    constexpr float dot(Vec2 o) const { return x * o.x + y * o.y; }
    // Positive when o points counter-clockwise of this vector, negative when clockwise, zero when
    // parallel: (1, 0) cross (0, 1) is 1.
    constexpr float cross(Vec2 o) const { return x * o.y - y * o.x; }
    static constexpr Vec2 zero() { return {0, 0}; }
};

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr Size operator*(float s) const { return {width * s, height * s}; }
    constexpr Size operator/(float s) const { return {width / s, height / s}; }
    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}
    constexpr float getMinX() const { return origin.x; }
    constexpr float getMaxX() const { return origin.x + size.width; }
    constexpr float getMidX() const { return origin.x + size.width * 0.5f; }
    constexpr float getMinY() const { return origin.y; }
    constexpr float getMaxY() const { return origin.y + size.height; }
    constexpr float getMidY() const { return origin.y + size.height * 0.5f; }
    // Edges included, as hit tests expect.
    constexpr bool containsPoint(Vec2 p) const {
        // A negative width or height puts the maximum below the minimum, so no point is inside; a
        // zero size still contains its origin.
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    constexpr bool intersectsRect(const Rect& r) const {
        // Tests for a gap on either axis and negates it. Touching edges count as meeting: x ranges
        // 0 to 10 and 10 to 20 overlap because 10 < 10 is false.
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() ||
                 getMaxY() < r.getMinY() || r.getMaxY() < getMinY());
    }
    Rect unionWithRect(const Rect& r) const;
    constexpr bool operator==(const Rect&) const = default;
};

// Row-vector affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
    // (a, b) is where the x axis lands and (c, d) where the y axis lands. The factories below fill
    // these by position, so the field order must stay.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static constexpr Affine identity() { return {}; }
    static Affine translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise rotation by radians (the usual maths sense).
    static Affine rotation(float radians);
    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    constexpr Vec2 applyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Rect applyRect(const Rect& r) const;  // bounding box of the transformed rect
    // this, then other: (this * other).apply(p) == other.apply(this->apply(p)).
    Affine then(const Affine& other) const;
    Affine inverse() const;
    // Signed area factor: scale(2, 3) gives 6, a mirroring gives a negative value, and zero means
    // the plane is flattened and no inverse exists.
    constexpr float determinant() const { return a * d - b * c; }
    constexpr bool operator==(const Affine&) const = default;
};

struct Color3B {
    // Defaults to white, unlike the four-channel colours, which default to fully transparent
    // black.
    uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3B&) const = default;
    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
    static constexpr Color3B red() { return {255, 0, 0}; }
};

struct Color4B {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Color4B&) const = default;
};

struct Color4F {
    float r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Color4F&) const = default;
    static constexpr Color4F white() { return {1, 1, 1, 1}; }
    static constexpr Color4F black() { return {0, 0, 0, 1}; }
    static constexpr Color4F green() { return {0, 1, 0, 1}; }
};

constexpr float kPi = 3.14159265358979323846f;
// Changes the unit only and keeps the sign, so 90 becomes about 1.571 in the same direction.
inline float degreesToRadians(float d) { return d * kPi / 180.0f; }

}  // namespace eng
