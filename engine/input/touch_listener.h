#pragma once
// A touch listener: the call-backs of the four phases; the one that returns
// true from onTouchBegan claims the touch and gets its later phases.
#include <functional>

#include "engine/base/ref.h"
#include "engine/input/touch.h"

namespace eng {

class Node;

class EventListenerTouchOneByOne : public Ref {
public:
    static RefPtr<EventListenerTouchOneByOne> create();
    std::function<bool(Touch*)> onTouchBegan;   // true claims the touch
    std::function<void(Touch*)> onTouchMoved;
    std::function<void(Touch*)> onTouchEnded;
    std::function<void(Touch*)> onTouchCancelled;
    void setSwallowTouches(bool s) { swallow_ = s; }
    bool isSwallowTouches() const { return swallow_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }

    // Filled in by the dispatcher.
    Node* node_ = nullptr;        // scene-graph priority: the node it is attached to
    int fixedPriority_ = 0;
    bool registered_ = false;

private:
    bool swallow_ = false;
    bool enabled_ = true;
};

}  // namespace eng
