#include "engine/scene/node.h"

#include <algorithm>
#include <typeinfo>

#include "engine/actions/action_manager.h"
#include "engine/actions/scheduler.h"
#include "engine/base/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/scene/draw_context.h"
#include "engine/scene/scene.h"

namespace eng {

namespace {
// Arrival stamps order children of equal local z; one counter for all nodes
// keeps them unique without per-parent state. Serials come from it too.
uint64_t nextArrival() {
    static uint64_t counter = 0;
    return ++counter;
}

// Rotation by degrees clockwise; multiples of 90 are exact so that turned
// pictures land on whole pixels.
Affine clockwise(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0) r += 360.0f;
    if (r == 0.0f) return Affine::identity();
    if (r == 90.0f) return {0, -1, 1, 0, 0, 0};
    if (r == 180.0f) return {-1, 0, 0, -1, 0, 0};
    if (r == 270.0f) return {0, 1, -1, 0, 0, 0};
    return Affine::rotation(-degreesToRadians(degrees));
}
}  // namespace

RefPtr<Node> Node::create() { return createNode<Node>(); }

Node::Node() : serial_(nextArrival()) {}

Node::~Node() {
    // Children may outlive this node through other references: they must not
    // point back at it.
    for (auto& c : children_) c->parent_ = nullptr;
    // A node released without a cleanup (never added, or its tree released
    // as a whole) must not leave actions, timers or listeners pointing at it.
    if (Director* d = Director::peekInstance()) {
        if (auto* am = d->getActionManager()) am->removeAllActionsFromTarget(this);
        if (auto* s = d->getScheduler()) s->unscheduleAll(this);
        if (auto* ed = d->getEventDispatcher()) ed->removeEventListenersForTarget(this, false);
    }
}

// --- geometry ---

void Node::setPosition(Vec2 p) { position_ = p; }
void Node::setAnchorPoint(Vec2 a) { anchor_ = a; }
void Node::setContentSize(const Size& s) { contentSize_ = s; }
void Node::setScaleX(float s) { scaleX_ = s; }
void Node::setScaleY(float s) { scaleY_ = s; }
void Node::setRotation(float degreesClockwise) { rotation_ = degreesClockwise; }
void Node::setIgnoreAnchorPointForPosition(bool ignore) { ignoreAnchor_ = ignore; }
void Node::setCameraView(const Affine& linear) { cameraView_ = {linear.a, linear.b, linear.c, linear.d, 0, 0}; }

Affine Node::getNodeToParentTransform() const {
    Vec2 ap(anchor_.x * contentSize_.width, anchor_.y * contentSize_.height);
    // The camera view, scale and rotation pivot around the anchor; the anchor lands on the
    // position, or (ignoring the anchor) the bottom-left corner does.
    Affine t = Affine::translation(-ap.x, -ap.y);
    if (cameraView_ != Affine::identity()) t = t.then(cameraView_);
    if (scaleX_ != 1.0f || scaleY_ != 1.0f) t = t.then(Affine::scale(scaleX_, scaleY_));
    if (rotation_ != 0.0f) t = t.then(clockwise(rotation_));
    Vec2 at = ignoreAnchor_ ? position_ + ap : position_;
    return t.then(Affine::translation(at.x, at.y));
}

Affine Node::getNodeToWorldTransform() const {
    Affine t = getNodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = t.then(p->getNodeToParentTransform());
    return t;
}

Affine Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
Vec2 Node::convertToNodeSpace(Vec2 world) const { return getWorldToNodeTransform().apply(world); }
Vec2 Node::convertToWorldSpace(Vec2 local) const { return getNodeToWorldTransform().apply(local); }

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

// --- ordering ---

void Node::setLocalZOrder(int z) {
    if (z == localZ_) return;
    localZ_ = z;
    // A reordered node goes in front of the siblings of its new z-order, as
    // if it had just arrived.
    arrival_ = nextArrival();
    if (parent_) parent_->childrenDirty_ = true;
}

