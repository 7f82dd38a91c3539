#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/texture.h"

namespace eng {

// What the cache holds, in bytes of decoded pixels.
struct TextureCacheStats {
    size_t bytes = 0;      // now
    size_t peakBytes = 0;  // the most it held at any time since it was made
    size_t budget = 0;
    size_t count = 0;      // pictures held
    size_t inUseBytes = 0; // of `bytes`, the pictures someone besides the cache holds
    // addImage calls that found their picture not decoded yet (not read
    // ahead, or not in time) and decoded it there and then.
    size_t decodedOnDemand = 0;
};

// Decoded pictures by full path. Background loads decode on a worker thread;
// their completions are delivered on the main thread (through the scene
// driver's tick), also when a file fails to load (with a null texture).
//
// The cache keeps to a budget of decoded bytes: before a picture comes in,
// the least recently used pictures nobody else holds are dropped until it
// fits. A picture a node still holds is never dropped (that would free
// nothing), so pictures in use alone may take the cache over its budget.
class TextureCache {
public:
    // Room for two scenes' pictures at once (the one leaving and the one
    // coming, about 23 MB at most over the lessons) with the next scene's
    // read ahead, and what is left of the recent ones.
    static constexpr size_t kDefaultBudget = size_t(64) << 20;

    static TextureCache* getInstance();
    // Drops every texture and every pending completion (the requesters belong
    // to the world being torn down); later requests go to a fresh cache.
    static void reset();

    // Synchronous; null (and a log line naming the file) on failure.
    RefPtr<Texture2D> addImage(const std::string& filename);
    // The completion always comes from processCompletions(), never during this
    // call, also for a file already cached or not found (then with null).
    void addImageAsync(const std::string& filename, std::function<void(Texture2D*)> completion);
    // Pictures a scene will soon need, decoded in the background so that
    // their addImage finds them ready. Only a hint: nothing is delivered and
    // nothing is logged (a missing file is logged when it is really asked
    // for); a picture already cached or on its way is skipped, and one that
    // would not fit the budget is dropped once decoded. A picture asked for
    // before its read-ahead is done is decoded at once, as without it.
    // The decoding starts once the frame is shown (startReadAheads), in the
    // time the frame leaves idle.
    void prefetch(const std::vector<std::string>& filenames);
    // Lets the worker start on the read-aheads asked for so far. The hosts
    // call it when a frame is shown and its time is measured (started inside
    // the frame, the worker would take the frame's core on a one-core
    // machine); waiting for background loads starts them too.
    void startReadAheads();
    Texture2D* getTextureForKey(const std::string& filename) const;
    void removeTextureForKey(const std::string& filename);
    // Drops the cache's reference to this texture (whatever key it is under);
    // holders keep theirs. Nothing happens for a texture the cache does not hold.
    void removeTexture(Texture2D* texture);
    // Number of textures held (tests, memory figures).
    size_t getTextureCount() const;
    void removeAllTextures();
    // Blocks until every background load has been decoded (its completion is
    // still delivered by the next tick). For tests and orderly shutdown.
    void waitForBackgroundLoads();
    // The same for at most `limit`; true when nothing is left to decode.
    bool waitForBackgroundLoads(std::chrono::microseconds limit);
    // Blocks until every picture asked for with addImageAsync has been decoded
    // (read-aheads may still be on their way): the headless runner's frames,
    // so that a requested load takes one frame of virtual time on any machine.
    void waitForRequestedLoads();
    bool hasBackgroundLoads() const;
    // Without a worker thread (the web build) read-aheads are decoded only
    // here, on the calling thread: one at a time, each only if its expected
    // decoding time (its size times the rate seen so far) ends before
    // `until`. The host calls it after a frame has been shown, with the end
    // of the frame's budget. With the worker it does nothing. True when no
    // background load is left.
    bool decodeReadAheads(std::chrono::steady_clock::time_point until);

    void setBudget(size_t bytes);
    TextureCacheStats getStats() const;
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
