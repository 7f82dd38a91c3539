#pragma once
#include <functional>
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
    // For tests, a slow load: while held, finished background loads are kept
    // back; the first processCompletions() after the release delivers them.
    void holdCompletions(bool hold) { holdCompletions_ = hold; }

private:
    TextureCache();
    ~TextureCache();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool holdCompletions_ = false;
    friend struct std::default_delete<TextureCache>;
};

}  // namespace eng
