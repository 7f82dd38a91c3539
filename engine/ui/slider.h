#pragma once
// A horizontal slider with an integer percent 0..100. The bar picture gives
// the content size; the progress picture is shown from the left edge up to the
// percent; the thumb sits at percent / 100 of the width and is dragged.
#include <functional>
#include <string>

#include "engine/ui/picture.h"
#include "engine/scene/scene.h"
#include "engine/ui/widget.h"

namespace eng {

class ProgressSprite;

class Slider : public Widget {
public:
    // Called when a drag changes the percent (not when code sets it).
    using PercentChangedCallback = std::function<void(Slider* sender, int percent)>;

    static RefPtr<Slider> create();
    static RefPtr<Slider> create(const std::string& bar, const std::string& progress,
                                 const std::string& thumb, bool fromSpriteFrames = false);

    void loadBarTexture(const std::string& name, bool fromSpriteFrames = false);
    void loadProgressBarTexture(const std::string& name, bool fromSpriteFrames = false);
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed = "",
                              const std::string& disabled = "", bool fromSpriteFrames = false);
    bool setBarPicture(const PictureRef& p);
    bool setProgressPicture(const PictureRef& p);
    bool setThumbPicture(const PictureRef& p);
    bool setThumbPressedPicture(const PictureRef& p);

    // Clamped to 0..100.
    void setPercent(int percent);
    int getPercent() const { return percent_; }
    void setPercentChangedCallback(PercentChangedCallback cb) { percentChanged_ = std::move(cb); }

    // The thumb's rectangle in the slider's own space (the bar's without a thumb).
    Rect getThumbRect() const;
    bool hitTest(Vec2 worldPoint) const override;

    void setColor(const Color3B& c) override;
    void setOpacity(uint8_t o) override;
    void setContentSize(const Size& s) override;
    bool init() override;
    void draw(DrawContext& ctx, const Affine& nodeToWorld) override;
    bool getDrawDamage(const DrawContext& ctx, const Affine& nodeToWorld, DrawDamage& out) override;
    void drawStencil(StencilContext& sc, const Affine& nodeToPixel) override;

protected:
    bool onTouchBegan(Touch* touch) override;
    void onTouchMoved(Touch* touch) override;
    void onTouchEnded(Touch* touch) override;
    void onTouchCancelled(Touch* touch) override;

private:
    // The thumb picture drawn now (pressed while held).
    Sprite* currentThumb() const;
    void layoutParts();
    void dragTo(Vec2 worldPoint);

    RefPtr<Sprite> bar_;
    RefPtr<ProgressSprite> progress_;
    RefPtr<Sprite> thumb_, thumbPressed_;
    int percent_ = 0;
    float grabOffsetX_ = 0;  // touch x minus thumb x when the drag began
    PercentChangedCallback percentChanged_;
};

}  // namespace eng
