/*
 * Translates SDL mouse and finger events into down, move and up calls on touch_, which decides
 * whether a touch event comes out. Both kinds are first brought to a pointer key and a position in
 * the view's frame.
 */
#include "host/desktop/touch_mapper.h"

namespace host {

namespace {
enum PointerKind { kMouse = 1, kFinger = 2 };
// One key serves every mouse, and its kind keeps it apart from a finger whose ids are both 0.
const PointerKey kMouseKey{kMouse, 0, 0};
}  // namespace

std::optional<TouchEvent> SingleTouchMapper::map(const SDL_Event& e, const eng::View& view) {
    const eng::Size frame = view.getFrameSize();
    // Finger positions are fractions of the window.
    auto fingerKey = [](const SDL_TouchFingerEvent& f) { return PointerKey{kFinger, int64_t(f.touchId), int64_t(f.fingerId)}; };
    // On a frame 1136 wide, an x of 0.5 becomes 568.
    auto fingerAt = [&](const SDL_TouchFingerEvent& f) { return eng::Vec2{f.x * frame.width, f.y * frame.height}; };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL can repeat a finger as mouse events under this id; taking both would report one
            // press through two pointers.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            const eng::Vec2 at{float(e.button.x), float(e.button.y)};
            return e.type == SDL_MOUSEBUTTONDOWN ? touch_.down(kMouseKey, at, view) : touch_.up(kMouseKey, at, view);
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            return touch_.move(kMouseKey, {float(e.motion.x), float(e.motion.y)}, view);
        case SDL_FINGERDOWN: return touch_.down(fingerKey(e.tfinger), fingerAt(e.tfinger), view);
        case SDL_FINGERMOTION: return touch_.move(fingerKey(e.tfinger), fingerAt(e.tfinger), view);
        case SDL_FINGERUP: return touch_.up(fingerKey(e.tfinger), fingerAt(e.tfinger), view);
        default: break;
    }
    return std::nullopt;
}

}  // namespace host
