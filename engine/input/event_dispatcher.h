#pragma once
// Single-touch input. The host delivers one touch at a time in design
// coordinates; listeners are asked front-most first (scene-graph priority) or
// by fixed priority; a swallowing listener that claims a touch stops it there.
#include <memory>

#include "engine/base/math.h"
#include "engine/base/ref.h"
#include "engine/input/touch.h"
#include "engine/input/touch_listener.h"

namespace eng {

class Node;

class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    // Listener ordered by where its node is drawn (front-most first); it is
    // only asked while the node is part of the running scene and visible chain.
    void addEventListenerWithSceneGraphPriority(const RefPtr<EventListenerTouchOneByOne>& l, Node* node);
    // Lower numbers are asked first; asked after scene-graph listeners when > 0.
    void addEventListenerWithFixedPriority(const RefPtr<EventListenerTouchOneByOne>& l, int priority);
    void removeEventListener(EventListenerTouchOneByOne* l);
    // Called when a node leaves the tree for good: its listeners are dropped
    // and never called again, even later in the same dispatch.
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeAllEventListeners();

    // The host's entry point: one touch phase at a design point.
    void dispatchTouch(TouchPhase phase, Vec2 location, int touchId = 0);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
