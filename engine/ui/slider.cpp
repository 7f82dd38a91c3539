/*
 * Keeps a percent and shows it through a bar, a cut progress picture and a thumb, sprites the
 * slider holds and draws itself. A change of picture, size, percent, colour or opacity ends in
 * layoutParts, which derives each sprite's place and look afresh, so the setters can be called in
 * any order. Touches arrive through the widget's listener: the base class decides whether a touch
 * is claimed, then dragTo turns its position into a percent and calls the percent callback if the
 * value changed.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/base/log.h"
#include "engine/scene/draw_context.h"

namespace eng {

// The progress picture cut at a fraction of its width, from its left edge.
class ProgressSprite : public Sprite {
public:
    // Borrows the texture and rectangle of an already made sprite, which can be dropped
    // afterwards. Null comes back for a missing picture or texture, and the slider then has no
    // progress part.
    static RefPtr<ProgressSprite> from(Sprite* picture) {
        if (!picture || !picture->getTexture()) return nullptr;
        RefPtr<ProgressSprite> p = createNode<ProgressSprite>();
        if (!p) return nullptr;
        p->texture_ = RefPtr<Texture2D>(picture->getTexture());
        p->full_ = picture->getTextureRect();
        p->setPercent(100);
        return p;
    }
    void setPercent(int percent) {
        // Cuts from the stored full rectangle, not from the one shown now, so repeated calls don't
        // shrink the picture further and it can grow back. With a full width of 200, 25 percent
        // shows 50 pixels.
        IntRect r = full_;
        r.w = int(std::lround(full_.w * percent / 100.0));
        setPicture(texture_, r);
    }
    float fullWidth() const { return float(full_.w); }
    float fullHeight() const { return float(full_.h); }

private:
    IntRect full_;
};

RefPtr<Slider> Slider::create() { return createNode<Slider>(); }

RefPtr<Slider> Slider::create(const std::string& bar, const std::string& progress, const std::string& thumb,
                              bool fromSpriteFrames) {
    RefPtr<Slider> s = create();
    if (!s) return nullptr;
    s->loadBarTexture(bar, fromSpriteFrames);
    s->loadProgressBarTexture(progress, fromSpriteFrames);
    s->loadSlidBallTextures(thumb, "", "", fromSpriteFrames);
    return s;
}

bool Slider::init() { return Widget::init(); }

void Slider::loadBarTexture(const std::string& name, bool f) { setBarPicture(PictureRef::named(name, f)); }
void Slider::loadProgressBarTexture(const std::string& name, bool f) { setProgressPicture(PictureRef::named(name, f)); }
void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed, const std::string&,
                                  bool f) {
    setThumbPicture(PictureRef::named(normal, f));
    setThumbPressedPicture(PictureRef::named(pressed, f));
}

// An empty reference means that no picture is wanted, so it passes without a log line. Only a
// named picture that could not be made is an error.
static bool reportMissing(const std::string& slider, const PictureRef& p, const RefPtr<Sprite>& made,
                          const char* role) {
    if (p.empty() || made) return true;
    logError("Slider", "slider \"%s\": no %s picture (\"%s\")", slider.c_str(), role, p.name.c_str());
    return false;
}

bool Slider::setBarPicture(const PictureRef& p) {
    bar_ = makePictureSprite(p);
    bool ok = reportMissing(name_, p, bar_, "bar");
    // Sizing to the bar also runs layoutParts, so no separate call is needed. Without a bar the
    // size becomes zero and dragTo ignores touches until a size is set. A size set by hand earlier
    // is replaced here.
    setContentSize(bar_ ? bar_->getContentSize() : Size());
    return ok;
}

bool Slider::setProgressPicture(const PictureRef& p) {
    RefPtr<Sprite> pic = makePictureSprite(p);
    bool ok = reportMissing(name_, p, pic, "progress");
    // A failed load also clears the previous progress picture; the old one is not kept.
    progress_ = ProgressSprite::from(pic.get());
    layoutParts();
    return ok;
}

bool Slider::setThumbPicture(const PictureRef& p) {
    thumb_ = makePictureSprite(p);
    bool ok = reportMissing(name_, p, thumb_, "thumb");
    layoutParts();
    return ok;
}

bool Slider::setThumbPressedPicture(const PictureRef& p) {
    thumbPressed_ = makePictureSprite(p);
    bool ok = reportMissing(name_, p, thumbPressed_, "pressed thumb");
    layoutParts();
    return ok;
}

void Slider::setPercent(int percent) {
    percent_ = std::clamp(percent, 0, 100);
    layoutParts();
}

void Slider::setContentSize(const Size& s) {
    Node::setContentSize(s);
    layoutParts();
}

// Safe to run repeatedly: each value comes from the current size, percent, colour and opacity,
// none from an earlier layout.
void Slider::layoutParts() {
    float w = contentSize_.width, midY = contentSize_.height * 0.5f;
    if (bar_) {
        // Anchored at the left edge, bar and progress start at the same x, and cutting the
        // progress picture moves just its right end.
        bar_->setAnchorPoint({0, 0.5f});
        bar_->setPosition(0, midY);
    }
    if (progress_) {
        progress_->setPercent(percent_);
        progress_->setAnchorPoint({0, 0.5f});
        progress_->setPosition(0, midY);
    }
    for (auto* t : {thumb_.get(), thumbPressed_.get()}) {
        if (!t) continue;
        t->setAnchorPoint({0.5f, 0.5f});
        // The thumb's centre marks the value: at width 200 and 25 percent it is at x = 50. At 0
        // and 100 percent half the thumb reaches past the bar's end.
        t->setPosition(w * percent_ / 100.0f, midY);
    }
    // The cast gives the list one element type; a braced list mixing Sprite and ProgressSprite
    // pointers would not compile.
    for (auto* s : {bar_.get(), static_cast<Sprite*>(progress_.get()), thumb_.get(), thumbPressed_.get()}) {
        if (!s) continue;
        s->setColor(color_);
        s->setOpacity(opacity_);
    }
}

// Prefers the normal thumb even while the pressed one is drawn, so a difference in picture size
// doesn't change the touch area during a press.
Rect Slider::getThumbRect() const {
    Sprite* t = thumb_ ? thumb_.get() : thumbPressed_.get();
    if (!t) return Rect(0, 0, contentSize_.width, contentSize_.height);
    return t->getBoundingBox();
}

// Widget::onTouchBegan calls this override, so a drag has to start on the thumb; touching the bar
// beside it claims nothing.
bool Slider::hitTest(Vec2 worldPoint) const {
    Rect box = getNodeToWorldTransform().applyRect(getThumbRect());
    return box.containsPoint(worldPoint);
}

void Slider::setColor(const Color3B& c) {
    Node::setColor(c);
    layoutParts();
}

void Slider::setOpacity(uint8_t o) {
    Node::setOpacity(o);
    layoutParts();
}

// Subtracts the grab offset, then clamps and rounds to a whole percent. At width 200, a thumb at x
// = 50 grabbed at x = 56 has offset 6; moving the finger to x = 106 gives 100 / 200, so 50
// percent.
void Slider::dragTo(Vec2 worldPoint) {
    float w = contentSize_.width;
    if (w <= 0) return;
    float x = convertToNodeSpace(worldPoint).x - grabOffsetX_;
    int p = int(std::lround(std::clamp(x / w, 0.0f, 1.0f) * 100.0f));
    // Small moves within the same percent stop here, so the callback hears of real changes only.
    if (p == percent_) return;
    setPercent(p);
    if (percentChanged_) {
        // The copy stays alive if the callback installs another one while it runs.
        PercentChangedCallback cb = percentChanged_;
        cb(this, percent_);
    }
}

bool Slider::onTouchBegan(Touch* touch) {
    // The base class checks, highlights and reports Began first, so that callback still sees the
    // percent from before the touch.
    if (!Widget::onTouchBegan(touch)) return false;
    // Grabbing the thumb off its centre must not make it jump under the finger.
    float thumbX = contentSize_.width * percent_ / 100.0f;
    grabOffsetX_ = convertToNodeSpace(touch->getLocation()).x - thumbX;
    if (!thumb_ && !thumbPressed_) grabOffsetX_ = 0;  // without a thumb the bar is touched where it is meant
    dragTo(touch->getLocation());
    return true;
}

void Slider::onTouchMoved(Touch* touch) {
    // The value is updated before Moved is reported, so the listener reads the new percent. The
    // highlight is left alone: the drag goes on when the finger slides off the thumb.
    dragTo(touch->getLocation());
    report(TouchEventType::Moved);
}

void Slider::onTouchEnded(Touch* touch) {
    dragTo(touch->getLocation());
    setHighlighted(false);
    // A drag ends wherever the finger is lifted: the new value is kept.
    report(TouchEventType::Ended);
}

// Keeps the percent of the last move; the cancelled touch's own position is not applied.
void Slider::onTouchCancelled(Touch* touch) {
    setHighlighted(false);
    report(TouchEventType::Cancelled);
}

// Painted back to front: progress over bar, thumb over both.
void Slider::draw(DrawContext& ctx, const Affine& nodeToWorld) {
    drawPart(bar_.get(), ctx, nodeToWorld);
    drawPart(progress_.get(), ctx, nodeToWorld);
    drawPart(currentThumb(), ctx, nodeToWorld);
}

// Each thumb picture stands in for the other when one is missing; null means there is neither.
Sprite* Slider::currentThumb() const {
    Sprite* t = (isHighlighted() && thumbPressed_) ? thumbPressed_.get() : thumb_.get();
    return t ? t : thumbPressed_.get();
}

// Must visit the same parts as draw, in the same order, or the damage would not describe what is
// painted. The first part that returns false ends the whole query with false.
bool Slider::getDrawDamage(const DrawContext& ctx, const Affine& nodeToWorld, DrawDamage& out) {
    out = DrawDamage{};
    return addPartDamage(bar_.get(), ctx, nodeToWorld, out) && addPartDamage(progress_.get(), ctx, nodeToWorld, out) &&
           addPartDamage(currentThumb(), ctx, nodeToWorld, out);
}

void Slider::drawStencil(StencilContext& sc, const Affine& nodeToPixel) {
    for (Sprite* s : {bar_.get(), static_cast<Sprite*>(progress_.get()), thumb_.get()})
        if (s) s->drawStencil(sc, s->getNodeToParentTransform().then(nodeToPixel));
}

}  // namespace eng
