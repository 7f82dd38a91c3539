#include "lessons/actions/move_curve.h"

#include "engine/scene/node.h"

using eng::Vec2;

eng::RefPtr<MoveCurve> MoveCurve::create(float duration, std::vector<Vec2> points, float tension) {
    eng::RefPtr<MoveCurve> a(new (std::nothrow) MoveCurve());
    if (!a || !a->initWithDuration(duration, std::move(points), tension)) return nullptr;
    a->firstStepDone = 0;
    return a;
}

void MoveCurve::drawTo(Vec2 from, Vec2 to) {
    if (draw) draw->drawSegment(from, to, S_Size, C_color4f);
}

void MoveCurve::update(float t) {
    if (!target_) return;
    const Vec2 half(spriteSize.width / 2, spriteSize.height / 2);
    if (points_.size() < 2) {
        // No curve to follow (the spline logged it on start): mark the spot once.
        if (firstStepDone == 0) {
            firstStepDone = 1;
            Vec2 here = target_->getPosition() - half;
            drawTo(here, here);
        }
        return;
    }
    Vec2 next = splinePointAt(t);
    Vec2 last = target_->getPosition() - half;
    next = followOutsideMoves(next);
    updatePosition(next);
    if (firstStepDone == 0) {
        // The node may come from anywhere: the first step is a dot on the
        // curve's first point, offset like every other drawn point.
        firstStepDone = 1;
        last = next - half;
    }
    drawTo(last, next - half);
}
