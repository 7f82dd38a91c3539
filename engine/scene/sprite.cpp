#include "engine/scene/sprite.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/io/texture_cache.h"
#include "engine/render/rasterizer.h"
#include "engine/scene/draw_context.h"

namespace eng {

namespace {
// The part of the rectangle that lies inside the picture.
IntRect clampRect(const IntRect& r, const Texture2D& t) {
    int x0 = std::clamp(r.x, 0, t.getPixelsWide()), y0 = std::clamp(r.y, 0, t.getPixelsHigh());
    int x1 = std::clamp(r.x + r.w, x0, t.getPixelsWide()), y1 = std::clamp(r.y + r.h, y0, t.getPixelsHigh());
    return {x0, y0, x1 - x0, y1 - y0};
}

RefPtr<Sprite> makeSprite() {
    RefPtr<Sprite> s(new (std::nothrow) Sprite());
    if (!s || !s->init()) return nullptr;
    return s;
}
}  // namespace

Sprite::Sprite() { anchor_ = {0.5f, 0.5f}; }

RefPtr<Sprite> Sprite::create() { return makeSprite(); }

RefPtr<Sprite> Sprite::create(const std::string& filename) {
    RefPtr<Texture2D> tex = TextureCache::getInstance()->addImage(filename);
    if (!tex) {
        logError("Sprite", "no sprite: cannot load picture \"%s\"", filename.c_str());
        return nullptr;
    }
    return createWithTexture(tex);
}

RefPtr<Sprite> Sprite::createWithTexture(const RefPtr<Texture2D>& texture) {
    if (!texture) {
        logError("Sprite", "no sprite: no texture given");
        return nullptr;
    }
    RefPtr<Sprite> s = makeSprite();
    if (s) s->setTexture(texture);
    return s;
}

RefPtr<Sprite> Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (!frame || !frame->getTexture()) {
        logError("Sprite", "no sprite: no sprite frame given");
        return nullptr;
    }
    RefPtr<Sprite> s = makeSprite();
    if (s) s->setSpriteFrame(frame);
    return s;
}

RefPtr<Sprite> Sprite::createWithSpriteFrameName(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame) {
        logError("Sprite", "no sprite: no sprite frame named \"%s\"", frameName.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

void Sprite::setPicture(const RefPtr<Texture2D>& texture, const IntRect& rect) {
    texture_ = texture;
    rect_ = texture ? clampRect(rect, *texture) : IntRect{};
    setContentSize(Size(float(rect_.w), float(rect_.h)));
}

bool Sprite::setTexture(const std::string& filename) {
    RefPtr<Texture2D> tex = TextureCache::getInstance()->addImage(filename);
    if (!tex) {
        logError("Sprite", "picture kept: cannot load picture \"%s\"", filename.c_str());
        return false;
    }
    setTexture(tex);
    return true;
}

void Sprite::setTexture(const RefPtr<Texture2D>& texture) {
    setPicture(texture, texture ? IntRect{0, 0, texture->getPixelsWide(), texture->getPixelsHigh()} : IntRect{});
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        logError("Sprite", "setSpriteFrame: no sprite frame given");
        return;
    }
    setPicture(RefPtr<Texture2D>(frame->getTexture()), frame->getRect());
}

RefPtr<SpriteFrame> Sprite::getSpriteFrame() const {
    if (!texture_) return nullptr;
    return SpriteFrame::create(texture_, rect_);
}

Affine Sprite::getPictureToNodeTransform() const {
    float w = float(rect_.w), h = float(rect_.h);
    // Picture rows run down, node y runs up; a flip mirrors inside the content.
    float sx = flippedX_ ? -1.0f : 1.0f, sy = flippedY_ ? 1.0f : -1.0f;
    return {sx, 0, 0, sy, flippedX_ ? w : 0.0f, flippedY_ ? 0.0f : h};
}

void Sprite::draw(DrawContext& ctx, const Affine& nodeToWorld) {
    if (!texture_ || rect_.w <= 0 || rect_.h <= 0 || opacity_ == 0) return;
    Affine toDst = getPictureToNodeTransform().then(nodeToWorld).then(ctx.worldToPixel());
    Color4F tint{color_.r / 255.0f, color_.g / 255.0f, color_.b / 255.0f, 1.0f};
    raster::drawImage(ctx.target(), texture_->getImage(), rect_, toDst, ctx.paint(tint, opacity_ / 255.0f));
}

void Sprite::drawStencil(StencilContext& sc, const Affine& nodeToPixel) {
    if (!texture_ || rect_.w <= 0 || rect_.h <= 0) return;
    raster::drawImageToMask(sc.mask, texture_->getImage(), rect_, getPictureToNodeTransform().then(nodeToPixel),
                            opacity_ / 255.0f, sc.alphaThreshold, nullptr);
}

}  // namespace eng
