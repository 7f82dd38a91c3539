/*
 * Changes a node's opacity, tint or visibility over time, and bends the timing of another action.
 * Each node action reads the node's present state in startWithTarget, then update(t) computes the
 * value for progress t from that snapshot, so steps do not build on one another. The easing
 * wrapper touches no node itself: it passes start and stop on to its inner action and hands it a
 * remapped t.
 */
#include "engine/actions/appearance_actions.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/base/log.h"
#include "engine/scene/node.h"

namespace eng {

namespace {
// Rounds to the nearest byte: from 255 to 0 at t = 0.5 gives 127.5, stored as 128. The clamp
// matters when t leaves 0..1, since a bare cast would wrap: 0 to 255 at t = 1.2 gives 306, held at
// 255.
uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
    float v = float(from) + (float(to) - float(from)) * t;
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}
}  // namespace

// --- FadeTo / FadeIn / FadeOut ---

RefPtr<FadeTo> FadeTo::create(float duration, uint8_t opacity) {
    RefPtr<FadeTo> a(new (std::nothrow) FadeTo());
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->to_ = opacity;
    return a;
}

RefPtr<Action> FadeTo::clone() const { return FadeTo::create(duration_, to_); }
RefPtr<Action> FadeTo::reverse() const { return clone(); }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) from_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (target_) target_->setOpacity(lerpByte(from_, to_, t));
}

RefPtr<FadeIn> FadeIn::create(float duration) {
    RefPtr<FadeIn> a(new (std::nothrow) FadeIn());
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->to_ = 255;
    return a;
}

RefPtr<Action> FadeIn::clone() const { return FadeIn::create(duration_); }
// Fades to 0, not back to the opacity the node had before the fade in.
RefPtr<Action> FadeIn::reverse() const { return FadeOut::create(duration_); }

RefPtr<FadeOut> FadeOut::create(float duration) {
    RefPtr<FadeOut> a(new (std::nothrow) FadeOut());
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->to_ = 0;
    return a;
}

RefPtr<Action> FadeOut::clone() const { return FadeOut::create(duration_); }
RefPtr<Action> FadeOut::reverse() const { return FadeIn::create(duration_); }

// --- Blink ---

RefPtr<Blink> Blink::create(float duration, int times) {
    RefPtr<Blink> a(new (std::nothrow) Blink());
    if (!a) return nullptr;
    a->initWithDuration(duration);
    // A negative count becomes 0, which update() treats as leaving visibility alone.
    a->times_ = times < 0 ? 0 : times;
    return a;
}

RefPtr<Action> Blink::clone() const { return Blink::create(duration_, times_); }
RefPtr<Action> Blink::reverse() const { return clone(); }

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    started_ = target != nullptr;
    if (target) originalVisible_ = target->isVisible();
}

void Blink::stop() {
    // The flag keeps a stop without a start, or a second stop, from writing a stale visibility to
    // the node.
    if (started_ && target_) target_->setVisible(originalVisible_);
    started_ = false;
    ActionInterval::stop();
}

void Blink::update(float t) {
    if (!target_ || times_ == 0) return;
    // With times_ = 2, t = 0.1 gives 0.2 (hidden) and t = 0.3 gives 0.6 (shown). At t = 1 the
    // fraction is 0, so the node ends hidden until stop() restores it.
    float frac = std::fmod(t * float(times_), 1.0f);
    target_->setVisible(frac >= 0.5f);
}

// --- TintTo ---

RefPtr<TintTo> TintTo::create(float duration, Color3B color) {
    RefPtr<TintTo> a(new (std::nothrow) TintTo());
    if (!a) return nullptr;
    a->initWithDuration(duration);
    a->to_ = color;
    return a;
}

RefPtr<Action> TintTo::clone() const { return TintTo::create(duration_, to_); }
RefPtr<Action> TintTo::reverse() const { return clone(); }

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) from_ = target->getColor();
}

void TintTo::update(float t) {
    if (!target_) return;
    target_->setColor({lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t), lerpByte(from_.b, to_.b, t)});
}

// --- EaseSineInOut ---

RefPtr<EaseSineInOut> EaseSineInOut::create(const RefPtr<ActionInterval>& action) {
    if (!action) {
        logError("Action", "EaseSineInOut: no action given");
        return nullptr;
    }
    RefPtr<EaseSineInOut> e(new (std::nothrow) EaseSineInOut());
    if (!e) return nullptr;
    e->initWithDuration(action->getDuration());
    e->inner_ = action;
    return e;
}

RefPtr<Action> EaseSineInOut::clone() const { return EaseSineInOut::create(asInterval(inner_->clone())); }
RefPtr<Action> EaseSineInOut::reverse() const { return EaseSineInOut::create(asInterval(inner_->reverse())); }

void EaseSineInOut::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void EaseSineInOut::stop() {
    inner_->stop();
    ActionInterval::stop();
}

void EaseSineInOut::update(float t) {
    if (!target_) return;
    // The ends skip the cosine so the inner action gets exactly 0 or 1; Sequence and Repeat test
    // for 1 to finish. In between, t = 0.25 becomes about 0.146.
    float eased = t <= 0.0f ? 0.0f : t >= 1.0f ? 1.0f : -0.5f * (std::cos(kPi * t) - 1.0f);
    inner_->update(eased);
}

}  // namespace eng
