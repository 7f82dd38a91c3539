#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/render/texture.h"

namespace eng {

// Decoded pictures by full path. Background loads decode on a worker thread;
// their completions are delivered on the main thread (through the scene
// driver's tick), also when a file fails to load (with a null texture).
class TextureCache {
public:
    static TextureCache* getInstance();
    // Drops every texture and every pending completion (the requesters belong
    // to the world being torn down); later requests go to a fresh cache.
    static void reset();

    // Synchronous; null (and a log line naming the file) on failure.
    RefPtr<Texture2D> addImage(const std::string& filename);
    // The completion always comes from processCompletions(), never during this
    // call, also for a file already cached or not found (then with null).
    void addImageAsync(const std::string& filename, std::function<void(Texture2D*)> completion);
    Texture2D* getTextureForKey(const std::string& filename) const;
    void removeTextureForKey(const std::string& filename);
    void removeAllTextures();
    // Blocks until every background load has been decoded (its completion is
    // still delivered by the next tick). For tests and orderly shutdown.
    void waitForBackgroundLoads();
    // Delivers the completions of finished background loads; the scene driver
    // calls it on the main thread at the start of every tick.
    void processCompletions();

private:
    TextureCache();
    ~TextureCache();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    friend struct std::default_delete<TextureCache>;
};

// A named picture in a texture (sprite sheets): the area it is stored in
// (texture pixels, x right, y down) and how it sits there.
class SpriteFrame : public Ref {
public:
    static RefPtr<SpriteFrame> create(const RefPtr<Texture2D>& texture, const IntRect& rect);
    // A packed frame. Null (logged) when the stored part does not fit inside
    // the untrimmed picture; a 0 x 0 picture size means untrimmed.
    static RefPtr<SpriteFrame> create(const RefPtr<Texture2D>& texture, const IntRect& rect,
                                      const FramePlacement& placement);
    Texture2D* getTexture() const { return texture_.get(); }
    // The stored area (for a rotated frame as stored: its width is the picture's height).
    const IntRect& getRect() const { return rect_; }
    // Always resolved: width and height are the picture's untrimmed size.
    const FramePlacement& getPlacement() const { return placement_; }
    bool isRotated() const { return placement_.rotated; }
private:
    RefPtr<Texture2D> texture_;
    IntRect rect_;
    FramePlacement placement_;
};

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
