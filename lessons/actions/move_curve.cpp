#include "lessons/actions/move_curve.h"

#include "engine/scene/node.h"

using eng::Vec2;

eng::RefPtr<MoveCurve> MoveCurve::create(float duration, std::vector<Vec2> points, float tension) {
    eng::RefPtr<MoveCurve> a(new (std::nothrow) MoveCurve());
    if (!a || !a->initWithDuration(duration, std::move(points), tension)) return nullptr;
    a->firstStepDone = 0;
    return a;
}

void MoveCurve::update(float t) {
    if (!target_) return;
    if (points_.size() < 2) {
        // No curve to follow (the spline logged it on start): mark the spot once.
        if (firstStepDone == 0) {
            firstStepDone = 1;
            const Vec2 here = target_->getPosition();
            pen_.drawStep(here, here);
        }
        return;
    }
    Vec2 next = splinePointAt(t);
    Vec2 last = target_->getPosition();
    next = followOutsideMoves(next);
    updatePosition(next);
    if (firstStepDone == 0) {
        // The node may come from anywhere: the first step is a dot on the
        // curve's first point.
        firstStepDone = 1;
        last = next;
    }
    pen_.drawStep(last, next);
}
