#pragma once
// One touch as the listeners see it: where it is, was and started, in design
// coordinates.
#include "engine/base/math.h"
#include "engine/base/ref.h"

namespace eng {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class Touch : public Ref {
public:
    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }          // design space
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    // Mirrors for callers written against screen coordinates: the same values.
    Vec2 getLocationInView() const { return location_; }

    int id_ = 0;
    Vec2 location_, previous_, start_;
};

}  // namespace eng
