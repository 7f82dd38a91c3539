#include "shell/pixel_hit.h"

namespace {

// Truncation toward zero into a pixel index; negative values (and NaN) are 0,
// values past any picture are clamped so the bounds test rejects them.
int pixelIndex(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1e9f) return 1000000000;
    return int(v);
}

}  // namespace

bool checkPixelTransparency(eng::Sprite* sprite, eng::Touch* touch) {
    if (!sprite || !touch) return false;
    const eng::Vec2 p = sprite->convertToNodeSpace(touch->getLocation());
    const eng::Size& content = sprite->getContentSize();
    const int x = pixelIndex(p.x), y = pixelIndex(content.height - p.y);
    // Compared with the truncated size, the size of the picture read from.
    if (x >= int(content.width) || y >= int(content.height)) return false;
    return sprite->getPictureAlphaAt(x, y) != 0;
}
