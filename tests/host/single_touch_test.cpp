/*
 * Drives one touch through a scripted list of pointer events and checks which of them get through.
 * The first pointer to go down becomes the owner; until it ends or is cancelled, events from other
 * pointers yield nothing. The steps share one tracker and one view, so their order matters: a
 * result depends on who owns the touch at that point.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/scene/view.h"
#include "host/common/single_touch.h"

namespace {

using host::PointerKey;
using eng::TouchPhase;

enum class Op { Down, Move, Up, CancelPointer, CancelAll };

// phase and design are compared only when delivered is true, so refused steps leave them at their
// defaults.
struct Step {
    Op op;
    PointerKey key;
    eng::Vec2 screen;
    bool delivered;
    TouchPhase phase = TouchPhase::Began;
    eng::Vec2 design = {};
};

// The browser's pointers: kind 1 mouse, 2 finger; pointer ids may repeat across kinds.
const PointerKey kMouse{1, 0, 1}, kFingerA{2, 0, 1}, kFingerB{2, 0, 2};

TEST(SingleTouch, FirstPointerDownOwnsTheTouchUntilItEnds) {
    eng::RefPtr<eng::View> view = eng::View::createWithRect("t", eng::Rect(0, 0, 1136, 640));
    view->setFrameSize(568, 320);  // half the design size: design = 2 x screen, y flipped
    // With this fit, screen (10, 20) gives x = 20 and y = 640 - 40 = 600.
    view->setDesignResolutionSize(1136, 640, eng::ResolutionPolicy::ExactFit);
    const std::vector<Step> steps = {
        {Op::Move, kFingerA, {10, 10}, false},                             // nothing down yet
        {Op::Down, kFingerA, {10, 20}, true, TouchPhase::Began, {20, 600}},
        {Op::Down, kFingerB, {50, 50}, false},                             // a second finger
        {Op::Down, kMouse, {60, 60}, false},                               // the mouse meanwhile
        {Op::Move, kMouse, {60, 60}, false},                               // same id, other kind
        {Op::Move, kFingerB, {70, 70}, false},
        {Op::Move, kFingerA, {100, 160}, true, TouchPhase::Moved, {200, 320}},
        {Op::CancelPointer, kFingerB, {}, false},                          // not the owner
        {Op::Up, kFingerB, {1, 1}, false},
        {Op::Up, kFingerA, {110, 160}, true, TouchPhase::Ended, {220, 320}},
        {Op::Up, kFingerA, {110, 160}, false},                             // already ended
        {Op::Down, kMouse, {0, 320}, true, TouchPhase::Began, {0, 0}},     // free again
        {Op::Move, kMouse, {568, 0}, true, TouchPhase::Moved, {1136, 640}},
        {Op::CancelPointer, kMouse, {}, true, TouchPhase::Cancelled, {1136, 640}},
        {Op::Move, kMouse, {5, 5}, false},                                 // cancelled is over
        {Op::Down, kFingerB, {284, 160}, true, TouchPhase::Began, {568, 320}},
        {Op::CancelAll, {}, {}, true, TouchPhase::Cancelled, {568, 320}},  // the app left
        {Op::CancelAll, {}, {}, false},
    };
    host::SingleTouch touch;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const Step& s = steps[i];
        std::optional<host::TouchEvent> t;
        switch (s.op) {
            case Op::Down: t = touch.down(s.key, s.screen, *view); break;
            case Op::Move: t = touch.move(s.key, s.screen, *view); break;
            case Op::Up: t = touch.up(s.key, s.screen, *view); break;
            // A cancel brings no position of its own; the event reports the last one seen, such as
            // (1136, 640) after the mouse moved to (568, 0).
            case Op::CancelPointer: t = touch.cancel(s.key); break;
            case Op::CancelAll: t = touch.cancel(); break;
        }
        // Stops the test on a mismatch, since later steps build on the ownership this one leaves.
        ASSERT_EQ(t.has_value(), s.delivered);
        if (!t) continue;
        EXPECT_EQ(t->phase, s.phase);
        EXPECT_NEAR(t->design.x, s.design.x, 1e-3f);
        EXPECT_NEAR(t->design.y, s.design.y, 1e-3f);
        // Began and Moved leave the touch held; Ended and Cancelled must have released it by the
        // time the call returns.
        EXPECT_EQ(touch.isDown(), s.phase == TouchPhase::Began || s.phase == TouchPhase::Moved);
    }
}

}  // namespace
