#include "engine/scene/draw_node.h"

#include "engine/scene/director.h"
#include "engine/scene/draw_context.h"
#include "engine/scene/scene.h"

namespace eng {

RefPtr<DrawNode> DrawNode::create() { return createNode<DrawNode>(); }

bool DrawNode::init() {
    if (!Node::init()) return false;
    const Size v = Director::getInstance()->getVisibleSize();
    layer_.setDrawableArea(Rect(-v.width, -v.height, 3 * v.width, 3 * v.height));
    return true;
}

void DrawNode::drawSegment(Vec2 a, Vec2 b, float radius, const Color4F& color) {
    layer_.addCapsule(a, b, radius, color);
    ++segments_;
    if (recordSegments_) recorded_.push_back({a, b, radius, color});
}

void DrawNode::clear() {
    layer_.clear();
    segments_ = 0;
    recorded_.clear();
}

void DrawNode::draw(DrawContext& ctx, const Affine& nodeToWorld) {
    if (layer_.empty() || opacity_ == 0) return;
    layer_.composite(ctx.target(), nodeToWorld.then(ctx.worldToPixel()), ctx.paint({1, 1, 1, 1}, opacity_ / 255.0f));
}

void DrawNode::drawStencil(StencilContext& sc, const Affine& nodeToPixel) {
    if (layer_.empty()) return;
    layer_.compositeToMask(sc.mask, nodeToPixel, sc.alphaThreshold, nullptr);
}

}  // namespace eng
