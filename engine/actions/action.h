#pragma once
// Timed actions. An interval action gets update(t) with t = elapsed/duration,
// clamped to 0..1; the first step after start has t = 0, the last t = 1.
#include <string>

#include "engine/base/math.h"
#include "engine/base/ref.h"

namespace eng {

class Node;

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;
    ~Action() override = default;

    virtual RefPtr<Action> clone() const = 0;
    virtual RefPtr<Action> reverse() const = 0;
    virtual bool isDone() const;
    virtual void startWithTarget(Node* target);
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
    Node* target_ = nullptr;          // not owned: the action manager keeps the node alive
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
    bool initWithDuration(float d);
    float getElapsed() const { return elapsed_; }
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

protected:
    float elapsed_ = 0;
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

}  // namespace eng
