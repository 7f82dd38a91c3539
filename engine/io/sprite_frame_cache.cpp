/*
 * Turns a sprite sheet, a property list that names rectangles of one picture, into SpriteFrame
 * objects that can be looked up by name. Loading goes from the whole to the part: the file, its
 * dictionaries and its texture must be usable before the loop over the frames begins, and a
 * failure there logs a line and stores nothing. Inside the loop a bad frame is logged and skipped
 * while the others still load. Frames of different sheets share one map, so their names share one
 * namespace.
 */
#include <memory>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/io/sprite_frame.h"
#include "engine/io/sprite_frame_cache.h"
#include "engine/io/texture_cache.h"

// Sprite-sheet format: docs/sprite-sheet.md.

namespace eng {

namespace {
constexpr const char* kTag = "SpriteFrameCache";

std::unique_ptr<SpriteFrameCache>& instance() {
    static std::unique_ptr<SpriteFrameCache> p;
    return p;
}

// Reads through 64 bits so that a value such as 3000000000 is refused instead of being cut down to
// an int. On failure `out` keeps its old value.
bool readInt(const ValueMap& m, const char* key, int& out) {
    auto it = m.find(key);
    int64_t v = 0;
    if (it == m.end() || !it->second.asInt(v) || v < INT32_MIN || v > INT32_MAX) return false;
    out = int(v);
    return true;
}

// The optional packing keys of a frame (rotated, trim offset, untrimmed
// size); why they cannot be used, or "" when they are fine.
std::string readPlacement(const ValueMap& f, const IntRect& r, FramePlacement& p) {
    if (auto it = f.find("rotated"); it != f.end() && !it->second.asBool(p.rotated))
        return "has a \"rotated\" that is not true or false";
    // One key of the pair is enough to require the other: a frame with only offsetX is refused,
    // not given an offsetY of 0. The source size below follows the same rule.
    const bool hasOffset = f.count("offsetX") || f.count("offsetY");
    if (hasOffset && (!readInt(f, "offsetX", p.offsetX) || !readInt(f, "offsetY", p.offsetY)))
        return "needs integer offsetX and offsetY together";
    const bool hasSource = f.count("sourceWidth") || f.count("sourceHeight");
    if (hasSource && (!readInt(f, "sourceWidth", p.width) || !readInt(f, "sourceHeight", p.height)))
        return "needs integer sourceWidth and sourceHeight together";
    // The rectangle is measured as the part lies in the sheet, so a rotated part of 30 x 50 is
    // shown as 50 x 30. Offsets and source size refer to the shown orientation.
    const int shownW = p.rotated ? r.h : r.w, shownH = p.rotated ? r.w : r.h;
    if (!hasSource) {
        p.width = p.offsetX + shownW;  // trimmed on the left / top only, or not at all
        p.height = p.offsetY + shownH;
    }
    if (p.offsetX < 0 || p.offsetY < 0 || int64_t(p.offsetX) + shownW > p.width ||
        int64_t(p.offsetY) + shownH > p.height)
        return "(" + std::to_string(shownW) + " x " + std::to_string(shownH) + " at offset " +
               std::to_string(p.offsetX) + ", " + std::to_string(p.offsetY) + ") does not fit its " +
               std::to_string(p.width) + " x " + std::to_string(p.height) + " source size";
    return "";
}

// Why a texture name may not be used, or "" when it is fine.
std::string badTextureName(const std::string& name) {
    if (name.empty()) return "the texture name is empty";
    if (name[0] == '/') return "the texture name '" + name + "' is absolute";
    // Compares whole path components: "a/../b.png" is refused at its second component (characters
    // 2 to 4), while "a..b.png" passes. With no slash left, `end` becomes the name's length, so
    // the last component is tested too and the next `start` ends the loop.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (end - start == 2 && name.compare(start, 2, "..") == 0)
            return "the texture name '" + name + "' leaves the sheet's folder";
        start = end + 1;
    }
    return "";
}
}  // namespace

RefPtr<SpriteFrame> SpriteFrame::create(const RefPtr<Texture2D>& texture, const IntRect& rect) {
    return create(texture, rect, FramePlacement{});
}

RefPtr<SpriteFrame> SpriteFrame::create(const RefPtr<Texture2D>& texture, const IntRect& rect,
                                        const FramePlacement& placement) {
    if (!texture) return nullptr;
    FramePlacement p = placement;
    const int shownW = p.rotated ? rect.h : rect.w, shownH = p.rotated ? rect.w : rect.h;
    // Only a size of 0 x 0 counts as not given. It becomes the shown size without the offset
    // added, so a placement with a positive offset must bring its own size or the test below
    // refuses it.
    if (p.width == 0 && p.height == 0) {
        p.width = shownW;
        p.height = shownH;
    }
    if (p.offsetX < 0 || p.offsetY < 0 || int64_t(p.offsetX) + shownW > p.width ||
        int64_t(p.offsetY) + shownH > p.height) {
        logError(kTag, "sprite frame: the stored %d x %d part at (%d, %d) does not fit a %d x %d picture", shownW,
                 shownH, p.offsetX, p.offsetY, p.width, p.height);
        return nullptr;
    }
    RefPtr<SpriteFrame> f = makeRef<SpriteFrame>();
    f->texture_ = texture;
    f->rect_ = rect;
    // Stores the completed copy, not the argument, so that the frame carries the size filled in
    // above.
    f->placement_ = p;
    return f;
}

