/*
 * Moves nodes, waits, calls functions, and combines actions in order, side by side or in rounds.
 * The combining actions own no motion: Sequence, Spawn and Repeat turn their own progress into
 * progress for their inner actions and drive them through startWithTarget, update and stop, in
 * that order. Sequence and Repeat send update(1) before leaving a part they have run through,
 * because frames seldom land exactly on its end. RepeatForever instead steps its inner action with
 * frame time. An inner call may run a callback that stops the whole tree, which is why target_ is
 * tested again in the middle of several methods.
 */
#include "engine/actions/basic_actions.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/base/log.h"
#include "engine/scene/node.h"

namespace eng {

// --- MoveBy / MoveTo ---

RefPtr<MoveBy> MoveBy::create(float duration, Vec2 delta) {
    RefPtr<MoveBy> a(new (std::nothrow) MoveBy());
    if (!a) return nullptr;
    a->initWithDuration(duration, delta);
    return a;
}

bool MoveBy::initWithDuration(float duration, Vec2 delta) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    positionDelta_ = delta;
    return true;
}

RefPtr<Action> MoveBy::clone() const { return MoveBy::create(duration_, positionDelta_); }
RefPtr<Action> MoveBy::reverse() const { return MoveBy::create(duration_, -positionDelta_); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    startPosition_ = previousPosition_ = target->getPosition();
}

void MoveBy::update(float t) {
    if (!target_) return;
    // Whatever moved the node since our last step moves our path with it.
    startPosition_ += target_->getPosition() - previousPosition_;
    // Example: start x 0, delta 100. At t = 0.5 the node is put at 50; another action then moves
    // it to 60. At t = 0.6 the start becomes 10 and the node goes to 70.
    Vec2 next = startPosition_ + positionDelta_ * t;
    target_->setPosition(next);
    // Must hold exactly what was set, or the next step would take this move for an outside one.
    previousPosition_ = next;
}

RefPtr<MoveTo> MoveTo::create(float duration, Vec2 target) {
    RefPtr<MoveTo> a(new (std::nothrow) MoveTo());
    if (!a) return nullptr;
    a->initWithDuration(duration, target);
    return a;
}

bool MoveTo::initWithDuration(float duration, Vec2 target) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    endPosition_ = target;
    return true;
}

RefPtr<Action> MoveTo::clone() const { return MoveTo::create(duration_, endPosition_); }
RefPtr<Action> MoveTo::reverse() const { return clone(); }

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    if (!target) return;
    // Set on each start, so a repeated MoveTo measures from where the node is now. From x 30 to
    // 100 the delta is 70.
    positionDelta_ = endPosition_ - target->getPosition();
}

// --- DelayTime / CallFunc ---

RefPtr<DelayTime> DelayTime::create(float duration) {
    RefPtr<DelayTime> a(new (std::nothrow) DelayTime());
    if (!a) return nullptr;
    a->initWithDuration(duration);
    return a;
}

RefPtr<Action> DelayTime::clone() const { return DelayTime::create(duration_); }
RefPtr<Action> DelayTime::reverse() const { return clone(); }

RefPtr<CallFunc> CallFunc::create(std::function<void()> fn) {
    RefPtr<CallFunc> a(new (std::nothrow) CallFunc());
    if (!a) return nullptr;
    a->fn_ = std::move(fn);
    return a;
}

RefPtr<Action> CallFunc::clone() const { return CallFunc::create(fn_); }
RefPtr<Action> CallFunc::reverse() const { return clone(); }

void CallFunc::update(float) {
    if (!fn_) return;
    // A copy: the call may drop the last reference to this action's owner.
    auto fn = fn_;
    fn();
}

// --- Sequence ---

namespace {

bool checkList(const char* what, const std::vector<RefPtr<FiniteTimeAction>>& actions) {
    if (actions.empty()) {
        logError("Action", "%s: no actions given", what);
        return false;
    }
    for (size_t i = 0; i < actions.size(); ++i) {
        if (!actions[i]) {
            logError("Action", "%s: action %zu of %zu is missing", what, i + 1, actions.size());
            return false;
        }
    }
    return true;
}

}  // namespace

RefPtr<Sequence> Sequence::create(std::vector<RefPtr<FiniteTimeAction>> actions) {
    if (!checkList("Sequence", actions)) return nullptr;
    // A lone action is paired with a zero-length delay, because a Sequence holds exactly two.
    if (actions.size() == 1) return createWithTwoActions(actions[0], DelayTime::create(0));
    RefPtr<Sequence> s = createWithTwoActions(actions[0], actions[1]);
    // The pairs nest to the left: a, b, c become ((a, b), c). With lengths 1, 2 and 3 the outer
    // pair lasts 6 and splits at 0.5, the inner lasts 3 and splits at 1/3.
    for (size_t i = 2; i < actions.size(); ++i) s = createWithTwoActions(s, actions[i]);
    return s;
}

