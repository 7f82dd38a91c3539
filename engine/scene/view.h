#pragma once
// The view: the host's surface (its frame size in screen pixels) and how the
// design area maps onto it.
#include <string>

#include "engine/base/math.h"
#include "engine/base/ref.h"

namespace eng {

enum class ResolutionPolicy { ExactFit };

class View : public Ref {
public:
    static RefPtr<View> createWithRect(const std::string& title, const Rect& rect, float frameZoom = 1.0f);
    void setFrameSize(float w, float h);
    Size getFrameSize() const { return frameSize_; }
    void setDesignResolutionSize(float w, float h, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return designSize_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Screen pixel (origin top left, y down) to design point (origin bottom left, y up).
    Vec2 screenToDesign(Vec2 screen) const;
    Vec2 designToScreen(Vec2 design) const;
    const std::string& getTitle() const { return title_; }

private:
    void updateScale();
    std::string title_;
    Size frameSize_{1136, 640};
    Size designSize_{1136, 640};
    float scaleX_ = 1, scaleY_ = 1;
};

}  // namespace eng
