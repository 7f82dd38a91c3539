#pragma once
// Base of the touchable controls (buttons, sliders). A widget owns one
// swallowing single-touch listener: it claims a touch that begins on it (hit
// test on its bounding box in world space, only while it and all its ancestors
// are visible, it is enabled and touch-enabled) and reports the phases to its
// touch-event callback.
#include <functional>

#include "engine/input/touch.h"
#include "engine/input/touch_listener.h"
#include "engine/scene/node.h"

namespace eng {

class Sprite;

// Phases reported to a widget's touch-event callback. Ended means the touch was
// released over the widget; a touch released elsewhere (or taken away by the
// system) is reported as Cancelled.
enum class TouchEventType { Began, Moved, Ended, Cancelled };

class Widget : public Node {
public:
    using TouchEventType = eng::TouchEventType;
    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;

    Widget();
    ~Widget() override;
    bool init() override;

    // One callback per widget; a later call replaces the earlier one.
    void addTouchEventListener(TouchCallback callback) { touchCallback_ = std::move(callback); }

    // A disabled widget shows its disabled look and takes no touches.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // Without touches the widget looks as usual but lets every touch pass.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // True while a claimed touch is held over the widget.
    bool isHighlighted() const { return highlighted_; }

    // World-space point on the widget's bounding box (edges included).
    virtual bool hitTest(Vec2 worldPoint) const;
    // This node and every ancestor visible.
    bool isVisibleInTree() const;

    void onEnter() override;

    // The listener, for tests and for code that needs its priority.
    EventListenerTouchOneByOne* getTouchListener() const { return listener_.get(); }

protected:
    // Hooks for subclasses; the defaults implement the button behaviour.
    virtual bool onTouchBegan(Touch* touch);
    virtual void onTouchMoved(Touch* touch);
    virtual void onTouchEnded(Touch* touch);
    virtual void onTouchCancelled(Touch* touch);
    // Called when the highlight (pressed look) changes.
    virtual void onHighlightChanged() {}
    virtual void onEnabledChanged() {}
    void setHighlighted(bool h);
    void report(TouchEventType type);
    // Draws a helper sprite that is not a child (the widget's own pictures).
    static void drawPart(Sprite* part, DrawContext& ctx, const Affine& nodeToWorld);
    // What drawPart would paint (Node::getDrawDamage), added to out.
    static bool addPartDamage(Sprite* part, const DrawContext& ctx, const Affine& nodeToWorld, DrawDamage& out);

private:
    void registerListener();
    void unregisterListener();

    RefPtr<EventListenerTouchOneByOne> listener_;
    TouchCallback touchCallback_;
    bool enabled_ = true;
    bool touchEnabled_ = true;
    bool highlighted_ = false;
};

}  // namespace eng
