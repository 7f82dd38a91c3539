/*
 * Turns frame times into progress and tracks when an action has finished. Starting stores the
 * target and resets the run state; interval and instant steps then set done_ before passing
 * progress to update. ActionManager checks isDone after each step and calls stop.
 */
#include "engine/actions/action.h"

#include <cmath>

#include "engine/base/log.h"

namespace eng {

// --- Action ---

bool Action::isDone() const { return true; }

void Action::startWithTarget(Node* target) {
    originalTarget_ = target;
    target_ = target;
}

// originalTarget_ survives, since ActionManager looks up an action's entry by it.
void Action::stop() { target_ = nullptr; }

void Action::step(float) {}

void Action::update(float) {}

std::string Action::description() const { return "Action"; }

// --- ActionInterval ---

bool ActionInterval::initWithDuration(float d) {
    // The negated comparison also catches NaN, for which d < 0 would be false.
    if (!(d >= 0) || !std::isfinite(d)) {
        logError("Action", "duration %g is not a time; using 0", double(d));
        d = 0;
    }
    duration_ = d;
    elapsed_ = 0;
    firstTick_ = true;
    done_ = false;
    return true;
}

bool ActionInterval::isDone() const { return done_; }

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0;
    firstTick_ = true;
    done_ = false;
}

void ActionInterval::step(float dt) {
    if (firstTick_) {
        // The frame that started the action shows its starting state.
        firstTick_ = false;
        elapsed_ = 0;
    } else {
        elapsed_ += double(dt);
    }
    float t = 1.0f;
    if (duration_ > 0) {
        // With duration 0.5 and steps of 0.2, t runs 0, 0.4, 0.8, then 1.2 clamped to 1.
        double r = elapsed_ / double(duration_);
        t = r >= 1.0 ? 1.0f : (r <= 0.0 ? 0.0f : float(r));
    }
    done_ = t >= 1.0f;
    update(t);
}

// --- ActionInstant ---

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float) {
    // Done before the update: code run by the update may ask.
    done_ = true;
    update(1.0f);
}

}  // namespace eng
