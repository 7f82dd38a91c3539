#pragma once
// The basic timed actions. Each has create(...), clone() and reverse().
#include <functional>
#include <vector>

#include "engine/actions/action.h"

namespace eng {

class MoveBy : public ActionInterval {
public:
    static RefPtr<MoveBy> create(float duration, Vec2 delta);
    bool initWithDuration(float duration, Vec2 delta);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // Start position follows outside moves of the node (previous position tracking).
    Vec2 positionDelta_, startPosition_, previousPosition_;
};

class MoveTo : public MoveBy {
public:
    static RefPtr<MoveTo> create(float duration, Vec2 target);
    bool initWithDuration(float duration, Vec2 target);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;  // not meaningful; returns a copy
    void startWithTarget(Node* target) override;

protected:
    Vec2 endPosition_;
};

class DelayTime : public ActionInterval {
public:
    static RefPtr<DelayTime> create(float duration);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    void update(float) override {}
};

class CallFunc : public ActionInstant {
public:
    static RefPtr<CallFunc> create(std::function<void()> fn);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    void update(float t) override;

private:
    std::function<void()> fn_;
};

class Sequence : public ActionInterval {
public:
    static RefPtr<Sequence> create(std::vector<RefPtr<FiniteTimeAction>> actions);
    template <class... A>
    static RefPtr<Sequence> create(const RefPtr<A>&... actions) {
        return create(std::vector<RefPtr<FiniteTimeAction>>{RefPtr<FiniteTimeAction>(actions)...});
    }
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    bool initWithTwo(RefPtr<FiniteTimeAction> a, RefPtr<FiniteTimeAction> b);
    RefPtr<FiniteTimeAction> actions_[2];
    float split_ = 0;
    int last_ = -1;
};

}  // namespace eng
