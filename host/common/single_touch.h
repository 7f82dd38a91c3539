#pragma once
// The game takes one touch at a time. A host reports every pointer it sees
// (mouse, each finger, a pen) by a key of its own; the first pointer that goes
// down owns the touch until it is lifted or cancelled, and every other pointer
// meanwhile is ignored, so one press is never two touches. Positions are
// screen points (origin top left), mapped to design points through the view.
#include <cstdint>
#include <optional>

#include "engine/base/math.h"
#include "engine/input/touch.h"
#include "engine/scene/view.h"

namespace host {

struct TouchEvent {
    eng::TouchPhase phase;
    eng::Vec2 design;
};

// Which pointer: a kind (mouse, finger, ...) and the ids the host has for it.
struct PointerKey {
    int kind = 0;
    int64_t device = 0;
    int64_t id = 0;
    bool operator==(const PointerKey&) const = default;
};

class SingleTouch {
public:
    std::optional<TouchEvent> down(const PointerKey& key, eng::Vec2 screen, const eng::View& view);
    std::optional<TouchEvent> move(const PointerKey& key, eng::Vec2 screen, const eng::View& view);
    std::optional<TouchEvent> up(const PointerKey& key, eng::Vec2 screen, const eng::View& view);
    // The owning pointer was taken away (the browser's pointercancel): the
    // touch ends as cancelled where it last was.
    std::optional<TouchEvent> cancel(const PointerKey& key);
    // The app left the screen while a touch was down.
    std::optional<TouchEvent> cancel();
    bool isDown() const { return owner_.has_value(); }
    bool owns(const PointerKey& key) const { return owner_ && *owner_ == key; }

private:
    std::optional<PointerKey> owner_;
    eng::Vec2 last_;
};

}  // namespace host
