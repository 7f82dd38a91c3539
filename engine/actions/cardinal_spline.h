#pragma once
// Cardinal splines: the pure point formula (shared with offline tools) and the
// action that moves a node through a list of control points.
#include <vector>

#include "engine/actions/action.h"

namespace eng {

// The point at v (0..1) of the span P1..P2 of a cardinal spline with tension
// tau (0 = Catmull-Rom), P0 and P3 being the neighbouring control points.
// Evaluated in float, in exactly this order, so that offline tools get the
// same points as the running game.
inline Vec2 cardinalSplineAt(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float tension, float v) {
    float v2 = v * v;
    float v3 = v2 * v;
    float s = (1 - tension) / 2;
    float b0 = s * ((-v3 + (2 * v2)) - v);
    float b1 = s * (-v3 + v2) + (2 * v3 - 3 * v2 + 1);
    float b2 = s * (v3 - 2 * v2 + v) + (-2 * v3 + 3 * v2);
    float b3 = s * (v3 - v2);
    return {p0.x * b0 + p1.x * b1 + p2.x * b2 + p3.x * b3, p0.y * b0 + p1.y * b1 + p2.y * b2 + p3.y * b3};
}

// The point at progress t (0..1) through control points p: each span takes
// the share 1/(n-1); t >= 1 is the last point. One point is itself, none is
// the origin. The curve action and the offline tools both walk it so.
inline Vec2 cardinalSplinePoint(const std::vector<Vec2>& p, float tension, float t) {
    const int n = int(p.size());
    if (n == 0) return {};
    if (n == 1) return p[0];
    const float delta = 1.0f / float(n - 1);
    int span;
    float v;
    if (t >= 1.0f) {
        span = n - 1;
        v = 1.0f;
    } else {
        span = int(t / delta);
        v = (t - delta * float(span)) / delta;
    }
    auto at = [&](int i) { return p[size_t(i < 0 ? 0 : i > n - 1 ? n - 1 : i)]; };
    return cardinalSplineAt(at(span - 1), at(span), at(span + 1), at(span + 2), tension, v);
}

// Moves a node through its control points: each span between two consecutive
// points takes the same share 1/(n-1) of the duration, whatever its length.
// Outside moves of the node shift the rest of the curve with it.
// With fewer than two points there is no curve: the node stays where it is.
class CardinalSplineTo : public ActionInterval {
public:
    static RefPtr<CardinalSplineTo> create(float duration, std::vector<Vec2> points, float tension);
    bool initWithDuration(float duration, std::vector<Vec2> points, float tension);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;  // the same curve through the points in reverse order
    void startWithTarget(Node* target) override;
    void update(float t) override;
    // Moves the node to the point and records it as the previous position.
    virtual void updatePosition(const Vec2& newPosition);
    const std::vector<Vec2>& getPoints() const { return points_; }
    float getTension() const { return tension_; }
    std::string description() const override { return "CardinalSplineTo"; }

protected:
    // The curve's point at progress t (0..1), before any outside offset; needs
    // at least two points.
    Vec2 splinePointAt(float t) const;
    // Adds what moved the node since this action's last step to the running
    // offset and returns p shifted by the whole offset.
    Vec2 followOutsideMoves(Vec2 p);

    std::vector<Vec2> points_;
    float deltaT_ = 0;   // progress share of one span, set on start
    float tension_ = 0;
    Vec2 previousPosition_;
    Vec2 accumulatedDiff_;
};

}  // namespace eng
