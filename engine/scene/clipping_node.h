#pragma once
#include "engine/scene/node.h"

namespace eng {

// Draws its children through the shape of its stencil node tree. With alpha
// threshold 1 the stencil's drawn coverage decides (soft edges stay soft);
// below 1 a stencil pixel passes when its alpha is above the threshold.
// Inverted flips the mask. Clipping nodes nest: masks multiply.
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

protected:
    void forgetChild(Node* child) override;

private:
    RefPtr<Node> stencil_;
    bool inverted_ = false;
    float alphaThreshold_ = 1.0f;
};

}  // namespace eng
