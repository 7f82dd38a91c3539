#pragma once
// Turns SDL mouse and finger events into the game's single touch, in design
// coordinates. Whichever starts first (left mouse button or a finger) owns the
// touch until it ends; everything else meanwhile is ignored, including the
// mouse events SDL synthesises from fingers, so one press is never two touches.
#include <SDL.h>

#include <optional>

#include "engine/input/touch.h"
#include "engine/scene/director.h"

namespace host {

struct TouchEvent {
    eng::TouchPhase phase;
    eng::Vec2 design;
};

class SingleTouchMapper {
public:
    // view: its frame size is the window size that mouse coordinates refer to.
    std::optional<TouchEvent> map(const SDL_Event& e, const eng::GLView& view);
    // The window went away (minimised, closed) while a touch was down.
    std::optional<TouchEvent> cancel();
    bool isDown() const { return source_ != Source::None; }

private:
    enum class Source { None, Mouse, Finger };
    std::optional<TouchEvent> begin(Source s, eng::Vec2 design);
    Source source_ = Source::None;
    SDL_TouchID device_ = 0;
    SDL_FingerID finger_ = 0;
    eng::Vec2 last_;
};

}  // namespace host
