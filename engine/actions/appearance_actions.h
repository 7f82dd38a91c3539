#pragma once
// Actions on what a node looks like: opacity, visibility, tint; and easing.
#include <cstdint>

#include "engine/actions/action.h"

namespace eng {

// From the node's opacity (0..255) when it starts to `opacity`.
class FadeTo : public ActionInterval {
public:
    static RefPtr<FadeTo> create(float duration, uint8_t opacity);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;  // a copy
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::string description() const override { return "FadeTo"; }

protected:
    uint8_t to_ = 255, from_ = 255;
};

class FadeIn : public FadeTo {
public:
    static RefPtr<FadeIn> create(float duration);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;  // FadeOut
    std::string description() const override { return "FadeIn"; }
};

class FadeOut : public FadeTo {
public:
    static RefPtr<FadeOut> create(float duration);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;  // FadeIn
    std::string description() const override { return "FadeOut"; }
};

// `times` blinks over the duration: in each, the node is hidden for the first
// half and shown for the second. Stopping (at the end or early) gives the node
// back the visibility it had when the blink started.
class Blink : public ActionInterval {
public:
    static RefPtr<Blink> create(float duration, int times);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;  // a copy (a blink is its own reverse)
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    std::string description() const override { return "Blink"; }

private:
    int times_ = 1;
    bool originalVisible_ = true;
    bool started_ = false;
};

// From the node's tint when it starts to `color`.
class TintTo : public ActionInterval {
public:
    static RefPtr<TintTo> create(float duration, Color3B color);
    static RefPtr<TintTo> create(float duration, uint8_t r, uint8_t g, uint8_t b) { return create(duration, Color3B{r, g, b}); }
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;  // a copy
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::string description() const override { return "TintTo"; }

private:
    Color3B to_, from_;
};

// Runs an interval action with its progress eased: slow start, slow end
// (-(cos(pi t) - 1) / 2), exactly 0 and 1 at the ends.
class EaseSineInOut : public ActionInterval {
public:
    static RefPtr<EaseSineInOut> create(const RefPtr<ActionInterval>& action);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;  // the eased reverse of the inner action
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return inner_.get(); }
    std::string description() const override { return "EaseSineInOut"; }

private:
    RefPtr<ActionInterval> inner_;
};

}  // namespace eng
