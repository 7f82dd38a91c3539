/*
 * Shows one rectangle of a texture, or a plain white block, as a node in the scene. Texture, file
 * and sheet-frame setters end in setPicture(), which settles the stored rectangle, its placement
 * in the content box and the content size together; a rectangle set without a texture takes the
 * solid path in setTextureRect() instead. Drawing, cover tests and damage tracking build one
 * texel-to-target transform from that state, while the alpha lookup walks the same mapping
 * backwards. Picture, rectangle and flip changes raise revision_, which feeds the damage
 * signature.
 */
#include "engine/scene/sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/base/log.h"
#include "engine/io/sprite_frame.h"
#include "engine/io/sprite_frame_cache.h"
#include "engine/io/texture_cache.h"
#include "engine/render/rasterizer.h"
#include "engine/scene/draw_context.h"

namespace eng {

namespace {
// The part of the rectangle that lies inside the picture.
IntRect clampRect(const IntRect& r, const Texture2D& t) {
    // The start corner is clamped first and then serves as the lower limit for the end corner, so
    // the width and height cannot turn negative. With x = -10 and w = 30 in a picture 100 wide, x0
    // is 0 and x1 is 20, leaving 20 columns; a rectangle wholly outside becomes empty, and draw()
    // skips it.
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
    // Stricter than setSpriteFrame(), which accepts a frame without a texture and then shows
    // nothing.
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

void Sprite::setPicture(const RefPtr<Texture2D>& texture, const IntRect& rect, const FramePlacement& placement) {
    ++revision_;
    texture_ = texture;
    solid_ = false;
    solidImage_.reset();
    rect_ = texture ? clampRect(rect, *texture) : IntRect{};
    placement_ = placement;
    // A rotated frame is stored on its side, so its shown width is the stored height: 20 x 50
    // texels appear as 50 x 20.
    const int shownW = placement_.rotated ? rect_.h : rect_.w, shownH = placement_.rotated ? rect_.w : rect_.h;
    // An untrimmed picture, or one whose stored part reaches past the stated
    // size (a frame built in code): the content covers what is stored.
    placement_.width = std::max(placement_.width, placement_.offsetX + shownW);
    placement_.height = std::max(placement_.height, placement_.offsetY + shownH);
    // Runs after the two max() lines so that a placement passed along with a null texture cannot
    // leave a content size behind; the sprite shrinks to 0 x 0.
    if (!texture) placement_ = {};
    setContentSize(Size(float(placement_.width), float(placement_.height)));
}

void Sprite::setTextureRect(const Rect& rect) {
    ++revision_;
    IntRect r{int(std::lround(rect.origin.x)), int(std::lround(rect.origin.y)),
              std::max(0, int(std::lround(rect.size.width))), std::max(0, int(std::lround(rect.size.height)))};
    if (texture_) {
        // Passing no placement drops the rotation and trim of an earlier sheet frame. Flips are
        // kept.
        setPicture(texture_, r);
        return;
    }
    solid_ = true;
    solidImage_.reset();
    rect_ = {0, 0, r.w, r.h};
    placement_ = {false, 0, 0, r.w, r.h};
    setContentSize(Size(float(r.w), float(r.h)));
}

const Image& Sprite::solidPicture() {
    // Built on first use and again when the size differs. All bytes are 255, which is opaque white
    // in premultiplied RGBA, so the tint alone decides the colour.
    if (!solidImage_ || solidImage_->width != rect_.w || solidImage_->height != rect_.h) {
        solidImage_ = std::make_unique<Image>(rect_.w, rect_.h);
        std::fill(solidImage_->pixels.begin(), solidImage_->pixels.end(), uint8_t(255));
        solidImage_->opaque = true;
    }
    return *solidImage_;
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
    setPicture(RefPtr<Texture2D>(frame->getTexture()), frame->getRect(), frame->getPlacement());
}

RefPtr<SpriteFrame> Sprite::getSpriteFrame() const {
    // A solid sprite has no texture, so it yields null too. Flips, tint and opacity are not part
    // of the frame; a copy has to carry them over itself.
    if (!texture_) return nullptr;
    return SpriteFrame::create(texture_, rect_, placement_);
}

Affine Sprite::getPictureToNodeTransform() const {
    // offsetY counts down from the top of the content, hence the subtraction from ch below. For a
    // rotated frame stored 20 x 50 at offset (5, 4) in a 60 x 30 content, texel (0, 0) lands at x
    // = 5, y = 30 - 4 - 20 = 6, the lower left corner of the shown part.
    const float cw = float(placement_.width), ch = float(placement_.height);
    const float ox = float(placement_.offsetX), oy = float(placement_.offsetY);
    // Texel rows run down, node y runs up. A rotated frame was stored turned
    // clockwise: texel (u, v) is picture pixel (v, H - u), H = the stored width.
    Affine m = placement_.rotated ? Affine{0, 1, 1, 0, ox, ch - oy - float(rect_.w)}
                                  : Affine{1, 0, 0, -1, ox, ch - oy};
    // A flip mirrors inside the content box.
    if (flippedX_) m = {-m.a, m.b, -m.c, m.d, cw - m.tx, m.ty};
    // The flip comes after the offset, so trimmed margins swap sides as well: a part spanning y 6
    // to 26 in a height of 30 moves to 4 to 24.
    if (flippedY_) m = {m.a, -m.b, m.c, -m.d, m.tx, ch - m.ty};
    return m;
}

// Undoes the steps of getPictureToNodeTransform() in reverse: flips first, against the whole
// content, then the trim offset, then the rotation. Changing one of the two functions means
// changing the other, or lookups stop matching what is drawn.
uint8_t Sprite::getPictureAlphaAt(int x, int y) const {
    const int w = placement_.width, h = placement_.height;
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    if (flippedX_) x = w - 1 - x;
    if (flippedY_) y = h - 1 - y;
    if (solid_) return 255;
    if (!texture_) return 0;
    // Into the stored part (trimmed margins are transparent), then into its
    // texels; turning back a clockwise-stored pixel (x, y) gives texel (H - 1 - y, x).
    x -= placement_.offsetX;
    y -= placement_.offsetY;
    const bool turned = placement_.rotated;
    const int shownW = turned ? rect_.h : rect_.w, shownH = turned ? rect_.w : rect_.h;
    if (x < 0 || y < 0 || x >= shownW || y >= shownH) return 0;
    // With 20 x 50 stored texels shown as 50 x 20, shown pixel (0, 0) reads u = 19, v = 0, and
    // (49, 19) reads u = 0, v = 49.
    const int u = turned ? shownH - 1 - y : x, v = turned ? x : y;
    return texture_->getImage().row(rect_.y + v)[size_t(rect_.x + u) * 4 + 3];
}

bool Sprite::getStableDrawBounds(Rect& out) const {
    out = Rect(0, 0, contentSize_.width, contentSize_.height);
    return true;
}

void Sprite::draw(DrawContext& ctx, const Affine& nodeToWorld) {
    if ((!texture_ && !solid_) || rect_.w <= 0 || rect_.h <= 0 || opacity_ == 0) return;
    const Image& picture = solid_ ? solidPicture() : texture_->getImage();
    raster::drawImage(ctx.target(), picture, rect_, pictureToPixel(ctx, nodeToWorld), paintOf(ctx));
}

bool Sprite::getDrawDamage(const DrawContext& ctx, const Affine& nodeToWorld, DrawDamage& out) {
    out = DrawDamage{};
    // Drawing nothing is still a known result: true with empty damage. This is tested before the
    // clip, so an invisible sprite inside a clip does not force a whole redraw.
    if ((!texture_ && !solid_) || rect_.w <= 0 || rect_.h <= 0 || opacity_ == 0) return true;
    if (ctx.clip()) return false;
    const Affine m = pictureToPixel(ctx, nodeToWorld);
    out.pixels = ctx.reachOf(m, rect_.w, rect_.h);
    // The picture never changes in place: which one, which part (revision_), how drawn.
    uint64_t h = mixSignature(getSerial(), m);
    h = mixSignature(h, uint64_t(reinterpret_cast<uintptr_t>(texture_.get())));
    h = mixSignature(h, revision_);
    // Each value gets its own bits (red 0-7, green 8-15, blue 16-23, opacity 24-31, solid 32), so
    // two different looks cannot pack into the same number.
    h = mixSignature(h, uint64_t(color_.r) | uint64_t(color_.g) << 8 | uint64_t(color_.b) << 16 |
                            uint64_t(opacity_) << 24 | uint64_t(solid_) << 32);
    out.signature = h;
    return true;
}

bool Sprite::drawCoversTarget(DrawContext& ctx, const Affine& nodeToWorld) {
    // Here an invisible sprite answers false, since it covers no pixel of the target.
    if ((!texture_ && !solid_) || rect_.w <= 0 || rect_.h <= 0 || opacity_ == 0) return false;
    const Image& picture = solid_ ? solidPicture() : texture_->getImage();
    return raster::drawImageCoversAll(ctx.target(), picture, rect_, pictureToPixel(ctx, nodeToWorld), paintOf(ctx));
}

Affine Sprite::pictureToPixel(const DrawContext& ctx, const Affine& nodeToWorld) const {
    // The order matters: texels to node space, node to world, world to target pixels.
    return getPictureToNodeTransform().then(nodeToWorld).then(ctx.worldToPixel());
}

raster::Paint Sprite::paintOf(const DrawContext& ctx) const {
    const Color4F tint{color_.r / 255.0f, color_.g / 255.0f, color_.b / 255.0f, 1.0f};
    return ctx.paint(tint, opacity_ / 255.0f);
}

// nodeToPixel already includes the world and target steps, so pictureToPixel() is not used here.
// Unlike draw(), zero opacity does not return early; it reaches the mask call together with the
// alpha threshold.
void Sprite::drawStencil(StencilContext& sc, const Affine& nodeToPixel) {
    if ((!texture_ && !solid_) || rect_.w <= 0 || rect_.h <= 0) return;
    const Image& picture = solid_ ? solidPicture() : texture_->getImage();
    raster::drawImageToMask(sc.mask, picture, rect_, getPictureToNodeTransform().then(nodeToPixel),
                            opacity_ / 255.0f, sc.alphaThreshold, nullptr);
}

}  // namespace eng
