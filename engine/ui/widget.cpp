/*
 * Turns the phases of a single touch into highlight changes and callback reports for a control.
 * init builds a listener whose callbacks forward to the virtual touch handlers, and the listener
 * is registered with the event dispatcher while touches are enabled. The handlers check state and
 * hit area, set the highlight, then report, so a callback sees the look already updated. Two
 * static helpers draw a widget's own sprites and add up the area they cover.
 */
#include "engine/ui/widget.h"

#include <algorithm>

#include "engine/input/event_dispatcher.h"
#include "engine/input/touch_listener.h"
#include "engine/scene/director.h"
#include "engine/scene/draw_context.h"
#include "engine/scene/sprite.h"

namespace eng {

Widget::Widget() { anchor_ = {0.5f, 0.5f}; }

Widget::~Widget() {
    // ~Node drops the listeners of this node too; doing it here first keeps
    // the listener's callbacks (which point at this widget) from ever running
    // on a half-destroyed object.
    unregisterListener();
}

bool Widget::init() {
    if (!Node::init()) return false;
    listener_ = EventListenerTouchOneByOne::create();
    if (!listener_) return false;
    listener_->setSwallowTouches(true);
    // The listener lives no longer than it is registered for this widget: it
    // is dropped when the widget is cleaned up or destroyed.
    listener_->onTouchBegan = [this](Touch* t) {
        // Holds a reference for the length of the call: a handler may run user code that releases
        // the last other one, and the handler still uses this widget afterwards. The other three
        // callbacks do the same.
        RefPtr<Widget> keep(this);
        return onTouchBegan(t);
    };
    listener_->onTouchMoved = [this](Touch* t) {
        RefPtr<Widget> keep(this);
        onTouchMoved(t);
    };
    listener_->onTouchEnded = [this](Touch* t) {
        RefPtr<Widget> keep(this);
        onTouchEnded(t);
    };
    listener_->onTouchCancelled = [this](Touch* t) {
        RefPtr<Widget> keep(this);
        onTouchCancelled(t);
    };
    if (touchEnabled_) registerListener();
    return true;
}

void Widget::registerListener() {
    // Makes repeated calls harmless, since both init and onEnter register. Before init there is no
    // listener yet, and init registers it later if touches are still enabled.
    if (!listener_ || listener_->registered_) return;
    if (auto* ed = Director::getInstance()->getEventDispatcher())
        ed->addEventListenerWithSceneGraphPriority(listener_, this);
}

void Widget::unregisterListener() {
    if (!listener_ || !listener_->registered_) return;
    if (Director* d = Director::peekInstance())
        if (auto* ed = d->getEventDispatcher()) ed->removeEventListener(listener_.get());
}

void Widget::onEnter() {
    Node::onEnter();
    // A widget that was removed (its listener dropped with the cleanup) and
    // added again takes touches again.
    if (touchEnabled_) registerListener();
}

void Widget::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The listener stays registered; onTouchBegan turns new touches away by checking enabled_. The
    // highlight goes first, so onEnabledChanged finds the widget already released.
    if (!enabled_) setHighlighted(false);
    onEnabledChanged();
}

void Widget::setTouchEnabled(bool enabled) {
    if (touchEnabled_ == enabled) return;
    touchEnabled_ = enabled;
    if (enabled) {
        registerListener();
    } else {
        // A touch in progress gets no further phases (the listener is gone).
        unregisterListener();
        setHighlighted(false);
    }
}

bool Widget::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool Widget::hitTest(Vec2 worldPoint) const {
    Rect box = getNodeToWorldTransform().applyRect(Rect(0, 0, contentSize_.width, contentSize_.height));
    return box.containsPoint(worldPoint);
}

// The hook runs on a real change only, so handlers can call this on every move without redoing the
// look.
void Widget::setHighlighted(bool h) {
    if (highlighted_ == h) return;
    highlighted_ = h;
    onHighlightChanged();
}

void Widget::report(TouchEventType type) {
    if (!touchCallback_) return;
    TouchCallback cb = touchCallback_;  // the callback may replace itself
    cb(this, type);
}

bool Widget::onTouchBegan(Touch* touch) {
    // Returning false leaves the touch unclaimed. isRunning matters because init can register the
    // listener before the widget has entered a scene.
    if (!enabled_ || !touchEnabled_ || !isRunning() || !isVisibleInTree()) return false;
    // Virtual: a subclass narrows or widens its touch area by overriding hitTest.
    if (!hitTest(touch->getLocation())) return false;
    setHighlighted(true);
    report(TouchEventType::Began);
    return true;
}

void Widget::onTouchMoved(Touch* touch) {
    // The highlight follows the finger: it goes out when the touch leaves the widget and comes
    // back on return.
    setHighlighted(hitTest(touch->getLocation()));
    report(TouchEventType::Moved);
}

void Widget::onTouchEnded(Touch* touch) {
    // Tested before the highlight drops, so a hook that resizes the widget cannot change the
    // outcome of this touch.
    bool over = hitTest(touch->getLocation());
    setHighlighted(false);
    report(over ? TouchEventType::Ended : TouchEventType::Cancelled);
}

void Widget::onTouchCancelled(Touch*) {
    setHighlighted(false);
    report(TouchEventType::Cancelled);
}

// A null or hidden part adds nothing and counts as success, matching drawPart, which skips it.
// False means the part could not give its damage; out then holds just the parts added so far.
bool Widget::addPartDamage(Sprite* part, const DrawContext& ctx, const Affine& nodeToWorld, DrawDamage& out) {
    if (!part || !part->isVisible()) return true;
    DrawDamage d;
    if (!part->getDrawDamage(ctx, part->getNodeToParentTransform().then(nodeToWorld), d)) return false;
    // Mixed in before the empty check, so a part that covers no pixels still counts in the
    // signature.
    out.signature = mixSignature(out.signature, d.signature);
    if (d.pixels.w <= 0 || d.pixels.h <= 0) return true;
    // The first non-empty area is taken as it is; joining it with the empty start rectangle would
    // stretch it to that rectangle's corner.
    if (out.pixels.w <= 0 || out.pixels.h <= 0) {
        out.pixels = d.pixels;
        return true;
    }
    // Smallest rectangle around both: {10, 10, 20, 20} and {25, 5, 10, 10} have corners 10, 5 and
    // 35, 30, giving {10, 5, 25, 25}.
    const int x0 = std::min(out.pixels.x, d.pixels.x), y0 = std::min(out.pixels.y, d.pixels.y);
    const int x1 = std::max(out.pixels.x + out.pixels.w, d.pixels.x + d.pixels.w);
    const int y1 = std::max(out.pixels.y + out.pixels.h, d.pixels.y + d.pixels.h);
    out.pixels = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

void Widget::drawPart(Sprite* part, DrawContext& ctx, const Affine& nodeToWorld) {
    if (!part || !part->isVisible()) return;
    // The part's own transform applies first, then the widget's, as if it were a child node.
    part->draw(ctx, part->getNodeToParentTransform().then(nodeToWorld));
}

}  // namespace eng
