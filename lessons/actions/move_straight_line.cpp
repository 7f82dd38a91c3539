#include "lessons/actions/move_straight_line.h"

#include "engine/base/log.h"

using eng::Vec2;

eng::RefPtr<MoveStraightLine> MoveStraightLine::create(float duration, const Vec2& target, eng::DrawNode* drawNode) {
    eng::RefPtr<MoveStraightLine> a(new (std::nothrow) MoveStraightLine());
    if (!a || !a->initWithDuration(duration, target)) return nullptr;
    if (!drawNode) eng::logError("MoveStraightLine", "no draw node: the pen moves but draws nothing");
    a->pen_.draw = drawNode;
    return a;
}

void MoveStraightLine::update(float t) {
    if (!target_) return;
    // Outside moves since our last step shift the rest of the line.
    startPosition_ += target_->getPosition() - previousPosition_;
    Vec2 next = startPosition_ + positionDelta_ * t;
    // From where this action put the node last: the first step (t = 0) is a dot.
    pen_.drawStep(previousPosition_, next);
    target_->setPosition(next);
    previousPosition_ = next;
}
