#pragma once
// The scene graph node. Coordinates are design points (origin bottom left,
// y up); rotation is in degrees clockwise; children draw in (local z-order,
// order of arrival). The parent owns its children.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/base/ref.h"

namespace eng {

class Action;
class DrawContext;
struct DrawDamage;
struct StencilContext;

class Node : public Ref {
public:
    static RefPtr<Node> create();
    Node();
    ~Node() override;
    // Build step of the two-phase factories; returns false when building fails.
    virtual bool init() { return true; }

    // --- geometry ---
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setAnchorPoint(Vec2 a);
    const Vec2& getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(const Size& s);
    const Size& getContentSize() const { return contentSize_; }
    void setScale(float s) { setScaleX(s); setScaleY(s); }
    void setScale(float sx, float sy) { setScaleX(sx); setScaleY(sy); }
    void setScaleX(float s);
    void setScaleY(float s);
    float getScale() const { return scaleX_; }  // the x scale, as callers use it
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    void setRotation(float degreesClockwise);
    float getRotation() const { return rotation_; }
    // When set, position places the bottom-left corner and the anchor is ignored
    // for positioning (rotation and scale still pivot around the anchor).
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

    // How the node's own camera sees its content (an orbit camera sets it): a
    // linear map of node space about the anchor point, applied before the
    // node's scale, rotation and position. Identity (the default) is the flat
    // view from straight in front; it also applies to the children.
    void setCameraView(const Affine& linear);
    const Affine& getCameraView() const { return cameraView_; }

    // Transform of this node's space into its parent's / the world's (design) space.
    Affine getNodeToParentTransform() const;
    Affine getNodeToWorldTransform() const;
    Affine getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(Vec2 world) const;
    Vec2 convertToWorldSpace(Vec2 local) const;
    // The content rectangle transformed into the parent's space.
    Rect getBoundingBox() const;

    // --- appearance ---
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    // Tint, multiplied into the texels of what this node draws (not inherited).
    virtual void setColor(const Color3B& c) { color_ = c; }
    const Color3B& getColor() const { return color_; }
    // 0..255, multiplied into the alpha of what this node draws (not inherited).
    virtual void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t getOpacity() const { return opacity_; }

    // --- identity ---
    void setTag(int t) { tag_ = t; }
    int getTag() const { return tag_; }
    void setName(const std::string& n) { name_ = n; }
    const std::string& getName() const { return name_; }

    // --- ordering ---
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZ_; }
    // Nodes with a non-zero global z-order are drawn after (positive) or before
    // (negative) all nodes of global z 0, sorted by it, stable in tree order.
    void setGlobalZOrder(float z) { globalZ_ = z; }
    float getGlobalZOrder() const { return globalZ_; }

    // --- tree ---
    void addChild(const RefPtr<Node>& child);
    void addChild(const RefPtr<Node>& child, int localZOrder);
    void addChild(const RefPtr<Node>& child, int localZOrder, int tag);
    void addChild(const RefPtr<Node>& child, int localZOrder, const std::string& name);
    // Removal stops the child's actions and timers (and its descendants').
    void removeChild(Node* child) { removeChild(child, true); }
    // With cleanup false the child keeps its actions, timers and listeners
    // (paused while it is outside the running scene), for moving it elsewhere.
    void removeChild(Node* child, bool cleanup);
    void removeFromParent();
    void removeFromParentAndCleanup(bool cleanup);
    void removeAllChildren();
    void removeChildByName(const std::string& name);
    void removeChildByTag(int tag);
    Node* getChildByName(const std::string& name) const;  // direct children only
    Node* getChildByTag(int tag) const;
    template <class T> T* getChildByName(const std::string& name) const {
        return dynamic_cast<T*>(getChildByName(name));
    }
    // Children in drawing order (local z-order, then arrival).
    const std::vector<RefPtr<Node>>& getChildren() const;
    size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    // True while this node is part of the running scene (between onEnter and onExit).
    bool isRunning() const { return running_; }

