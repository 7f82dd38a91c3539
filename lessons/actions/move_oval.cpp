/*
 * Carries a node round an ellipse, drawing each step with the pen. Setup clears the start offset,
 * so that is set after creation. Each update turns progress into an ellipse parameter, computes
 * the point, moves the node and then draws.
 */
#include "lessons/actions/move_oval.h"

#include <cmath>
#include <new>

#include "engine/scene/node.h"
#include "lessons/actions/pen_path.h"

using eng::Vec2;

eng::RefPtr<MoveOval> MoveOval::create(float duration, const OvalConfig& config) {
    eng::RefPtr<MoveOval> a(new (std::nothrow) MoveOval());
    if (!a) return nullptr;
    a->initWithDuration(duration, config);
    return a;
}

bool MoveOval::initWithDuration(float duration, const OvalConfig& c) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    config = c;
    angleOffset = 0;
    firstStepDone = 0;
    return true;
}

eng::RefPtr<eng::Action> MoveOval::clone() const { return MoveOval::create(duration_, config); }

eng::RefPtr<eng::Action> MoveOval::reverse() const {
    OvalConfig turned = config;
    turned.anticlockwise = !config.anticlockwise;
    // A fresh action: its offset is 0 and it has no draw node, so it draws nothing until given
    // one.
    return MoveOval::create(duration_, turned);
}

void MoveOval::startWithTarget(eng::Node* target) { ActionInterval::startWithTarget(target); }

// Double precision; for the clockwise form u - 1 and its negation are taken
// in float first, as the data was made.
float MoveOval::getPositionXAtOval(float u) const {
    // For u = -0.25 the clockwise form gives 1.25, in effect the angle of 0.25: the path mirrored
    // across the x axis.
    const float w = config.anticlockwise ? u : -(u - 1.0f);
    return pen_path::ovalOffset(config.semiAxisX, config.semiAxisY, w).x;
}

float MoveOval::getPositionYAtOval(float u) const {
    const float w = config.anticlockwise ? u : -(u - 1.0f);
    return pen_path::ovalOffset(config.semiAxisX, config.semiAxisY, w).y;
}

void MoveOval::update(float t) {
    if (!target_) return;
    Vec2 prev = target_->getPosition();
    // As t goes from 0 to 1, u falls by one turn: offset 0.25 runs down to -0.75.
    float u = angleOffset - t;
    Vec2 next = config.center + Vec2(getPositionXAtOval(u), getPositionYAtOval(u));
    target_->setPosition(next);
    if (firstStepDone == 0) {
        // The node may come from anywhere: the first step draws only a dot.
        firstStepDone = 1;
        prev = target_->getPosition();
    }
    pen_.drawStep(prev, next);
}
