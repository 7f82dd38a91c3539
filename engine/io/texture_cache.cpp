#include "engine/io/texture_cache.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"

namespace eng {

namespace {
constexpr const char* kTag = "TextureCache";

std::unique_ptr<TextureCache>& instance() {
    static std::unique_ptr<TextureCache> p;
    return p;
}
// Bumped by reset(), so a delivery loop can tell that a completion destroyed its cache.
uint64_t& generation() {
    static uint64_t g = 0;
    return g;
}
}  // namespace

// Threads: the worker only ever sees paths and Images (plain values). Textures
// are Ref-counted without atomics, so they are made, cached and handed out on
// the main thread alone, in processCompletions().
struct TextureCache::Impl {
    using Completion = std::function<void(Texture2D*)>;

    // One decode of one file; every request for that file while it is in
    // flight joins it.
    struct Job {
        std::string fullPath;
        std::string requested;  // the name as asked for, for log lines
        std::vector<Completion> completions;
        bool done = false;
        bool ok = false;
        Image image;
        std::string error;
    };

    // Main thread only.
    std::map<std::string, RefPtr<Texture2D>> textures;

    std::mutex mutex;
    std::condition_variable wake;  // worker: a job is queued or stopping
    std::condition_variable idle;  // waiters: the queue has drained
    std::deque<std::shared_ptr<Job>> queue;        // waiting for the worker
    std::shared_ptr<Job> decoding;                 // on the worker right now
    std::vector<std::shared_ptr<Job>> finished;    // waiting for delivery, in order
    bool stopping = false;
    std::thread worker;

    ~Impl() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            queue.clear();
        }
        wake.notify_all();
        if (worker.joinable()) worker.join();
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || !queue.empty(); });
            if (stopping) return;
            std::shared_ptr<Job> job = queue.front();
            queue.pop_front();
            decoding = job;
            std::string path = job->fullPath;
            lock.unlock();

            Image image;
            std::string error;
            bool ok = codec::loadFile(path, image, &error);

            lock.lock();
            job->ok = ok;
            job->image = std::move(image);
            job->error = std::move(error);
            job->done = true;
            decoding.reset();
            finished.push_back(job);
            if (queue.empty()) idle.notify_all();
        }
    }

#if !DS_THREADS
    void decodeQueued();
#endif

    // Caller holds the lock.
    std::shared_ptr<Job> inFlight(const std::string& fullPath) {
        for (auto& j : queue)
            if (j->fullPath == fullPath) return j;
        if (decoding && decoding->fullPath == fullPath) return decoding;
        return nullptr;
    }

    // Caller holds the lock. A job that needs no decoding (a miss, or a file
    // already cached) still goes through the delivery list so that every
    // completion arrives from processCompletions(), never inside the request.
    void deliverLater(const std::string& fullPath, const std::string& requested, Completion c, bool ok) {
        auto job = std::make_shared<Job>();
        job->fullPath = fullPath;
        job->requested = requested;
        job->completions.push_back(std::move(c));
        job->done = true;
        job->ok = ok;
        finished.push_back(std::move(job));
    }
};

TextureCache::TextureCache() : impl_(std::make_unique<Impl>()) {}
TextureCache::~TextureCache() = default;

TextureCache* TextureCache::getInstance() {
    auto& p = instance();
    if (!p) p.reset(new TextureCache());
    return p.get();
}

// Pending completions of the old cache are dropped with it: their owners
// belong to the world being torn down.
void TextureCache::reset() {
    ++generation();
    instance().reset();
}

RefPtr<Texture2D> TextureCache::addImage(const std::string& filename) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(filename);
    if (full.empty()) {
        logError(kTag, "cannot load picture '%s': file not found", filename.c_str());
        return nullptr;
    }
    auto it = impl_->textures.find(full);
    if (it != impl_->textures.end()) return it->second;
    Image image;
    std::string error;
    if (!codec::loadFile(full, image, &error)) {
        logError(kTag, "cannot load picture '%s': %s", full.c_str(), error.c_str());
        return nullptr;
    }
    RefPtr<Texture2D> tex = makeRef<Texture2D>(std::move(image), full);
    impl_->textures[full] = tex;
    return tex;
}

