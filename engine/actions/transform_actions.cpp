/*
 * Turns the progress of an action into a node's rotation, scale, position or camera view. The
 * factories hand the duration to the base and store the parameters; most actions then read the
 * node's state in startWithTarget, so that must run before update(t). Rotation, scale and orbit
 * work out each step afresh from fixed values, while jumps also carry the node's last position
 * from step to step. Clones and reverses are built from the parameters alone, so they carry no
 * progress.
 */
#include "engine/actions/transform_actions.h"

#include <cmath>
#include <new>

#include "engine/base/log.h"
#include "engine/scene/node.h"

namespace eng {

// --- RotateBy / RotateTo ---

RefPtr<RotateBy> RotateBy::create(float duration, float deltaDegrees) {
    // A failed allocation gives null instead of throwing, here and in the other factories, so
    // callers have to check the result.
    RefPtr<RotateBy> a(new (std::nothrow) RotateBy());
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->delta_ = deltaDegrees;
    return a;
}

RefPtr<Action> RotateBy::clone() const { return RotateBy::create(duration_, delta_); }
RefPtr<Action> RotateBy::reverse() const { return RotateBy::create(duration_, -delta_); }

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) start_ = target->getRotation();
}

void RotateBy::update(float t) {
    // Written as an absolute angle from the start, so rounding does not build up over frames, and
    // a rotation set elsewhere meanwhile is overwritten.
    if (target_) target_->setRotation(start_ + delta_ * t);
}

RefPtr<RotateTo> RotateTo::create(float duration, float degrees) {
    RefPtr<RotateTo> a(new (std::nothrow) RotateTo());
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->end_ = degrees;
    return a;
}

RefPtr<Action> RotateTo::clone() const { return RotateTo::create(duration_, end_); }
RefPtr<Action> RotateTo::reverse() const { return clone(); }

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    start_ = target->getRotation();
    // Worked out at each start, since the node's angle is not known earlier. From 350 to 10 gives
    // -340: the node turns back the whole way rather than 20 degrees forward.
    delta_ = end_ - start_;
}

void RotateTo::update(float t) {
    if (!target_) return;
    // start + (end - start) can miss the end by a rounding error, so the last step writes the end
    // angle itself.
    target_->setRotation(t >= 1.0f ? end_ : start_ + delta_ * t);
}

// --- ScaleTo / ScaleBy ---

RefPtr<ScaleTo> ScaleTo::create(float duration, float sx, float sy) {
    RefPtr<ScaleTo> a(new (std::nothrow) ScaleTo());
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->endX_ = sx;
    a->endY_ = sy;
    return a;
}

RefPtr<Action> ScaleTo::clone() const { return ScaleTo::create(duration_, endX_, endY_); }
RefPtr<Action> ScaleTo::reverse() const { return clone(); }

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    deltaX_ = endX_ - startX_;
    deltaY_ = endY_ - startY_;
}

void ScaleTo::update(float t) {
    if (!target_) return;
    // Progress is not clamped here: a t above 1 carries the scale past its end value.
    target_->setScaleX(startX_ + deltaX_ * t);
    target_->setScaleY(startY_ + deltaY_ * t);
}

RefPtr<ScaleBy> ScaleBy::create(float duration, float sx, float sy) {
    RefPtr<ScaleBy> a(new (std::nothrow) ScaleBy());
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->endX_ = sx;
    a->endY_ = sy;
    return a;
}

RefPtr<Action> ScaleBy::clone() const { return ScaleBy::create(duration_, endX_, endY_); }

RefPtr<Action> ScaleBy::reverse() const {
    // The axes are handled separately: factors (0, 2) reverse to (1, 0.5).
    if (endX_ == 0 || endY_ == 0) logError("Action", "ScaleBy: a factor of 0 has no reverse; using 1 for it");
    return ScaleBy::create(duration_, endX_ != 0 ? 1.0f / endX_ : 1.0f, endY_ != 0 ? 1.0f / endY_ : 1.0f);
}

void ScaleBy::startWithTarget(Node* target) {
    // endX_/endY_ hold the factors here; the path is worked out from the start.
    ActionInterval::startWithTarget(target);
    // The base start is called directly because ScaleTo's would take the factors for final scales.
    // With scale 2 and factor 3 the delta is 2 * 3 - 2 = 4, so the inherited update ends at 6.
    if (!target) return;
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    deltaX_ = startX_ * endX_ - startX_;
    deltaY_ = startY_ * endY_ - startY_;
}

// --- JumpBy / JumpTo ---

