#pragma once
// The opaque-pixel test done the long way, as a reference for the fast one
// (tests) and its peer figure (benchmarks): a temporary sprite showing the
// same frame, with the same flips, is rendered at the centre of an off-screen
// image of the content size; the touched pixel (column px, row content height
// - py of the point in the sprite's node space, truncated, negatives to 0) is
// read back from that image.
#include <cstdint>
#include <cstring>

#include "engine/io/sprite_frame.h"
#include "engine/scene/draw_context.h"
#include "engine/scene/sprite.h"

namespace testsupport {

class RenderedPicture {
public:
    explicit RenderedPicture(eng::Sprite* sprite) : sprite_(sprite) {
        const eng::Size cs = sprite->getContentSize();
        eng::RefPtr<eng::Sprite> temp;
        if (sprite->getTexture()) {
            temp = eng::Sprite::createWithSpriteFrame(sprite->getSpriteFrame().get());
        } else {
            temp = eng::Sprite::create();
            temp->setTextureRect(eng::Rect(0, 0, cs.width, cs.height));
        }
        canvas_ = eng::Image(int(cs.width), int(cs.height));
        if (!temp) return;
        temp->setFlippedX(sprite->isFlippedX());
        temp->setFlippedY(sprite->isFlippedY());
        temp->setPosition(cs.width / 2, cs.height / 2);
        eng::renderTree(temp.get(), canvas_);
        stride_ = size_t(temp->getContentSize().width);
    }

    // Whether the sprite is opaque under a touch at this world point.
    bool answer(eng::Vec2 touchAt) const {
        const eng::Vec2 p = sprite_->convertToNodeSpace(touchAt);
        const eng::Size cs = sprite_->getContentSize();
        const unsigned x = p.x > 0 ? unsigned(p.x) : 0u;
        const unsigned y = cs.height - p.y > 0 ? unsigned(cs.height - p.y) : 0u;
        if (x >= cs.width || y >= cs.height) return false;
        uint32_t word;  // red in the lowest byte, alpha in the highest
        std::memcpy(&word, canvas_.pixels.data() + (stride_ * y + x) * 4, 4);
        return (word >> 24) != 0;
    }

private:
    eng::Sprite* sprite_;
    eng::Image canvas_;
    size_t stride_ = 0;
};

// One render and one read-back per call, as the long way does it.
inline bool renderedPixelAnswer(eng::Sprite* sprite, eng::Vec2 touchAt) {
    return RenderedPicture(sprite).answer(touchAt);
}

}  // namespace testsupport