SpriteFrameCache* SpriteFrameCache::getInstance() {
    auto& p = instance();
    if (!p) p = std::make_unique<SpriteFrameCache>();
    return p.get();
}

// Destroys the cache with its map; the next getInstance() makes an empty one. Pointers obtained
// from getInstance() before this call must not be used afterwards.
void SpriteFrameCache::reset() { instance().reset(); }

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    FileUtils* fu = FileUtils::getInstance();
    std::string full = fu->fullPathForFilename(plist);
    if (full.empty()) {
        logError(kTag, "cannot read sprite sheet '%s': file not found", plist.c_str());
        return;
    }
    // readValueMap rather than getValueMapFromFile: an empty dictionary must
    // reach the "no frames" line below instead of passing for a failure already logged.
    ValueMap root;
    std::string why;
    if (!fu->readValueMap(full, root, &why)) {
        logError(kTag, "cannot read sprite sheet '%s': %s", full.c_str(), why.c_str());
        return;
    }

    auto framesIt = root.find("frames");
    const ValueMap* frames = framesIt == root.end() ? nullptr : framesIt->second.getMap();
    if (!frames) {
        logError(kTag, "sprite sheet '%s': no \"frames\" dictionary", full.c_str());
        return;
    }
    auto metaIt = root.find("metadata");
    const ValueMap* meta = metaIt == root.end() ? nullptr : metaIt->second.getMap();
    const std::string* texName = nullptr;
    if (meta) {
        auto t = meta->find("texture");
        if (t != meta->end()) texName = t->second.getString();
    }
    if (!texName) {
        logError(kTag, "sprite sheet '%s': no \"metadata\" / \"texture\" string", full.c_str());
        return;
    }
    if (std::string why = badTextureName(*texName); !why.empty()) {
        logError(kTag, "sprite sheet '%s': %s", full.c_str(), why.c_str());
        return;
    }
    // For "/res/ui/menu.plist" the last slash is at 7, so the first 8 characters, "/res/ui/", are
    // kept. Without a slash, npos + 1 wraps to 0 and the folder is empty.
    std::string folder = full.substr(0, full.rfind('/') + 1);
    RefPtr<Texture2D> tex = TextureCache::getInstance()->addImage(folder + *texName);  // logs failures
    if (!tex) return;

    for (const auto& [name, v] : *frames) {
        const ValueMap* f = v.getMap();
        IntRect r;
        // The test of `f` must stay first, because the reads after it dereference it.
        if (!f || !readInt(*f, "x", r.x) || !readInt(*f, "y", r.y) || !readInt(*f, "width", r.w) ||
            !readInt(*f, "height", r.h)) {
            logError(kTag, "sprite sheet '%s': frame '%s' needs integer x, y, width and height", full.c_str(),
                     name.c_str());
            continue;
        }
        // A frame outside its picture would make every draw of it read out of range.
        if (r.x < 0 || r.y < 0 || r.w <= 0 || r.h <= 0 || int64_t(r.x) + r.w > tex->getPixelsWide() ||
            int64_t(r.y) + r.h > tex->getPixelsHigh()) {
            logError(kTag, "sprite sheet '%s': frame '%s' (%d, %d, %d x %d) is not inside the %d x %d picture",
                     full.c_str(), name.c_str(), r.x, r.y, r.w, r.h, tex->getPixelsWide(), tex->getPixelsHigh());
            continue;
        }
        // Made anew for each frame, since readPlacement writes only the values whose keys are
        // present; a shared one would carry a rotation or offset over to the next frame.
        FramePlacement place;
        if (std::string why = readPlacement(*f, r, place); !why.empty()) {
            logError(kTag, "sprite sheet '%s': frame '%s' %s", full.c_str(), name.c_str(), why.c_str());
            continue;
        }
        // A frame already stored under this name is replaced, also when it came from another
        // sheet.
        frames_[name] = SpriteFrame::create(tex, r, place);
    }
}

// Reads the list again to learn which names to drop, as the cache does not record which sheet a
// frame came from. A frame another sheet has since stored under one of these names goes too. The
// texture is not removed from TextureCache here.
void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    ValueMap root;
    std::string why;
    if (!FileUtils::getInstance()->readValueMap(plist, root, &why)) {
        logError(kTag, "cannot read sprite sheet '%s': %s", plist.c_str(), why.c_str());
        return;
    }
    auto it = root.find("frames");
    const ValueMap* frames = it == root.end() ? nullptr : it->second.getMap();
    if (!frames) {
        logError(kTag, "sprite sheet '%s': no \"frames\" dictionary", plist.c_str());
        return;
    }
    for (const auto& entry : *frames) frames_.erase(entry.first);
}

void SpriteFrameCache::addSpriteFrame(const RefPtr<SpriteFrame>& frame, const std::string& name) {
    // A null frame leaves whatever is stored under the name in place.
    if (!frame) return;
    frames_[name] = frame;
}

// The pointer is borrowed from the map. A caller that needs the frame beyond its removal, its
// replacement or a reset() must hold a reference of its own. An unknown name gives null without a
// log line.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second.get();
}

}  // namespace eng
