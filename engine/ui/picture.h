#pragma once
// A reference to a picture: a plain file, or a frame of a sprite sheet.
#include <string>

#include "engine/scene/sprite.h"

namespace eng {

struct PictureRef {
    std::string name;            // file path, or frame name when fromSpriteFrame
    bool fromSpriteFrame = false;
    std::string sheet;           // optional sprite-sheet plist to add when the frame is unknown

    static PictureRef file(std::string path) { return {std::move(path), false, {}}; }
    static PictureRef frame(std::string frameName, std::string sheetPlist = {}) {
        return {std::move(frameName), true, std::move(sheetPlist)};
    }
    // The widgets' loadTexture* calls name either kind with one flag.
    static PictureRef named(std::string name, bool fromSpriteFrame) {
        return fromSpriteFrame ? frame(std::move(name)) : file(std::move(name));
    }
    bool empty() const { return name.empty(); }
};

// The sprite for a picture; null (and a log line naming the picture) when it
// cannot be loaded. An empty reference gives null without a log line.
RefPtr<Sprite> makePictureSprite(const PictureRef& picture);

}  // namespace eng