RefPtr<JumpBy> JumpBy::create(float duration, Vec2 delta, float height, int jumps) {
    RefPtr<JumpBy> a(new (std::nothrow) JumpBy());
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->delta_ = delta;
    a->height_ = height;
    // With 0 jumps the hop term stays 0 and the node moves in a straight line.
    a->jumps_ = jumps < 0 ? 0 : jumps;
    return a;
}

RefPtr<Action> JumpBy::clone() const { return JumpBy::create(duration_, delta_, height_, jumps_); }
RefPtr<Action> JumpBy::reverse() const { return JumpBy::create(duration_, -delta_, height_, jumps_); }

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) start_ = previous_ = target->getPosition();
}

void JumpBy::update(float t) {
    if (!target_) return;
    // Any difference from the position written last is an outside move and shifts the whole path:
    // written at x 10 and found at 13, the start moves by 3.
    start_ += target_->getPosition() - previous_;
    // Each hop is a parabola over its share of the time, 0 at both of its ends.
    float frac = std::fmod(t * float(jumps_), 1.0f);
    // 4f(1 - f) peaks at 1 for f = 0.5, so height is the top of a hop. Two jumps of height 40 at t
    // = 0.25 give f = 0.5 and y = 40 plus a quarter of delta y. At t = 1 the remainder is 0, which
    // lands the node on the full delta.
    float y = height_ * 4.0f * frac * (1.0f - frac) + delta_.y * t;
    Vec2 next = start_ + Vec2(delta_.x * t, y);
    target_->setPosition(next);
    previous_ = next;
}

RefPtr<JumpTo> JumpTo::create(float duration, Vec2 position, float height, int jumps) {
    RefPtr<JumpTo> a(new (std::nothrow) JumpTo());
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->end_ = position;
    a->height_ = height;
    a->jumps_ = jumps < 0 ? 0 : jumps;
    return a;
}

RefPtr<Action> JumpTo::clone() const { return JumpTo::create(duration_, end_, height_, jumps_); }
RefPtr<Action> JumpTo::reverse() const { return clone(); }

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    // The distance depends on where the node stands now, so each start replaces the delta; the
    // inherited update does the rest.
    if (target) delta_ = end_ - target->getPosition();
}

// --- OrbitCamera ---

RefPtr<OrbitCamera> OrbitCamera::create(float duration, float radius, float deltaRadius, float angleZDegrees,
                                        float deltaAngleZDegrees, float angleXDegrees, float deltaAngleXDegrees) {
    RefPtr<OrbitCamera> a(new (std::nothrow) OrbitCamera());
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->radius_ = radius;
    a->deltaRadius_ = deltaRadius;
    a->angleZ_ = angleZDegrees;
    a->deltaZ_ = deltaAngleZDegrees;
    a->angleX_ = angleXDegrees;
    a->deltaX_ = deltaAngleXDegrees;
    return a;
}

RefPtr<Action> OrbitCamera::clone() const {
    return OrbitCamera::create(duration_, radius_, deltaRadius_, angleZ_, deltaZ_, angleX_, deltaX_);
}

RefPtr<Action> OrbitCamera::reverse() const {
    // Starts where the forward orbit ends: angle 30 with delta 60 becomes 90 with delta -60.
    return OrbitCamera::create(duration_, radius_ + deltaRadius_, -deltaRadius_, angleZ_ + deltaZ_, -deltaZ_,
                               angleX_ + deltaX_, -deltaX_);
}

Affine OrbitCamera::viewFrom(float angleZDegrees, float angleXDegrees) {
    constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
    const double z = angleZDegrees * kRadiansPerDegree, x = angleXDegrees * kRadiansPerDegree;
    const double cz = std::cos(z), sz = std::sin(z), cx = std::cos(x), sx = std::sin(x);
    // n is the length of forward x up, which vanishes when the camera looks
    // along the up axis; the map's limit there keeps x and flattens y.
    const double n = std::sqrt(cz * cz + sz * sz * cx * cx);
    // The cosine of 90 degrees does not come out as exactly 0 in floating point, so a tolerance is
    // used; it also keeps the divisions below away from a vanishing n.
    if (n < 1e-6) return {1, 0, 0, 0, 0, 0};
    // For z = 60, x = 90: n = 0.5, so x is kept and y halved. For z = 120 the first entry turns to
    // -1, which mirrors x.
    return {float(cz / n), float(-sz * sz * sx * cx / n), 0, float(n), 0, 0};
}

void OrbitCamera::update(float t) {
    if (!target_) return;
    target_->setCameraView(viewFrom(angleZ_ + deltaZ_ * t, angleX_ + deltaX_ * t));
}

}  // namespace eng
