#pragma once
// The basic timed actions and their composition. Each has create(...),
// clone() and reverse(); create() yields null (with a log line) when given
// nothing to work with (a null inner action, an empty list).
#include <functional>
#include <vector>

#include "engine/actions/action.h"

namespace eng {

// Moves by delta over the duration. Other actions may move the same node at
// the same time: each step first shifts the start by whatever moved the node
// since this action's last step, so the moves add up.
class MoveBy : public ActionInterval {
public:
    static RefPtr<MoveBy> create(float duration, Vec2 delta);
    bool initWithDuration(float duration, Vec2 delta);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;  // MoveBy(-delta)
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::string description() const override { return "MoveBy"; }

protected:
    Vec2 positionDelta_, startPosition_, previousPosition_;
};

// Moves to an absolute point; the delta is fixed when it starts
// (end - start); outside moves shift the path as for MoveBy.
class MoveTo : public MoveBy {
public:
    static RefPtr<MoveTo> create(float duration, Vec2 target);
    bool initWithDuration(float duration, Vec2 target);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;  // not meaningful; returns a copy
    void startWithTarget(Node* target) override;
    std::string description() const override { return "MoveTo"; }

protected:
    Vec2 endPosition_;
};

class DelayTime : public ActionInterval {
public:
    static RefPtr<DelayTime> create(float duration);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    void update(float) override {}
    std::string description() const override { return "DelayTime"; }
};

// Calls fn once, when its step (or its place in a sequence) is reached.
class CallFunc : public ActionInstant {
public:
    static RefPtr<CallFunc> create(std::function<void()> fn);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;  // a copy
    void update(float t) override;
    std::string description() const override { return "CallFunc"; }

private:
    std::function<void()> fn_;
};

// Runs actions one after another. Built as a tree of pairs; each pair splits
// its time at first/(first + second). Every inner action gets its update(1)
// exactly once even when one long frame jumps over several of them, so call
// backs fire once and in order.
class Sequence : public ActionInterval {
public:
    static RefPtr<Sequence> create(std::vector<RefPtr<FiniteTimeAction>> actions);
    template <class... A>
    static RefPtr<Sequence> create(const RefPtr<A>&... actions) {
        return create(std::vector<RefPtr<FiniteTimeAction>>{RefPtr<FiniteTimeAction>(actions)...});
    }
    static RefPtr<Sequence> createWithTwoActions(RefPtr<FiniteTimeAction> a, RefPtr<FiniteTimeAction> b);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;  // reversed order, each reversed
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    std::string description() const override { return "Sequence"; }

private:
    bool initWithTwo(RefPtr<FiniteTimeAction> a, RefPtr<FiniteTimeAction> b);
    RefPtr<FiniteTimeAction> actions_[2];
    float split_ = 0;
    int last_ = -1;  // -1: neither started; 0, 1: the one running (or last run)
    bool secondFinished_ = false;  // the second got its update(1)
};

// Runs actions at the same time; the shorter one of each pair is padded with
// a delay, so the whole lasts as long as the longest.
class Spawn : public ActionInterval {
public:
    static RefPtr<Spawn> create(std::vector<RefPtr<FiniteTimeAction>> actions);
    template <class... A>
    static RefPtr<Spawn> create(const RefPtr<A>&... actions) {
        return create(std::vector<RefPtr<FiniteTimeAction>>{RefPtr<FiniteTimeAction>(actions)...});
    }
    static RefPtr<Spawn> createWithTwoActions(RefPtr<FiniteTimeAction> a, RefPtr<FiniteTimeAction> b);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;  // each reversed, still together
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    std::string description() const override { return "Spawn"; }

private:
    bool initWithTwo(RefPtr<FiniteTimeAction> a, RefPtr<FiniteTimeAction> b);
    RefPtr<FiniteTimeAction> first_, second_;  // as given (for clone and reverse)
    RefPtr<FiniteTimeAction> one_, two_;       // as run: the shorter padded with a delay
};

// Runs an action `times` times in a row (duration = inner duration x times).
class Repeat : public ActionInterval {
public:
    static RefPtr<Repeat> create(const RefPtr<FiniteTimeAction>& action, unsigned times);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;  // Repeat(inner reversed, times)
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    std::string description() const override { return "Repeat"; }

private:
    RefPtr<FiniteTimeAction> inner_;
    unsigned times_ = 0;
    unsigned loopsDone_ = 0;
};

// Runs an interval action again and again; never done. The time a frame runs
// past the end of one round is carried into the next, so rounds keep their
// period.
class RepeatForever : public ActionInterval {
public:
    static RefPtr<RepeatForever> create(const RefPtr<ActionInterval>& action);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    bool isDone() const override { return false; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float) override {}
    ActionInterval* getInnerAction() const { return inner_.get(); }
    std::string description() const override { return "RepeatForever"; }

private:
    RefPtr<ActionInterval> inner_;
};

}  // namespace eng
