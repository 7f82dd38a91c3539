#pragma once
#include <memory>
#include <string>

#include "engine/io/sprite_frame.h"
#include "engine/render/rasterizer.h"
#include "engine/render/texture.h"
#include "engine/scene/node.h"

namespace eng {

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
    // The part of the texture shown, in texture pixels (x right, y down); for
    // a rotated sheet frame the area as stored.
    const IntRect& getTextureRect() const { return rect_; }
    // Shows this part of the texture (texture pixels, x right, y down), neither
    // turned nor trimmed; the content size follows it. A sprite without a
    // texture takes the rectangle's size and draws it solid in its tint (white
    // unless tinted), as an invisible touch area it counts as opaque all over.
    void setTextureRect(const Rect& rect);
    // Where the shown picture sits in its texture area (sheet frames).
    const FramePlacement& getFramePlacement() const { return placement_; }
    void setFlippedX(bool f) {
        if (f != flippedX_) ++revision_;
        flippedX_ = f;
    }
    void setFlippedY(bool f) {
        if (f != flippedY_) ++revision_;
        flippedY_ = f;
    }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    // Maps texels of the shown texture area (x right, y down, origin at its
    // top-left corner, as stored) to node space (y up): a rotated frame is
    // turned back, a trimmed one placed at its offset, flips mirror it inside
    // the content.
    Affine getPictureToNodeTransform() const;

    // Alpha (0..255) of this sprite's own picture at a pixel of its content
    // (column x from the left, row y from the top), as the sprite shows it
    // before its node transform, tint and opacity: flips mirror the lookup,
    // trimmed margins and pixels outside the content read 0, an untextured
    // sprite with a rectangle reads 255. Reads the decoded picture; draws nothing.
    uint8_t getPictureAlphaAt(int x, int y) const;

    void draw(DrawContext& ctx, const Affine& nodeToWorld) override;
    bool drawCoversTarget(DrawContext& ctx, const Affine& nodeToWorld) override;
    bool getDrawDamage(const DrawContext& ctx, const Affine& nodeToWorld, DrawDamage& out) override;
    // The content rectangle; the picture changes only through the setters above.
    bool getStableDrawBounds(Rect& out) const override;
    uint64_t getContentRevision() const override { return revision_; }
    void drawStencil(StencilContext& sc, const Affine& nodeToPixel) override;

protected:
    // placement.width / height 0: the stored area is the whole picture.
    void setPicture(const RefPtr<Texture2D>& texture, const IntRect& rect, const FramePlacement& placement = {});
    // The picture drawn for an untextured sprite with a rectangle.
    const Image& solidPicture();
    // What draw() hands the rasterizer: the picture's placement in target
    // pixels, and the tint and opacity through the active clip.
    Affine pictureToPixel(const DrawContext& ctx, const Affine& nodeToWorld) const;
    raster::Paint paintOf(const DrawContext& ctx) const;
    RefPtr<Texture2D> texture_;
    IntRect rect_;
    FramePlacement placement_;  // resolved: width and height are the content size
    bool solid_ = false;        // no texture, draws rect_ in white
    std::unique_ptr<Image> solidImage_;  // made when first drawn
    bool flippedX_ = false, flippedY_ = false;
    uint64_t revision_ = 0;  // bumped by every change of picture, rectangle or flip
};

}  // namespace eng
