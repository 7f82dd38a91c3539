#pragma once
#include "engine/base/math.h"
#include "engine/base/ref.h"
#include "engine/render/texture.h"

namespace eng {

// A named picture in a texture (sprite sheets): the area it is stored in
// (texture pixels, x right, y down) and how it sits there.
class SpriteFrame : public Ref {
public:
    static RefPtr<SpriteFrame> create(const RefPtr<Texture2D>& texture, const IntRect& rect);
    // A packed frame. Null (logged) when the stored part does not fit inside
    // the untrimmed picture; a 0 x 0 picture size means untrimmed.
    static RefPtr<SpriteFrame> create(const RefPtr<Texture2D>& texture, const IntRect& rect,
                                      const FramePlacement& placement);
    Texture2D* getTexture() const { return texture_.get(); }
    // The stored area (for a rotated frame as stored: its width is the picture's height).
    const IntRect& getRect() const { return rect_; }
    // Always resolved: width and height are the picture's untrimmed size.
    const FramePlacement& getPlacement() const { return placement_; }
    bool isRotated() const { return placement_.rotated; }
private:
    RefPtr<Texture2D> texture_;
    IntRect rect_;
    FramePlacement placement_;
};

}  // namespace eng
