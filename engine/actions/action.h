#pragma once
// Timed actions. An interval action gets update(t) with t = elapsed/duration,
// clamped to 0..1; the first step after start has t = 0 (that step's dt is not
// counted), the last t = 1; a zero duration gives t = 1 at once.
#include <string>

#include "engine/base/math.h"
#include "engine/base/ref.h"

namespace eng {

class Node;

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;
    ~Action() override = default;

    // A fresh, not yet started action with the same parameters.
    virtual RefPtr<Action> clone() const = 0;
    // The action that undoes this one where that has a meaning; "to" actions
    // (absolute targets) return a copy of themselves.
    virtual RefPtr<Action> reverse() const = 0;
    virtual bool isDone() const;
    virtual void startWithTarget(Node* target);
    // Detaches from the node. Called once when the action finishes or is removed.
    virtual void stop();
    // Called once per frame with the frame's time in seconds.
    virtual void step(float dt);
    // Progress 0..1.
    virtual void update(float t);
    virtual std::string description() const;

    Node* getTarget() const { return target_; }
    Node* getOriginalTarget() const { return originalTarget_; }
    void setTarget(Node* t) { target_ = t; }
    int getTag() const { return tag_; }
    void setTag(int t) { tag_ = t; }

protected:
    Node* target_ = nullptr;          // not owned: the action manager keeps the node alive while stepping
    Node* originalTarget_ = nullptr;
    int tag_ = kInvalidTag;
};

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float d) { duration_ = d; }
    RefPtr<Action> clone() const override = 0;
    RefPtr<Action> reverse() const override = 0;

protected:
    float duration_ = 0;
};

class ActionInterval : public FiniteTimeAction {
public:
    // A negative or non-finite duration is taken as 0 (with a log line).
    bool initWithDuration(float d);
    float getElapsed() const { return float(elapsed_); }
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

protected:
    // Double so that thousands of 1/60 s frames add up without drift: a 30 s
    // action ends on frame 1801 (its first frame is t = 0, not counted), not
    // one frame late.
    double elapsed_ = 0;
    bool firstTick_ = true;
    bool done_ = false;
};

// Runs in one step (update(1) on its first step).
class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return done_; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;

protected:
    bool done_ = false;
};

// clone()/reverse() typed for composing (RefPtr<Action> -> RefPtr<FiniteTimeAction>).
inline RefPtr<FiniteTimeAction> asFinite(const RefPtr<Action>& a) { return refCast<FiniteTimeAction>(a); }
inline RefPtr<ActionInterval> asInterval(const RefPtr<Action>& a) { return refCast<ActionInterval>(a); }

}  // namespace eng
