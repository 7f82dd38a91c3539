#pragma once
#include <map>
#include <string>

#include "engine/base/ref.h"
#include "engine/io/sprite_frame.h"

namespace eng {

// Sprite sheets: a property list naming frames of one picture (format in docs/).
class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();
    static void reset();
    void addSpriteFramesWithFile(const std::string& plist);
    void removeSpriteFramesFromFile(const std::string& plist);
    void addSpriteFrame(const RefPtr<SpriteFrame>& frame, const std::string& name);
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
private:
    std::map<std::string, RefPtr<SpriteFrame>> frames_;
};

}  // namespace eng
