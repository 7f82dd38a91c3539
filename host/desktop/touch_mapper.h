#pragma once
// Turns SDL mouse and finger events into the game's single touch, in design
// coordinates (host/common/single_touch.h decides which pointer owns it). The
// mouse events SDL synthesises from fingers are ignored, so one press is never
// two touches.
#include <SDL.h>

#include <optional>

#include "engine/scene/view.h"
#include "host/common/single_touch.h"

namespace host {

class SingleTouchMapper {
public:
    // view: its frame size is the window size that mouse coordinates refer to.
    std::optional<TouchEvent> map(const SDL_Event& e, const eng::View& view);
    // The window went away (minimised, closed) while a touch was down.
    std::optional<TouchEvent> cancel() { return touch_.cancel(); }
    bool isDown() const { return touch_.isDown(); }

private:
    SingleTouch touch_;
};

}  // namespace host
