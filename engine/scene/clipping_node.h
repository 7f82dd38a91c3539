#pragma once
#include <memory>

#include "engine/scene/node.h"

namespace eng {

// Draws its children through the shape of its stencil node tree. With alpha
// threshold 1 the stencil's drawn coverage decides (soft edges stay soft);
// below 1 a stencil pixel passes when its alpha is above the threshold.
// Inverted flips the mask. Clipping nodes nest: masks multiply.
//
// A clipping node keeps what it drew: its mask, bounded to where the stencil
// (or, inverted, the children) draws, is made again only when the stencil
// changes or moves; when every child draws stably (see
// Node::getStableDrawBounds) their composite through the mask is kept too:
// all children but the last in one picture, extended as children are added
// and rebuilt only when one of them changes, the last (the stroke being
// drawn) composited over a copy of it when it changes. Children that are all
// off the frame or outside the stencil cost nothing.
class ClippingNode : public Node {
public:
    static RefPtr<ClippingNode> create();
    static RefPtr<ClippingNode> create(const RefPtr<Node>& stencil);
    ~ClippingNode() override;
    void setStencil(const RefPtr<Node>& stencil);
    Node* getStencil() const { return stencil_.get(); }
    void setInverted(bool inverted) { inverted_ = inverted; }
    bool isInverted() const { return inverted_; }
    void setAlphaThreshold(float t) { alphaThreshold_ = t; }
    float getAlphaThreshold() const { return alphaThreshold_; }

    void visit(DrawContext& ctx, const Affine& parentToWorld) override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void visitStencil(StencilContext& sc, const Affine& parentToWorld) override;
    // Puts the kept composite on the frame (queued by visit in the children's place).
    void draw(DrawContext& ctx, const Affine& nodeToWorld) override;
    bool getDrawDamage(const DrawContext& ctx, const Affine& nodeToWorld, DrawDamage& out) override;

    // Bytes of kept masks and pictures, for memory reports.
    size_t getCacheBytes() const;
    // How often the kept picture of the children was made from nothing (tests, benchmarks).
    uint64_t getContentRebuilds() const;

protected:
    void forgetChild(Node* child) override;

private:
    RefPtr<Node> stencil_;
    bool inverted_ = false;
    float alphaThreshold_ = 1.0f;
    struct Cache;
    std::unique_ptr<Cache> cache_;
};

}  // namespace eng
