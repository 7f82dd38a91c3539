/*
 * Maps a host surface measured in screen pixels onto a design area. Either size setter stores its
 * size and recomputes one scale per axis; the two point conversions then use those scales and flip
 * y about the design height.
 */
#include "engine/scene/view.h"

#include <new>

#include "engine/base/log.h"

namespace eng {

RefPtr<View> View::createWithRect(const std::string& title, const Rect& rect, float frameZoom) {
    RefPtr<View> v(new (std::nothrow) View());
    if (!v) return nullptr;
    v->title_ = title;
    // A zero, negative or NaN zoom falls back to 1.
    float zoom = frameZoom > 0 ? frameZoom : 1.0f;
    v->setFrameSize(rect.size.width * zoom, rect.size.height * zoom);
    return v;
}

void View::setFrameSize(float w, float h) {
    frameSize_ = {w, h};
    updateScale();
}

void View::setDesignResolutionSize(float w, float h, ResolutionPolicy) {
    if (w <= 0 || h <= 0) {
        logError("View", "design size %gx%g ignored", double(w), double(h));
        return;
    }
    designSize_ = {w, h};
    updateScale();
}

void View::updateScale() {
    // Exact fit: each axis stretched on its own, nothing cropped or boxed.
    scaleX_ = designSize_.width > 0 ? frameSize_.width / designSize_.width : 1.0f;
    scaleY_ = designSize_.height > 0 ? frameSize_.height / designSize_.height : 1.0f;
}

Vec2 View::screenToDesign(Vec2 screen) const {
    float sx = scaleX_ != 0 ? scaleX_ : 1.0f, sy = scaleY_ != 0 ? scaleY_ : 1.0f;
    // With a 1280x720 frame over a 640x360 design both scales are 2, so screen (200, 100) becomes
    // design (100, 310).
    return {screen.x / sx, designSize_.height - screen.y / sy};
}

Vec2 View::designToScreen(Vec2 design) const {
    return {design.x * scaleX_, (designSize_.height - design.y) * scaleY_};
}

}  // namespace eng
