#include "engine/scene/draw_node.h"

#include <cmath>

#include "engine/scene/director.h"
#include "engine/scene/draw_context.h"
#include "engine/scene/scene.h"

namespace eng {

RefPtr<DrawNode> DrawNode::create() { return createNode<DrawNode>(); }

bool DrawNode::init() {
    if (!Node::init()) return false;
    const Size v = Director::getInstance()->getVisibleSize();
    drawable_ = Rect(-v.width, -v.height, 3 * v.width, 3 * v.height);
    layer_.setDrawableArea(drawable_);
    return true;
}

void DrawNode::drawSegment(Vec2 a, Vec2 b, float radius, const Color4F& color) {
    // The layer refuses what no drawing means (logged there); the list keeps
    // only what it takes, so a rebuild draws the same.
    constexpr float kFar = 1 << 24;
    auto sensible = [](float v) { return std::isfinite(v) && std::fabs(v) <= kFar; };
    if (!(sensible(a.x) && sensible(a.y) && sensible(b.x) && sensible(b.y) && sensible(radius) && radius >= 0)) {
        layer_.addCapsule(a, b, radius, color);
        return;
    }
    if (!rasterReleased_) layer_.addCapsule(a, b, radius, color);
    segments_.push_back({a, b, radius, color});
    // The soft edge reaches half a pixel past the radius; nothing is kept
    // beyond the drawable area.
    const float r = radius + 1.0f;
    const float x0 = std::fmax(std::fmin(a.x, b.x) - r, drawable_.getMinX());
    const float x1 = std::fmin(std::fmax(a.x, b.x) + r, drawable_.getMaxX());
    const float y0 = std::fmax(std::fmin(a.y, b.y) - r, drawable_.getMinY());
    const float y1 = std::fmin(std::fmax(a.y, b.y) + r, drawable_.getMaxY());
    if (x0 < x1 && y0 < y1) {
        const Rect box(x0, y0, x1 - x0, y1 - y0);
        bounds_ = bounds_.size.width > 0 ? bounds_.unionWithRect(box) : box;
    }
    ++revision_;
    if (recordSegments_) recorded_.push_back({a, b, radius, color});
}

void DrawNode::clear() {
    layer_.clear();
    // A raster let go stays so: what is drawn next is only kept as segments
    // until the node is drawn (a cache that keeps its picture, or a node
    // that is never shown again, makes none).
    segments_.clear();
    bounds_ = Rect();
    ++revision_;
    recorded_.clear();
}

void DrawNode::releaseRaster() {
    if (rasterReleased_ || segments_.empty()) return;
    layer_.clear();
    rasterReleased_ = true;
}

void DrawNode::ensureRaster() const {
    if (!rasterReleased_) return;
    rasterReleased_ = false;
    for (const Segment& s : segments_) layer_.addCapsule(s.a, s.b, s.radius, s.color);
}

const CapsuleLayer& DrawNode::getLayer() const {
    ensureRaster();
    return layer_;
}

bool DrawNode::getStableDrawBounds(Rect& out) const {
    out = bounds_;
    return true;
}

void DrawNode::draw(DrawContext& ctx, const Affine& nodeToWorld) {
    if (segments_.empty() || opacity_ == 0) return;
    ensureRaster();
    layer_.composite(ctx.target(), nodeToWorld.then(ctx.worldToPixel()), ctx.paint({1, 1, 1, 1}, opacity_ / 255.0f));
}

void DrawNode::drawStencil(StencilContext& sc, const Affine& nodeToPixel) {
    if (segments_.empty()) return;
    ensureRaster();
    layer_.compositeToMask(sc.mask, nodeToPixel, sc.alphaThreshold, nullptr);
}

}  // namespace eng
