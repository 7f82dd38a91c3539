#pragma once
// Single-touch input. The host delivers one touch at a time in design
// coordinates; listeners are asked front-most first (scene-graph priority) or
// by fixed priority; a swallowing listener that claims a touch stops it there.
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/math.h"
#include "engine/base/ref.h"

namespace eng {

class Node;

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
