#include "host/desktop/touch_mapper.h"

namespace host {

std::optional<TouchEvent> SingleTouchMapper::begin(Source s, eng::Vec2 design) {
    source_ = s;
    last_ = design;
    return TouchEvent{eng::TouchPhase::Began, design};
}

std::optional<TouchEvent> SingleTouchMapper::map(const SDL_Event& e, const eng::GLView& view) {
    const eng::Size frame = view.getFrameSize();
    auto fromWindow = [&](float x, float y) { return view.screenToDesign({x, y}); };
    // Finger positions are fractions of the window.
    auto fromFinger = [&](const SDL_TouchFingerEvent& f) {
        return view.screenToDesign({f.x * frame.width, f.y * frame.height});
    };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (source_ != Source::None) break;
            return begin(Source::Mouse, fromWindow(float(e.button.x), float(e.button.y)));
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || source_ != Source::Mouse) break;
            last_ = fromWindow(float(e.motion.x), float(e.motion.y));
            return TouchEvent{eng::TouchPhase::Moved, last_};
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (source_ != Source::Mouse) break;
            source_ = Source::None;
            return TouchEvent{eng::TouchPhase::Ended, fromWindow(float(e.button.x), float(e.button.y))};
        case SDL_FINGERDOWN:
            if (source_ != Source::None) break;
            device_ = e.tfinger.touchId;
            finger_ = e.tfinger.fingerId;
            return begin(Source::Finger, fromFinger(e.tfinger));
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (source_ != Source::Finger || e.tfinger.touchId != device_ || e.tfinger.fingerId != finger_) break;
            last_ = fromFinger(e.tfinger);
            if (e.type == SDL_FINGERMOTION) return TouchEvent{eng::TouchPhase::Moved, last_};
            source_ = Source::None;
            return TouchEvent{eng::TouchPhase::Ended, last_};
        }
        default:
            break;
    }
    return std::nullopt;
}

std::optional<TouchEvent> SingleTouchMapper::cancel() {
    if (source_ == Source::None) return std::nullopt;
    source_ = Source::None;
    return TouchEvent{eng::TouchPhase::Cancelled, last_};
}

}  // namespace host
