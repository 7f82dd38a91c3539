/*
 * Moves a node along a cardinal spline set by control points, while letting other code move the
 * same node. Each update() finds the curve point for t, adds the offset gathered from outside
 * moves and sets the result. The last position set is remembered, and a difference from it at the
 * next step counts as an outside move.
 */
#include "engine/actions/cardinal_spline.h"

#include <algorithm>
#include <new>

#include "engine/base/log.h"
#include "engine/scene/node.h"

namespace eng {

RefPtr<CardinalSplineTo> CardinalSplineTo::create(float duration, std::vector<Vec2> points, float tension) {
    RefPtr<CardinalSplineTo> a(new (std::nothrow) CardinalSplineTo());
    if (!a || !a->initWithDuration(duration, std::move(points), tension)) return nullptr;
    return a;
}

bool CardinalSplineTo::initWithDuration(float duration, std::vector<Vec2> points, float tension) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    points_ = std::move(points);
    tension_ = tension;
    return true;
}

RefPtr<Action> CardinalSplineTo::clone() const { return CardinalSplineTo::create(duration_, points_, tension_); }

RefPtr<Action> CardinalSplineTo::reverse() const {
    std::vector<Vec2> reversed(points_.rbegin(), points_.rend());
    return CardinalSplineTo::create(duration_, std::move(reversed), tension_);
}

void CardinalSplineTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (points_.size() < 2) {
        logError("Action", "%s: %zu control point(s), no curve; the node stays where it is", description().c_str(),
                 points_.size());
        deltaT_ = 0;
    } else {
        deltaT_ = 1.0f / float(points_.size() - 1);
    }
    if (target) previousPosition_ = target->getPosition();
    // A restart forgets the offset gathered in an earlier run.
    accumulatedDiff_ = Vec2::zero();
}

Vec2 CardinalSplineTo::splinePointAt(float t) const { return cardinalSplinePoint(points_, tension_, t); }

Vec2 CardinalSplineTo::followOutsideMoves(Vec2 p) {
    Vec2 diff = target_->getPosition() - previousPosition_;
    // Example: we set x 10 and find the node at 13, so 3 is added; a curve point at 20 is then
    // placed at 23.
    if (diff.x != 0 || diff.y != 0) accumulatedDiff_ += diff;
    // The whole offset on every step, not only on the step that saw the move:
    // otherwise the node would snap back onto the unshifted curve a frame later.
    return p + accumulatedDiff_;
}

void CardinalSplineTo::update(float t) {
    // The helpers called below use target_ without a check, so it has to be tested here.
    if (!target_ || points_.size() < 2) return;
    updatePosition(followOutsideMoves(splinePointAt(t)));
}

void CardinalSplineTo::updatePosition(const Vec2& newPosition) {
    target_->setPosition(newPosition);
    // Without this the action's own move would be counted as an outside one next time.
    previousPosition_ = newPosition;
}

}  // namespace eng