void Node::sortChildrenIfNeeded() const {
    if (!childrenDirty_) return;
    std::sort(children_.begin(), children_.end(), [](const RefPtr<Node>& a, const RefPtr<Node>& b) {
        if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
        return a->arrival_ < b->arrival_;
    });
    childrenDirty_ = false;
}

const std::vector<RefPtr<Node>>& Node::getChildren() const {
    sortChildrenIfNeeded();
    return children_;
}

// --- tree ---

void Node::addChild(const RefPtr<Node>& child) { addChild(child, child ? child->localZ_ : 0); }

void Node::addChild(const RefPtr<Node>& child, int localZOrder, int tag) {
    if (child) child->setTag(tag);
    addChild(child, localZOrder);
}

void Node::addChild(const RefPtr<Node>& child, int localZOrder, const std::string& name) {
    if (child) child->setName(name);
    addChild(child, localZOrder);
}

void Node::addChild(const RefPtr<Node>& child, int localZOrder) {
    if (!child) {
        logError("Node", "addChild: no node given (to \"%s\")", name_.c_str());
        return;
    }
    if (child.get() == this) {
        logError("Node", "addChild: node \"%s\" cannot be its own child", name_.c_str());
        return;
    }
    if (child->parent_) {
        logError("Node", "addChild: node \"%s\" already has a parent", child->name_.c_str());
        return;
    }
    for (const Node* p = parent_; p; p = p->parent_) {
        if (p == child.get()) {
            logError("Node", "addChild: node \"%s\" is an ancestor of \"%s\"", child->name_.c_str(), name_.c_str());
            return;
        }
    }
    child->localZ_ = localZOrder;
    child->arrival_ = nextArrival();
    child->parent_ = this;
    children_.push_back(child);
    childrenDirty_ = true;
    if (running_) child->onEnter();
}

void Node::forgetChild(Node* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const RefPtr<Node>& c) { return c.get() == child; });
    child->parent_ = nullptr;
    if (it != children_.end()) children_.erase(it);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    RefPtr<Node> keep(child);  // onExit/cleanup code may drop other references
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    // onExit code may have moved the node already.
    if (child->parent_ == this) forgetChild(child);
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeAllChildren() {
    // Taken out first, so children added by onExit code are kept.
    std::vector<RefPtr<Node>> old;
    old.swap(children_);
    childrenDirty_ = false;
    for (auto& c : old) {
        if (c->parent_ != this) continue;
        if (c->running_) c->onExit();
        c->cleanup();
        if (c->parent_ == this) c->parent_ = nullptr;
    }
    // Children added meanwhile need their order restored.
    childrenDirty_ = !children_.empty();
}

void Node::removeChildByName(const std::string& name) {
    if (Node* c = getChildByName(name)) removeChild(c, true);
}

void Node::removeChildByTag(int tag) {
    if (Node* c = getChildByTag(tag)) removeChild(c, true);
}

