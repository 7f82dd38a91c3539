#pragma once
// A push button with normal, pressed and disabled pictures. Its content size
// is its normal picture's size; the pictures are centred in it. Children (a
// badge, previews) draw above the picture.
#include <string>

#include "engine/ui/picture.h"
#include "engine/scene/scene.h"
#include "engine/ui/widget.h"

namespace eng {

class Button : public Widget {
public:
    // An empty button (no pictures, size 0 x 0).
    static RefPtr<Button> create();
    // Pictures are files, or sprite-frame names when fromSpriteFrames is set.
    // "" means no picture for pressed / disabled (the normal one is shown).
    // A picture that cannot be loaded is logged; the button is still made.
    static RefPtr<Button> create(const std::string& normal, const std::string& pressed = "",
                                 const std::string& disabled = "", bool fromSpriteFrames = false);

    void loadTextures(const std::string& normal, const std::string& pressed,
                      const std::string& disabled, bool fromSpriteFrames = false);
    void loadTextureNormal(const std::string& name, bool fromSpriteFrames = false);
    void loadTexturePressed(const std::string& name, bool fromSpriteFrames = false);
    void loadTextureDisabled(const std::string& name, bool fromSpriteFrames = false);
    // The same with a picture reference (file or frame each); false when the
    // picture is named but cannot be loaded (the button keeps no picture then).
    bool setNormalPicture(const PictureRef& p);
    bool setPressedPicture(const PictureRef& p);
    bool setDisabledPicture(const PictureRef& p);

    // The picture drawn now (normal, pressed or disabled); null when none.
    Sprite* getCurrentPicture() const;
    Sprite* getNormalPicture() const { return normal_.get(); }
    Sprite* getPressedPicture() const { return pressed_.get(); }
    Sprite* getDisabledPicture() const { return disabled_.get(); }

    void setColor(const Color3B& c) override;
    void setOpacity(uint8_t o) override;
    void setContentSize(const Size& s) override;
    bool init() override;
    void draw(DrawContext& ctx, const Affine& nodeToWorld) override;
    bool getDrawDamage(const DrawContext& ctx, const Affine& nodeToWorld, DrawDamage& out) override;
    void drawStencil(StencilContext& sc, const Affine& nodeToPixel) override;

private:
    bool setPicture(RefPtr<Sprite>& slot, const PictureRef& p, const char* role);
    void layoutPictures();

    RefPtr<Sprite> normal_, pressed_, disabled_;
};

}  // namespace eng