RefPtr<Sequence> Sequence::createWithTwoActions(RefPtr<FiniteTimeAction> a, RefPtr<FiniteTimeAction> b) {
    if (!a || !b) {
        logError("Action", "Sequence: action missing");
        return nullptr;
    }
    RefPtr<Sequence> s(new (std::nothrow) Sequence());
    if (!s) return nullptr;
    s->initWithTwo(std::move(a), std::move(b));
    return s;
}

bool Sequence::initWithTwo(RefPtr<FiniteTimeAction> a, RefPtr<FiniteTimeAction> b) {
    if (!ActionInterval::initWithDuration(a->getDuration() + b->getDuration())) return false;
    actions_[0] = std::move(a);
    actions_[1] = std::move(b);
    return true;
}

RefPtr<Action> Sequence::clone() const {
    return createWithTwoActions(asFinite(actions_[0]->clone()), asFinite(actions_[1]->clone()));
}

RefPtr<Action> Sequence::reverse() const {
    return createWithTwoActions(asFinite(actions_[1]->reverse()), asFinite(actions_[0]->reverse()));
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // All of the time belongs to the second action when there is none.
    split_ = duration_ > 0 ? actions_[0]->getDuration() / duration_ : 0.0f;
    last_ = -1;
    secondFinished_ = false;
}

void Sequence::stop() {
    // last_ is -1 when no part has started, so there is nothing to stop. The second action is
    // stopped here even after it has finished, since update() leaves it open at its end.
    if (last_ >= 0 && actions_[last_]) actions_[last_]->stop();
    ActionInterval::stop();
}

void Sequence::update(float t) {
    if (!target_) return;
    int found;
    float local;
    if (t < split_) {
        found = 0;
        local = t / split_;  // split_ > 0 here
    } else {
        found = 1;
        // With lengths 1 and 3 the split is 0.25, so t = 0.5 is (0.5 - 0.25) / 0.75 = 1/3 of the
        // second action. A zero-length second action puts the split at 1; it gets 1 directly,
        // avoiding a division by zero.
        local = split_ >= 1.0f ? 1.0f : (t - split_) / (1.0f - split_);
    }

    if (found == 1) {
        if (last_ == 1 && secondFinished_) return;  // already at its end: nothing fires twice
        if (last_ == -1) {
            // One frame jumped over the whole first action: it still runs, once, to its end.
            actions_[0]->startWithTarget(target_);
            actions_[0]->update(1.0f);
            actions_[0]->stop();
        } else if (last_ == 0) {
            // The last frame of the first action usually falls short of its end, say at 0.96, so
            // it is completed before the second starts.
            actions_[0]->update(1.0f);
            actions_[0]->stop();
        }
    } else if (last_ == 1) {
        // Time ran backwards (an easing overshoot): unwind the second action.
        actions_[1]->update(0.0f);
        actions_[1]->stop();
        secondFinished_ = false;
    }
    // A callback in the part just finished may have stopped this sequence.
    if (!target_) return;

    if (found != last_) actions_[found]->startWithTarget(target_);
    // Stored before the update below, so a callback in it that stops this sequence finds the right
    // part to stop.
    last_ = found;
    if (found == 1 && local >= 1.0f) secondFinished_ = true;
    actions_[found]->update(local);
}

// --- Spawn ---

RefPtr<Spawn> Spawn::create(std::vector<RefPtr<FiniteTimeAction>> actions) {
    if (!checkList("Spawn", actions)) return nullptr;
    if (actions.size() == 1) return createWithTwoActions(actions[0], DelayTime::create(0));
    RefPtr<Spawn> s = createWithTwoActions(actions[0], actions[1]);
    for (size_t i = 2; i < actions.size(); ++i) s = createWithTwoActions(s, actions[i]);
    return s;
}

RefPtr<Spawn> Spawn::createWithTwoActions(RefPtr<FiniteTimeAction> a, RefPtr<FiniteTimeAction> b) {
    if (!a || !b) {
        logError("Action", "Spawn: action missing");
        return nullptr;
    }
    RefPtr<Spawn> s(new (std::nothrow) Spawn());
    if (!s) return nullptr;
    s->initWithTwo(std::move(a), std::move(b));
    return s;
}

