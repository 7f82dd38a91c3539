/*
 * Checks how window points become design points and how SDL mouse and finger events become a
 * single touch. The ExactFit test covers the view's conversion alone, in both directions. The
 * mapper tests then feed hand-built SDL events to a mapper and compare phase and design position.
 * A mapper keeps its state from one event to the next, so the order of events is part of each of
 * these tests.
 */
#include <gtest/gtest.h>

#include "engine/scene/view.h"
#include "host/desktop/touch_mapper.h"

namespace {

// The frame size is what varies; the design size stays 1136 x 640, so the scale is w / 1136 across
// and h / 640 down.
eng::RefPtr<eng::View> viewOf(float w, float h) {
    eng::RefPtr<eng::View> v = eng::View::createWithRect("t", eng::Rect(0, 0, 1136, 640));
    v->setFrameSize(w, h);
    v->setDesignResolutionSize(1136, 640, eng::ResolutionPolicy::ExactFit);
    return v;
}

void expectNear(eng::Vec2 got, eng::Vec2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
}

TEST(ExactFit, StretchesEachAxisOnItsOwn) {
    eng::RefPtr<eng::View> v = viewOf(1920, 1080);
    // The two factors differ slightly, about 1.690 against 1.6875, which would expose one axis
    // using the other's scale.
    EXPECT_FLOAT_EQ(v->getScaleX(), 1920.0f / 1136.0f);
    EXPECT_FLOAT_EQ(v->getScaleY(), 1080.0f / 640.0f);
    // Screen origin is the top left: the design's top-right corner is (1920, 0).
    expectNear(v->designToScreen({1136, 640}), {1920, 0});
    expectNear(v->designToScreen({0, 0}), {0, 1080});
    expectNear(v->screenToDesign({1920, 0}), {1136, 640});
    expectNear(v->screenToDesign({0, 1080}), {0, 0});
    // A screen point maps to design space and back.
    for (eng::Vec2 screen : {eng::Vec2{960, 540}, eng::Vec2{123, 987}, eng::Vec2{1919, 1}}) {
        expectNear(v->designToScreen(v->screenToDesign(screen)), screen);
    }
    expectNear(v->screenToDesign({960, 540}), {568, 320});
}

SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    // Zeroed first, since SDL_Event is a union and only some fields are filled below.
    SDL_Event e{};
    e.type = type;
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
    return e;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
    return e;
}

// SDL gives finger positions as fractions of the window, 0 to 1, not as pixels. The touch device
// id is fixed, so two fingers differ only by id.
SDL_Event finger(Uint32 type, float fx, float fy, SDL_FingerID id = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = id;
    e.tfinger.x = fx;
    e.tfinger.y = fy;
    return e;
}

// phase and design are not compared when delivered is false.
struct Step {
    SDL_Event event;
    bool delivered;
    eng::TouchPhase phase;
    eng::Vec2 design;
};

// At twice the design size a mouse pixel counts half: (200, 1280) gives (100, 640 - 640) = (100,
// 0). A finger at (0.5, 0.5) is pixel (1136, 640) and gives (568, 320).
void runSteps(const std::vector<Step>& steps) {
    eng::RefPtr<eng::View> v = viewOf(2272, 1280);  // twice the design size
    host::SingleTouchMapper m;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        std::optional<host::TouchEvent> t = m.map(steps[i].event, *v);
        ASSERT_EQ(t.has_value(), steps[i].delivered);
        if (!t) continue;
        EXPECT_EQ(t->phase, steps[i].phase);
        expectNear(t->design, steps[i].design);
    }
}

using P = eng::TouchPhase;

// The right button neither starts a touch nor disturbs the running one, and the second release
// finds nothing to end.
TEST(SingleTouchMapper, MouseDragIsOneTouch) {
    runSteps({
        {mouseMotion(100, 100), false, P::Moved, {}},  // hovering is no touch
        {mouseButton(SDL_MOUSEBUTTONDOWN, 200, 1280), true, P::Began, {100, 0}},
        {mouseMotion(2272, 0), true, P::Moved, {1136, 640}},
        {mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT), false, P::Began, {}},
        {mouseButton(SDL_MOUSEBUTTONUP, 1136, 640), true, P::Ended, {568, 320}},
        {mouseMotion(50, 50), false, P::Moved, {}},
        {mouseButton(SDL_MOUSEBUTTONUP, 1136, 640), false, P::Ended, {}},
    });
}

TEST(SingleTouchMapper, FingerOwnsTheTouchAndSynthesisedMouseIsIgnored) {
    runSteps({
        {finger(SDL_FINGERDOWN, 0.5f, 0.5f), true, P::Began, {568, 320}},
        // SDL's mouse copy of the same finger must not become a second touch.
        {mouseButton(SDL_MOUSEBUTTONDOWN, 1136, 640, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), false, P::Began, {}},
        {mouseMotion(0, 0, SDL_TOUCH_MOUSEID), false, P::Moved, {}},
        // A second finger and the real mouse are ignored while the first finger is down.
        {finger(SDL_FINGERDOWN, 0.1f, 0.1f, 2), false, P::Began, {}},
        {finger(SDL_FINGERMOTION, 0.1f, 0.1f, 2), false, P::Moved, {}},
        {mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10), false, P::Began, {}},
        {finger(SDL_FINGERMOTION, 1.0f, 0.0f), true, P::Moved, {1136, 640}},
        {finger(SDL_FINGERUP, 0.1f, 0.1f, 2), false, P::Ended, {}},
        {finger(SDL_FINGERUP, 0.0f, 1.0f), true, P::Ended, {0, 0}},
        {mouseButton(SDL_MOUSEBUTTONUP, 1136, 640, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), false, P::Ended, {}},
    });
}

TEST(SingleTouchMapper, CancelEndsTheTouchWhereItWas) {
    eng::RefPtr<eng::View> v = viewOf(1136, 640);
    host::SingleTouchMapper m;
    EXPECT_FALSE(m.cancel().has_value()) << "nothing to cancel";
    ASSERT_TRUE(m.map(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 40), *v));
    ASSERT_TRUE(m.map(mouseMotion(20, 140), *v));
    std::optional<host::TouchEvent> c = m.cancel();
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->phase, P::Cancelled);
    // The last move was to (20, 140), so the cancel reports y = 640 - 140 = 500.
    expectNear(c->design, {20, 500});
    EXPECT_FALSE(m.isDown());
    EXPECT_FALSE(m.map(mouseButton(SDL_MOUSEBUTTONUP, 20, 140), *v).has_value())
        << "the release after a cancel is not a second end";
}

}  // namespace
