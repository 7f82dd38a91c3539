#pragma once
#include <string>

#include "engine/render/texture.h"
#include "engine/scene/node.h"

namespace eng {

class SpriteFrame;

// A picture node. Its content size is the picture's size; it draws the
// picture with its full transform, bilinear sampling, tint and opacity.
class Sprite : public Node {
public:
    // Null (and a log line naming the file) when the picture cannot be loaded.
    static RefPtr<Sprite> create(const std::string& filename);
    static RefPtr<Sprite> createWithTexture(const RefPtr<Texture2D>& texture);
    static RefPtr<Sprite> createWithSpriteFrame(SpriteFrame* frame);
    static RefPtr<Sprite> createWithSpriteFrameName(const std::string& frameName);
    static RefPtr<Sprite> create();  // an empty sprite (draws nothing)
    Sprite();  // anchor in the middle, no picture

    // Change of picture: the whole new picture, content size follows it.
    // Returns false (keeping the old picture) when it cannot be loaded.
    bool setTexture(const std::string& filename);
    void setTexture(const RefPtr<Texture2D>& texture);
    void setSpriteFrame(SpriteFrame* frame);
    // The frame this sprite shows (its texture and rectangle), for copies.
    RefPtr<SpriteFrame> getSpriteFrame() const;

    Texture2D* getTexture() const { return texture_.get(); }
    // The part of the texture shown, in texture pixels (x right, y down).
    const IntRect& getTextureRect() const { return rect_; }
    void setFlippedX(bool f) { flippedX_ = f; }
    void setFlippedY(bool f) { flippedY_ = f; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    // Maps picture pixels of the shown rectangle (x right, y down, origin at
    // its top-left corner) to node space (y up).
    Affine getPictureToNodeTransform() const;

    void draw(DrawContext& ctx, const Affine& nodeToWorld) override;
    void drawStencil(StencilContext& sc, const Affine& nodeToPixel) override;

protected:
    void setPicture(const RefPtr<Texture2D>& texture, const IntRect& rect);
    RefPtr<Texture2D> texture_;
    IntRect rect_;
    bool flippedX_ = false, flippedY_ = false;
};

}  // namespace eng
