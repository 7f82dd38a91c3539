#pragma once
// The opaque-pixel test done the long way, as a reference for the fast one
// (tests) and its peer figure (benchmarks): the touched pixel computed from
// the point in the sprite's node space (column px, row content height - py,
// truncated, negatives to 0), read back from a fresh off-screen render of a
// temporary sprite showing the same frame, with the same flips, placed at the
// centre of an image of the content size.
#include <cstdint>
#include <cstring>

#include "engine/io/texture_cache.h"
#include "engine/scene/draw_context.h"
#include "engine/scene/sprite.h"

namespace testsupport {

inline bool renderedPixelAnswer(eng::Sprite* sprite, eng::Vec2 touchAt) {
    const eng::Vec2 p = sprite->convertToNodeSpace(touchAt);
    const eng::Size cs = sprite->getContentSize();
    const unsigned x = p.x > 0 ? unsigned(p.x) : 0u;
    const unsigned y = cs.height - p.y > 0 ? unsigned(cs.height - p.y) : 0u;
    eng::RefPtr<eng::Sprite> temp;
    if (sprite->getTexture()) {
        temp = eng::Sprite::createWithSpriteFrame(sprite->getSpriteFrame().get());
    } else {
        temp = eng::Sprite::create();
        temp->setTextureRect(eng::Rect(0, 0, cs.width, cs.height));
    }
    if (!temp) return false;
    temp->setFlippedX(sprite->isFlippedX());
    temp->setFlippedY(sprite->isFlippedY());
    temp->setPosition(cs.width / 2, cs.height / 2);
    eng::Image canvas(int(cs.width), int(cs.height));
    eng::renderTree(temp.get(), canvas);
    if (x >= cs.width || y >= cs.height) return false;
    uint32_t word;  // red in the lowest byte, alpha in the highest
    std::memcpy(&word, canvas.pixels.data() + (size_t(temp->getContentSize().width) * y + x) * 4, 4);
    return (word >> 24) != 0;
}

}  // namespace testsupport
