/*
 * Turns a picture reference into a sprite, from a plain file or from a frame in the shared
 * sprite-frame cache, checking first that the file or frame exists so that the log line can name
 * what was not found.
 */
#include "engine/ui/picture.h"

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/io/sprite_frame.h"
#include "engine/io/sprite_frame_cache.h"

namespace eng {

RefPtr<Sprite> makePictureSprite(const PictureRef& picture) {
    if (picture.empty()) return nullptr;
    if (!picture.fromSpriteFrame) {
        if (!FileUtils::getInstance()->isFileExist(picture.name)) {
            logError("ui", "picture \"%s\" not found", picture.name.c_str());
            return nullptr;
        }
        return Sprite::create(picture.name);  // logs when the file cannot be decoded
    }
    auto* cache = SpriteFrameCache::getInstance();
    SpriteFrame* frame = cache->getSpriteFrameByName(picture.name);
    // The sheet is added only after a miss, so a frame already cached costs no sheet load. The
    // second lookup decides, since the sheet may not hold that frame.
    if (!frame && !picture.sheet.empty()) {
        cache->addSpriteFramesWithFile(picture.sheet);
        frame = cache->getSpriteFrameByName(picture.name);
    }
    if (!frame) {
        if (picture.sheet.empty())
            logError("ui", "sprite frame \"%s\" is not in the sprite-frame cache", picture.name.c_str());
        else
            logError("ui", "sprite frame \"%s\" is not in the sheet \"%s\"", picture.name.c_str(),
                     picture.sheet.c_str());
        return nullptr;
    }
    return Sprite::createWithSpriteFrame(frame);
}

}  // namespace eng