    // --- actions and timers (run by the scene driver's action manager and scheduler) ---
    Action* runAction(const RefPtr<Action>& action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;
    using TimerCallback = std::function<void(float dt)>;
    // Repeats every intervalSeconds (0 = every frame) until unscheduled.
    void schedule(TimerCallback cb, float intervalSeconds, const std::string& key);
    // Fires once, delaySeconds from now.
    void scheduleOnce(TimerCallback cb, float delaySeconds, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;

    // --- lifecycle: called by the tree when this node joins / leaves a running scene ---
    virtual void onEnter();
    virtual void onExit();
    // Stops actions and timers of this node and its descendants.
    virtual void cleanup();

    // --- drawing ---
    // Visits this node and its children in drawing order.
    virtual void visit(DrawContext& ctx, const Affine& parentToWorld);
    // Draws this node's own content; nodeToWorld maps node space to design space.
    virtual void draw(DrawContext& ctx, const Affine& nodeToWorld);
    // True when draw() would set every pixel of the target whatever it held
    // (an opaque full-screen background): what lies under it, a clear
    // included, cannot show.
    virtual bool drawCoversTarget(DrawContext& ctx, const Affine& nodeToWorld) { return false; }
    // What draw() would paint now, so that a frame kept from the last one is
    // drawn again only where something changed (draw_context.h): the target
    // pixels it may touch and a signature of everything the bytes depend on.
    // False when it cannot say; the frame is then drawn whole. The default
    // paints nothing, as Node::draw: a class that overrides draw() overrides
    // this too.
    virtual bool getDrawDamage(const DrawContext& ctx, const Affine& nodeToWorld, DrawDamage& out);
    // The same walk for a stencil: coverage into a mask, nothing visible.
    // Order does not matter here (coverage combines as max).
    virtual void visitStencil(StencilContext& sc, const Affine& parentToWorld);
    // Draws this node's own coverage; nodeToPixel maps node space to mask pixels.
    virtual void drawStencil(StencilContext& sc, const Affine& nodeToPixel) {}

    // --- what caches of drawn results may rely on (clipping nodes) ---
    // The part of this node's own space that draw() paints (children not
    // included), for nodes whose drawing depends only on their transform,
    // tint, opacity, visibility and getContentRevision(), so a drawn copy of
    // them stays right while those stay. False for any other node (the
    // default for subclasses: anything may change and be painted anywhere);
    // a plain Node paints nothing and answers an empty rectangle.
    virtual bool getStableDrawBounds(Rect& out) const;
    // Changes whenever what draw() paints changes for another reason than the
    // above (a new picture, a new segment).
    virtual uint64_t getContentRevision() const { return 0; }
    // A number no other node of the process has or will have: what tells
    // nodes apart in kept results (a freed node's address comes back as a
    // new node's, so a pointer does not).
    uint64_t getSerial() const { return serial_; }

protected:
    void sortChildrenIfNeeded() const;
    // Visits the children with local z < 0, queues this node's draw, then the
    // rest; iterates over a copy so changes to the tree cannot break the walk.
    void visitChildrenAndSelf(DrawContext& ctx, const Affine& nodeToWorld);
    // Drops the link to a node whose parent is this (after onExit/cleanup).
    // Nodes held outside children_ (a clipping node's stencil) override it.
    virtual void forgetChild(Node* child);
    // Children keep a plain pointer to their parent; subclasses that hold a
    // node outside children_ make it point here too.
    static void setParentLink(Node* child, Node* parent) { child->parent_ = parent; }

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    Affine cameraView_;  // linear part only
    bool ignoreAnchor_ = false;
    bool visible_ = true;
    Color3B color_ = Color3B::white();
    uint8_t opacity_ = 255;
    int tag_ = -1;
    std::string name_;
    int localZ_ = 0;
    float globalZ_ = 0;
    uint64_t arrival_ = 0;
    const uint64_t serial_;
    Node* parent_ = nullptr;
    bool running_ = false;
    mutable bool childrenDirty_ = false;
    mutable std::vector<RefPtr<Node>> children_;
};

}  // namespace eng
