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

    void draw(DrawContext& ctx, const Affine& nodeToWorld) override;

protected:
    RefPtr<Texture2D> texture_;
    IntRect rect_;
    bool flippedX_ = false, flippedY_ = false;
};

}  // namespace eng
