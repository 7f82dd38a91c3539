#include "engine/scene/clipping_node.h"

#include <memory>

#include "engine/base/log.h"
#include "engine/render/rasterizer.h"
#include "engine/scene/draw_context.h"
#include "engine/scene/scene.h"

namespace eng {

RefPtr<ClippingNode> ClippingNode::create() { return createNode<ClippingNode>(); }

RefPtr<ClippingNode> ClippingNode::create(const RefPtr<Node>& stencil) {
    RefPtr<ClippingNode> c = create();
    if (c) c->setStencil(stencil);
    return c;
}

ClippingNode::~ClippingNode() {
    // The stencil may outlive this node through other references.
    if (stencil_) setParentLink(stencil_.get(), nullptr);
}

void ClippingNode::setStencil(const RefPtr<Node>& stencil) {
    if (stencil == stencil_) return;
    if (stencil && stencil->getParent()) {
        logError("ClippingNode", "setStencil: node \"%s\" already has a parent", stencil->getName().c_str());
        return;
    }
    if (stencil_) {
        RefPtr<Node> old = std::move(stencil_);
        if (old->isRunning()) old->onExit();
        old->cleanup();
        setParentLink(old.get(), nullptr);
    }
    stencil_ = stencil;
    if (!stencil_) return;
    // The stencil lives in this node's space (its transforms and conversions
    // go through this node) without being one of the drawn children.
    setParentLink(stencil_.get(), this);
    if (isRunning()) stencil_->onEnter();
}

void ClippingNode::forgetChild(Node* child) {
    if (stencil_ && child == stencil_.get()) {
        setParentLink(child, nullptr);
        stencil_.reset();
        return;
    }
    Node::forgetChild(child);
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (stencil_ && isRunning()) stencil_->onEnter();
}

void ClippingNode::onExit() {
    if (stencil_) stencil_->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    if (stencil_) stencil_->cleanup();
    Node::cleanup();
}

void ClippingNode::visit(DrawContext& ctx, const Affine& parentToWorld) {
    if (!isVisible()) return;
    Affine toWorld = getNodeToParentTransform().then(parentToWorld);
    // Nothing to show through the mask: skip making it.
    if (children_.empty()) {
        ctx.enqueue(this, toWorld);
        return;
    }
    Image& target = ctx.target();
    auto mask = std::make_shared<Mask>(target.width, target.height, 0);
    if (stencil_) {
        StencilContext sc{*mask, ctx.worldToPixel(), alphaThreshold_};
        stencil_->visitStencil(sc, toWorld);
    }
    if (inverted_) raster::invertMask(*mask);
    // Nested clips: what the outer clip hides stays hidden, inverted or not.
    std::shared_ptr<const Mask> outer = ctx.clip();
    if (outer) raster::multiplyMask(*mask, *outer);
    ctx.setClip(mask);
    visitChildrenAndSelf(ctx, toWorld);
    ctx.setClip(std::move(outer));
}

void ClippingNode::visitStencil(StencilContext& sc, const Affine& parentToWorld) {
    // Inside another stencil a clipping node counts with its children's shape,
    // clipped by its own stencil.
    if (!isVisible()) return;
    Affine toWorld = getNodeToParentTransform().then(parentToWorld);
    if (children_.empty()) return;
    Mask inner(sc.mask.width, sc.mask.height, 0);
    StencilContext innerSc{inner, sc.worldToPixel, sc.alphaThreshold};
    for (auto& c : std::vector<RefPtr<Node>>(children_))
        if (c->getParent() == this) c->visitStencil(innerSc, toWorld);
    Mask clip(sc.mask.width, sc.mask.height, 0);
    if (stencil_) {
        StencilContext clipSc{clip, sc.worldToPixel, alphaThreshold_};
        stencil_->visitStencil(clipSc, toWorld);
    }
    if (inverted_) raster::invertMask(clip);
    raster::multiplyMask(inner, clip);
    uint8_t* dst = sc.mask.coverage.data();
    const uint8_t* src = inner.coverage.data();
    for (size_t i = 0, n = inner.coverage.size(); i < n; ++i)
        if (src[i] > dst[i]) dst[i] = src[i];
}

}  // namespace eng
