/*
 * Shows a widget as one of up to three sprites, picked at each draw from the enabled and
 * highlighted state, so a state change has nothing to swap. The loaders all end in setPicture,
 * which fills one slot and gives it the button's colour and opacity. The normal picture sets the
 * content size, and a size change recentres every slot. The sprites are held as members and not
 * added as children, so colour, opacity, drawing, damage and stencil are passed on to them by
 * hand.
 */
#include "engine/ui/button.h"

#include "engine/base/log.h"
#include "engine/scene/draw_context.h"

namespace eng {

RefPtr<Button> Button::create() { return createNode<Button>(); }

RefPtr<Button> Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled,
                              bool fromSpriteFrames) {
    RefPtr<Button> b = create();
    if (b) b->loadTextures(normal, pressed, disabled, fromSpriteFrames);
    return b;
}

bool Button::init() { return Widget::init(); }

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          bool fromSpriteFrames) {
    loadTextureNormal(normal, fromSpriteFrames);
    loadTexturePressed(pressed, fromSpriteFrames);
    loadTextureDisabled(disabled, fromSpriteFrames);
}

void Button::loadTextureNormal(const std::string& name, bool fromSpriteFrames) {
    setNormalPicture(PictureRef::named(name, fromSpriteFrames));
}
void Button::loadTexturePressed(const std::string& name, bool fromSpriteFrames) {
    setPressedPicture(PictureRef::named(name, fromSpriteFrames));
}
void Button::loadTextureDisabled(const std::string& name, bool fromSpriteFrames) {
    setDisabledPicture(PictureRef::named(name, fromSpriteFrames));
}

// The slot is replaced even when loading fails, so the former picture is gone either way. An empty
// reference clears the slot and counts as success.
bool Button::setPicture(RefPtr<Sprite>& slot, const PictureRef& p, const char* role) {
    slot = makePictureSprite(p);
    if (slot) {
        slot->setColor(color_);
        slot->setOpacity(opacity_);
    }
    bool ok = p.empty() || slot;
    if (!ok) logError("Button", "button \"%s\": no %s picture (\"%s\")", name_.c_str(), role, p.name.c_str());
    return ok;
}

bool Button::setNormalPicture(const PictureRef& p) {
    bool ok = setPicture(normal_, p, "normal");
    // This also recentres the pictures through layoutPictures, which is why only the other two
    // setters call it themselves. It overwrites a size set earlier.
    setContentSize(normal_ ? normal_->getContentSize() : Size());
    return ok;
}

bool Button::setPressedPicture(const PictureRef& p) {
    bool ok = setPicture(pressed_, p, "pressed");
    layoutPictures();
    return ok;
}

bool Button::setDisabledPicture(const PictureRef& p) {
    bool ok = setPicture(disabled_, p, "disabled");
    layoutPictures();
    return ok;
}

Sprite* Button::getCurrentPicture() const {
    if (!isEnabled() && disabled_) return disabled_.get();
    // A disabled button without a disabled picture falls through to the normal one, even while
    // highlighted.
    if (isEnabled() && isHighlighted() && pressed_) return pressed_.get();
    return normal_.get();
}

void Button::setColor(const Color3B& c) {
    Node::setColor(c);
    // Slots not showing now are updated too, so a later state change needs no catching up.
    for (auto* s : {normal_.get(), pressed_.get(), disabled_.get()})
        if (s) s->setColor(c);
}

void Button::setOpacity(uint8_t o) {
    Node::setOpacity(o);
    for (auto* s : {normal_.get(), pressed_.get(), disabled_.get()})
        if (s) s->setOpacity(o);
}

void Button::setContentSize(const Size& s) {
    Node::setContentSize(s);
    layoutPictures();
}

void Button::layoutPictures() {
    // Larger pictures overhang evenly: in a 100 x 40 button the centre is (50, 20), and an
    // unscaled 110 x 50 picture sticks out 5 on each side.
    Vec2 centre(contentSize_.width * 0.5f, contentSize_.height * 0.5f);
    for (auto* s : {normal_.get(), pressed_.get(), disabled_.get()}) {
        if (!s) continue;
        s->setAnchorPoint({0.5f, 0.5f});
        s->setPosition(centre);
    }
}

void Button::draw(DrawContext& ctx, const Affine& nodeToWorld) {
    drawPart(getCurrentPicture(), ctx, nodeToWorld);
}

bool Button::getDrawDamage(const DrawContext& ctx, const Affine& nodeToWorld, DrawDamage& out) {
    out = DrawDamage{};
    return addPartDamage(getCurrentPicture(), ctx, nodeToWorld, out);
}

void Button::drawStencil(StencilContext& sc, const Affine& nodeToPixel) {
    if (Sprite* s = getCurrentPicture()) s->drawStencil(sc, s->getNodeToParentTransform().then(nodeToPixel));
}

}  // namespace eng