bool Spawn::initWithTwo(RefPtr<FiniteTimeAction> a, RefPtr<FiniteTimeAction> b) {
    float da = a->getDuration(), db = b->getDuration();
    if (!ActionInterval::initWithDuration(std::max(da, db))) return false;
    // Keeps the unpadded actions, so that clone() and reverse() pad afresh instead of padding a
    // padded action.
    first_ = a;
    second_ = b;
    one_ = std::move(a);
    two_ = std::move(b);
    // For lengths 1 and 3, the first becomes a Sequence of itself and a delay of 2. Both halves
    // then last 3 and can share one t in update(); equal lengths need no delay.
    if (da > db) two_ = Sequence::createWithTwoActions(two_, DelayTime::create(da - db));
    else if (db > da) one_ = Sequence::createWithTwoActions(one_, DelayTime::create(db - da));
    return true;
}

RefPtr<Action> Spawn::clone() const {
    return createWithTwoActions(asFinite(first_->clone()), asFinite(second_->clone()));
}

RefPtr<Action> Spawn::reverse() const {
    return createWithTwoActions(asFinite(first_->reverse()), asFinite(second_->reverse()));
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    one_->startWithTarget(target);
    two_->startWithTarget(target);
}

void Spawn::stop() {
    one_->stop();
    two_->stop();
    ActionInterval::stop();
}

void Spawn::update(float t) {
    if (!target_) return;
    one_->update(t);
    if (!target_) return;
    two_->update(t);
}

// --- Repeat ---

RefPtr<Repeat> Repeat::create(const RefPtr<FiniteTimeAction>& action, unsigned times) {
    if (!action) {
        logError("Action", "Repeat: no action given");
        return nullptr;
    }
    RefPtr<Repeat> r(new (std::nothrow) Repeat());
    if (!r) return nullptr;
    r->initWithDuration(action->getDuration() * float(times));
    r->inner_ = action;
    r->times_ = times;
    return r;
}

RefPtr<Action> Repeat::clone() const { return Repeat::create(asFinite(inner_->clone()), times_); }
RefPtr<Action> Repeat::reverse() const { return Repeat::create(asFinite(inner_->reverse()), times_); }

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    loopsDone_ = 0;
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::stop() {
    // After the last round update() has already stopped the inner action, and with times_ at 0 it
    // never started; neither case needs a stop here.
    if (loopsDone_ < times_) inner_->stop();
    ActionInterval::stop();
}

void Repeat::update(float t) {
    if (!target_ || times_ == 0) return;
    float loops = t * float(times_);
    // At the end the count is taken from times_ itself, so float rounding cannot leave the last
    // round unfinished. Otherwise it is the number of whole rounds passed: for 3 times at t = 0.8,
    // loops is 2.4 and reached is 2, leaving the third round at 0.4.
    unsigned reached = t >= 1.0f ? times_ : std::min(times_, unsigned(loops));
    // Every round that this step passes is finished, once, before the next starts.
    while (loopsDone_ < reached) {
        inner_->update(1.0f);
        inner_->stop();
        ++loopsDone_;
        if (!target_) return;
        if (loopsDone_ < times_) inner_->startWithTarget(target_);
    }
    // If progress runs backwards into finished rounds, the clamp holds the current round at 0
    // rather than going negative.
    if (loopsDone_ < times_) inner_->update(std::clamp(loops - float(loopsDone_), 0.0f, 1.0f));
}

// --- RepeatForever ---

RefPtr<RepeatForever> RepeatForever::create(const RefPtr<ActionInterval>& action) {
    if (!action) {
        logError("Action", "RepeatForever: no action given");
        return nullptr;
    }
    RefPtr<RepeatForever> r(new (std::nothrow) RepeatForever());
    if (!r) return nullptr;
    r->initWithDuration(action->getDuration());
    r->inner_ = action;
    return r;
}

RefPtr<Action> RepeatForever::clone() const { return RepeatForever::create(asInterval(inner_->clone())); }
RefPtr<Action> RepeatForever::reverse() const { return RepeatForever::create(asInterval(inner_->reverse())); }

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    inner_->stop();
    ActionInterval::stop();
}

void RepeatForever::step(float dt) {
    if (!target_) return;
    inner_->step(dt);
    if (!target_ || !inner_->isDone()) return;
    float duration = inner_->getDuration();
    float over = inner_->getElapsed() - duration;
    inner_->stop();
    inner_->startWithTarget(target_);
    if (duration <= 0) return;  // a zero-length round runs once per frame
    // The next round starts in this frame, with the time this frame ran past
    // the end, so every round lasts exactly the inner duration.
    inner_->step(0.0f);
    // Only the part within a round is carried: 2.3 s over with 1 s rounds steps 0.3 s on.
    if (over > 0) inner_->step(std::fmod(over, duration));
}

}  // namespace eng