void TextureCache::addImageAsync(const std::string& filename, std::function<void(Texture2D*)> completion) {
    if (!completion) completion = [](Texture2D*) {};
    std::string full = FileUtils::getInstance()->fullPathForFilename(filename);
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (full.empty()) {
        impl_->deliverLater(full, filename, std::move(completion), false);
        return;
    }
    if (impl_->textures.count(full)) {
        impl_->deliverLater(full, filename, std::move(completion), true);
        return;
    }
    if (auto job = impl_->inFlight(full)) {
        job->completions.push_back(std::move(completion));
        return;
    }
    auto job = std::make_shared<Impl::Job>();
    job->fullPath = full;
    job->requested = filename;
    job->completions.push_back(std::move(completion));
    impl_->queue.push_back(std::move(job));
#if DS_THREADS
    if (!impl_->worker.joinable()) impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
    impl_->wake.notify_one();
#endif
}

#if !DS_THREADS
// Without threads (the web build) the queued pictures are decoded here, on
// the main thread, at the tick after the request: the requests and their
// completions keep the order and timing the worker gives them.
void TextureCache::Impl::decodeQueued() {
    while (!queue.empty()) {
        std::shared_ptr<Job> job = queue.front();
        queue.pop_front();
        job->ok = codec::loadFile(job->fullPath, job->image, &job->error);
        job->done = true;
        finished.push_back(std::move(job));
    }
}
#endif

void TextureCache::processCompletions() {
#if !DS_THREADS
    impl_->decodeQueued();
#endif
    if (holdCompletions_) return;
    const uint64_t gen = generation();
    std::vector<std::shared_ptr<Impl::Job>> ready;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        ready.swap(impl_->finished);
    }
    for (auto& job : ready) {
        RefPtr<Texture2D> tex;
        if (job->fullPath.empty()) {
            logError(kTag, "cannot load picture '%s': file not found", job->requested.c_str());
        } else if (auto it = impl_->textures.find(job->fullPath); it != impl_->textures.end()) {
            tex = it->second;  // cached meanwhile (or before the request)
        } else if (job->ok && !job->image.empty()) {
            tex = makeRef<Texture2D>(std::move(job->image), job->fullPath);
            impl_->textures[job->fullPath] = tex;
        } else {
            logError(kTag, "cannot load picture '%s': %s", job->fullPath.c_str(),
                     job->error.empty() ? "not in the cache" : job->error.c_str());
        }
        // `tex` keeps the texture alive even if a completion empties the cache.
        for (auto& c : job->completions) c(tex.get());
        // A completion may have reset the cache, destroying this object.
        if (generation() != gen) return;
    }
}

Texture2D* TextureCache::getTextureForKey(const std::string& filename) const {
    auto it = impl_->textures.find(filename);
    if (it != impl_->textures.end()) return it->second.get();
    std::string full = FileUtils::getInstance()->fullPathForFilename(filename);
    if (full.empty()) return nullptr;
    it = impl_->textures.find(full);
    return it == impl_->textures.end() ? nullptr : it->second.get();
}

void TextureCache::removeTextureForKey(const std::string& filename) {
    if (impl_->textures.erase(filename)) return;
    std::string full = FileUtils::getInstance()->fullPathForFilename(filename);
    if (!full.empty()) impl_->textures.erase(full);
}

void TextureCache::removeAllTextures() { impl_->textures.clear(); }

void TextureCache::waitForBackgroundLoads() {
#if !DS_THREADS
    impl_->decodeQueued();
#endif
    std::unique_lock<std::mutex> lock(impl_->mutex);
    impl_->idle.wait(lock, [&] { return impl_->queue.empty() && !impl_->decoding; });
}

}  // namespace eng
