// SpriteFrameCache::addSpriteFramesWithFile on any sheet file. The sheet and
// the pictures it may name sit in a scratch folder in /tmp. Every frame the
// cache accepts must lie inside its picture and draw without reading out of
// range; a sheet that adds nothing, or skips a frame, must say so.
#include <cstdint>
#include <string>

#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "engine/io/plist.h"
#include "engine/io/sprite_frame.h"
#include "engine/io/sprite_frame_cache.h"
#include "engine/render/image.h"
#include "engine/scene/draw_context.h"
#include "engine/scene/sprite.h"
#include "fuzz_common.h"

namespace {

// Pictures under the names the seed sheets use, kept small so that loading
// them costs little.
void writePictures() {
    struct Pic { const char* name; int w, h; };
    const Pic pics[] = {{"moregame.png", 256, 128}, {"Plist.png", 64, 32}, {"sheet.png", 16, 16},
                        {"pics/sheet.png", 8, 24}};
    for (const Pic& p : pics) {
        eng::Image img(p.w, p.h);
        for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = uint8_t(i * 7);
        for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
        img.opaque = true;
        std::vector<uint8_t> png;
        if (!eng::codec::encodePng(img, png)) fuzz::fail("cannot encode a picture");
        fuzz::Scratch::get().write(p.name, png.data(), png.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::installQuietLog();
    static bool once = (writePictures(), true);
    (void)once;
    const std::string sheet = fuzz::Scratch::get().write("sheet.plist", data, size);

    eng::SpriteFrameCache::reset();
    eng::SpriteFrameCache* cache = eng::SpriteFrameCache::getInstance();
    fuzz::takeErrors();
    cache->addSpriteFramesWithFile(sheet);
    const long errors = fuzz::takeErrors();

    // What the sheet asked for, read independently.
    eng::Value root;
    std::string why;
    const eng::ValueMap* frames = nullptr;
    if (eng::plist::parse(std::string(reinterpret_cast<const char*>(data), size), root, &why) && root.getMap()) {
        auto it = root.getMap()->find("frames");
        if (it != root.getMap()->end()) frames = it->second.getMap();
    }
    size_t added = 0;
    if (frames) {
        eng::Image target(40, 30);
        for (const auto& entry : *frames) {
            eng::SpriteFrame* f = cache->getSpriteFrameByName(entry.first);
            if (!f) continue;
            ++added;
            FUZZ_CHECK(f->getTexture() != nullptr);
            const eng::IntRect& r = f->getRect();
            const eng::Texture2D* t = f->getTexture();
            FUZZ_CHECK(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0);
            FUZZ_CHECK(int64_t(r.x) + r.w <= t->getPixelsWide() && int64_t(r.y) + r.h <= t->getPixelsHigh());
            // A packed frame's stored part lies inside its untrimmed picture.
            const eng::FramePlacement& p = f->getPlacement();
            const int shownW = p.rotated ? r.h : r.w, shownH = p.rotated ? r.w : r.h;
            FUZZ_CHECK(p.offsetX >= 0 && p.offsetY >= 0 && int64_t(p.offsetX) + shownW <= p.width &&
                       int64_t(p.offsetY) + shownH <= p.height);
            // Drawing the frame reads exactly its rectangle of the picture.
            if (added <= 4) {
                eng::RefPtr<eng::Sprite> s = eng::Sprite::createWithSpriteFrame(f);
                FUZZ_CHECK(s != nullptr);
                s->setPosition({20, 15});
                eng::renderTree(s.get(), target);
                // The pixel query stays inside the picture at the corners and the middle.
                for (int y : {0, p.height / 2, p.height - 1})
                    for (int x : {0, p.width / 2, p.width - 1}) (void)s->getPictureAlphaAt(x, y);
            }
        }
        // Every frame of the sheet is either added or logged as skipped.
        if (added < frames->size()) FUZZ_CHECK(errors > 0);
    } else {
        FUZZ_CHECK(errors > 0);
    }
    eng::SpriteFrameCache::reset();
    return 0;
}
