/*
 * Reduces the events of many pointers to one touch at a time. A press sets owner_, a lift or
 * cancel clears it, and an event that does not fit that state yields nullopt. last_ keeps the
 * latest design position, because a cancel brings none of its own.
 */
#include "host/common/single_touch.h"

namespace host {

std::optional<TouchEvent> SingleTouch::down(const PointerKey& key, eng::Vec2 screen, const eng::View& view) {
    // A repeated press of the owner is dropped too.
    if (owner_) return std::nullopt;
    owner_ = key;
    last_ = view.screenToDesign(screen);
    return TouchEvent{eng::TouchPhase::Began, last_};
}

std::optional<TouchEvent> SingleTouch::move(const PointerKey& key, eng::Vec2 screen, const eng::View& view) {
    // This also drops a mouse that moves with no button held.
    if (!owns(key)) return std::nullopt;
    last_ = view.screenToDesign(screen);
    return TouchEvent{eng::TouchPhase::Moved, last_};
}

std::optional<TouchEvent> SingleTouch::up(const PointerKey& key, eng::Vec2 screen, const eng::View& view) {
    if (!owns(key)) return std::nullopt;
    owner_.reset();
    last_ = view.screenToDesign(screen);
    return TouchEvent{eng::TouchPhase::Ended, last_};
}

std::optional<TouchEvent> SingleTouch::cancel(const PointerKey& key) {
    if (!owns(key)) return std::nullopt;
    return cancel();
}

std::optional<TouchEvent> SingleTouch::cancel() {
    if (!owner_) return std::nullopt;
    owner_.reset();
    return TouchEvent{eng::TouchPhase::Cancelled, last_};
}

}  // namespace host