Node* Node::getChildByName(const std::string& name) const {
    sortChildrenIfNeeded();
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

Node* Node::getChildByTag(int tag) const {
    sortChildrenIfNeeded();
    for (auto& c : children_)
        if (c->tag_ == tag) return c.get();
    return nullptr;
}

// --- actions and timers ---

Action* Node::runAction(const RefPtr<Action>& action) {
    if (!action) {
        logError("Node", "runAction: no action given (node \"%s\")", name_.c_str());
        return nullptr;
    }
    // Outside the running scene the action waits, paused, until onEnter.
    Director::getInstance()->getActionManager()->addAction(action, this, !running_);
    return action.get();
}

void Node::stopAllActions() { Director::getInstance()->getActionManager()->removeAllActionsFromTarget(this); }
void Node::stopAction(Action* action) {
    if (action) Director::getInstance()->getActionManager()->removeAction(action);
}
void Node::stopActionByTag(int tag) { Director::getInstance()->getActionManager()->removeActionByTag(tag, this); }
Action* Node::getActionByTag(int tag) const {
    return Director::getInstance()->getActionManager()->getActionByTag(tag, this);
}
size_t Node::getNumberOfRunningActions() const {
    return Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(this);
}

void Node::schedule(TimerCallback cb, float intervalSeconds, const std::string& key) {
    Director::getInstance()->getScheduler()->schedule(std::move(cb), this, intervalSeconds, false, key, !running_);
}
void Node::scheduleOnce(TimerCallback cb, float delaySeconds, const std::string& key) {
    Director::getInstance()->getScheduler()->schedule(std::move(cb), this, delaySeconds, true, key, !running_);
}
void Node::unschedule(const std::string& key) { Director::getInstance()->getScheduler()->unschedule(this, key); }
void Node::unscheduleAllCallbacks() { Director::getInstance()->getScheduler()->unscheduleAll(this); }
bool Node::isScheduled(const std::string& key) const {
    return Director::getInstance()->getScheduler()->isScheduled(this, key);
}

// --- lifecycle ---

void Node::onEnter() {
    if (running_) return;
    running_ = true;
    Director* d = Director::getInstance();
    d->getActionManager()->resumeTarget(this);
    d->getScheduler()->resumeTarget(this);
    sortChildrenIfNeeded();
    std::vector<RefPtr<Node>> kids = children_;
    for (auto& c : kids)
        if (c->parent_ == this && running_) c->onEnter();
}

void Node::onExit() {
    if (!running_) return;
    running_ = false;
    Director* d = Director::getInstance();
    d->getActionManager()->pauseTarget(this);
    d->getScheduler()->pauseTarget(this);
    sortChildrenIfNeeded();
    std::vector<RefPtr<Node>> kids = children_;
    for (auto& c : kids)
        if (c->parent_ == this) c->onExit();
}

void Node::cleanup() {
    Director* d = Director::getInstance();
    d->getActionManager()->removeAllActionsFromTarget(this);
    d->getScheduler()->unscheduleAll(this);
    if (auto* ed = d->getEventDispatcher()) ed->removeEventListenersForTarget(this, false);
    std::vector<RefPtr<Node>> kids = children_;
    for (auto& c : kids)
        if (c->parent_ == this) c->cleanup();
}

// --- drawing ---

void Node::visit(DrawContext& ctx, const Affine& parentToWorld) {
    if (!visible_) return;
    visitChildrenAndSelf(ctx, getNodeToParentTransform().then(parentToWorld));
}

// The walks index the child list instead of copying it (a copy each frame
// is an allocation per node): a walk changes no tree, as drawing is only
// queued, and indexing with the child held stays safe even if one did.
void Node::visitChildrenAndSelf(DrawContext& ctx, const Affine& nodeToWorld) {
    sortChildrenIfNeeded();
    size_t i = 0;
    for (; i < children_.size() && children_[i]->localZ_ < 0; ++i) {
        RefPtr<Node> c = children_[i];
        if (c->parent_ == this) c->visit(ctx, nodeToWorld);
    }
    ctx.enqueue(this, nodeToWorld);
    for (; i < children_.size(); ++i) {
        RefPtr<Node> c = children_[i];
        if (c->parent_ == this) c->visit(ctx, nodeToWorld);
    }
}

void Node::draw(DrawContext&, const Affine&) {}

bool Node::getDrawDamage(const DrawContext&, const Affine&, DrawDamage& out) {
    out = DrawDamage{};
    return true;
}

bool Node::getStableDrawBounds(Rect& out) const {
    out = Rect();
    // Only a plain node is known to paint nothing; a subclass that draws says
    // what it covers by overriding this.
    return typeid(*this) == typeid(Node);
}

void Node::visitStencil(StencilContext& sc, const Affine& parentToWorld) {
    if (!visible_) return;
    Affine toWorld = getNodeToParentTransform().then(parentToWorld);
    drawStencil(sc, toWorld.then(sc.worldToPixel));
    for (size_t i = 0; i < children_.size(); ++i) {
        RefPtr<Node> c = children_[i];
        if (c->parent_ == this) c->visitStencil(sc, toWorld);
    }
}

}  // namespace eng
