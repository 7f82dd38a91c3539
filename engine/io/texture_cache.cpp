#include "engine/io/texture_cache.h"

#include <algorithm>
#include <array>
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
using Clock = std::chrono::steady_clock;

std::unique_ptr<TextureCache>& instance() {
    static std::unique_ptr<TextureCache> p;
    return p;
}
// Bumped by reset(), so a delivery loop can tell that a completion destroyed its cache.
uint64_t& generation() {
    static uint64_t g = 0;
    return g;
}

size_t pixelBytes(const Texture2D& t) { return t.getImage().pixels.size(); }
}  // namespace

// Threads: the worker only ever sees paths and Images (plain values). Textures
// are Ref-counted without atomics, so they are made, cached and handed out on
// the main thread alone, in processCompletions().
struct TextureCache::Impl {
    using Completion = std::function<void(Texture2D*)>;

    // One decode of one file; every request for that file while it is in
    // flight joins it. A job without completions is a read-ahead.
    struct Job {
        std::string fullPath;
        std::string requested;  // the name as asked for, for log lines
        std::vector<Completion> completions;
        bool done = false;
        bool ok = false;
        Image image;
        std::string error;
        // A read-ahead asked for during a frame waits for the frame's end
        // (startReadAheads), so that on one core it does not share the frame.
        bool held = false;
        bool readAhead() const { return completions.empty(); }
#if !DS_THREADS
        // The picture's pixel count from its header, read once (-1: not yet;
        // 0: no usable header), for the read-ahead's expected time.
        double pixels = -1;
#endif
    };

    struct Entry {
        RefPtr<Texture2D> texture;
        uint64_t lastUse = 0;
    };

    // Main thread only.
    std::map<std::string, Entry> textures;
    uint64_t useClock = 0;
    size_t bytes = 0, peakBytes = 0, budget = kDefaultBudget, decodedOnDemand = 0;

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
            auto next = queue.end();
            wake.wait(lock, [&] {
                next = std::find_if(queue.begin(), queue.end(), [](const auto& j) { return !j->held; });
                return stopping || next != queue.end();
            });
            if (stopping) return;
            std::shared_ptr<Job> job = *next;
            queue.erase(next);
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
            // Every decode may be the one a waiter waits for.
            idle.notify_all();
        }
    }

    // Caller holds the lock.
    void enqueue(std::shared_ptr<Job> job) {
        queue.push_back(std::move(job));
#if DS_THREADS
        if (!worker.joinable()) worker = std::thread([this] { run(); });
        wake.notify_one();
#endif
    }

#if !DS_THREADS
    // Decodes on the calling thread: the requested pictures always, then
    // read-aheads while the next one's expected time fits before `until`.
    void decodeQueued(Clock::time_point until);
    // Expected decoding time of a picture of this many pixels: learnt from
    // every decode so far on this machine (the splash's and the menu's come
    // before the first read-ahead).
    double nsPerPixel = 20;
    // The median of the last few decodes' rates: one slow decode (the first
    // run of code not compiled yet, the machine busy elsewhere) must not
    // keep every large read-ahead out, as only decodes move the estimate.
    // Small pictures are left out: their fixed costs dwarf their pixels.
    std::array<double, 5> rates{20, 20, 20, 20, 20};
    size_t nextRate = 0;
    void learnRate(Clock::duration took, double pixels) {
        if (pixels < 16384) return;
        rates[nextRate++ % rates.size()] = std::chrono::duration<double, std::nano>(took).count() / pixels;
        std::array<double, 5> sorted = rates;
        std::nth_element(sorted.begin(), sorted.begin() + 2, sorted.end());
        nsPerPixel = sorted[2];
    }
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

    // Main thread. The picture is about to be decoded here: a queued job for
    // it leaves the queue (its completions, if any, are delivered with the
    // cached picture), so the worker does not decode it a second time.
    void takeQueued(const std::string& fullPath) {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            if ((*it)->fullPath != fullPath) continue;
            std::shared_ptr<Job> job = *it;
            queue.erase(it);
            if (!job->readAhead()) {
                job->done = true;
                finished.push_back(std::move(job));
            }
            if (queue.empty() && !decoding) idle.notify_all();
            return;
        }
    }

    Texture2D* touch(Entry& e) {
        e.lastUse = ++useClock;
        return e.texture.get();
    }

    // Drops least recently used pictures nobody else holds until `incoming`
    // more bytes fit the budget (or nothing more can go). False when they
    // still do not fit.
    bool makeRoom(size_t incoming) {
        if (bytes + incoming <= budget) return true;
        std::vector<std::map<std::string, Entry>::iterator> idleOnes;
        for (auto it = textures.begin(); it != textures.end(); ++it)
            if (it->second.texture->getReferenceCount() == 1) idleOnes.push_back(it);
        std::sort(idleOnes.begin(), idleOnes.end(),
                  [](const auto& a, const auto& b) { return a->second.lastUse < b->second.lastUse; });
        for (auto it : idleOnes) {
            if (bytes + incoming <= budget) break;
            bytes -= pixelBytes(*it->second.texture);
            textures.erase(it);
        }
        return bytes + incoming <= budget;
    }

    // A picture asked for always goes in; a read-ahead only when it fits.
    Texture2D* insert(const std::string& fullPath, RefPtr<Texture2D> tex, bool required) {
        const size_t size = pixelBytes(*tex);
        if (!makeRoom(size) && !required) return nullptr;
        bytes += size;
        peakBytes = std::max(peakBytes, bytes);
        Entry& e = textures[fullPath];
        e.texture = std::move(tex);
        return touch(e);
    }

    bool erase(const std::string& fullPath) {
        auto it = textures.find(fullPath);
        if (it == textures.end()) return false;
        bytes -= pixelBytes(*it->second.texture);
        textures.erase(it);
        return true;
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
    if (it != impl_->textures.end()) return impl_->touch(it->second);
    // Not ready: decoded here and now, whatever the worker is doing, so what
    // the caller gets never depends on timing.
    impl_->takeQueued(full);
    ++impl_->decodedOnDemand;
    Image image;
    std::string error;
#if !DS_THREADS
    const Clock::time_point start = Clock::now();
#endif
    if (!codec::loadFile(full, image, &error)) {
        logError(kTag, "cannot load picture '%s': %s", full.c_str(), error.c_str());
        return nullptr;
    }
#if !DS_THREADS
    impl_->learnRate(Clock::now() - start, double(image.width) * double(image.height));
#endif
    return impl_->insert(full, makeRef<Texture2D>(std::move(image), full), true);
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
        job->completions.push_back(std::move(completion));  // a read-ahead becomes a request
        if (job->requested.empty()) job->requested = filename;
        if (job->held) {
            job->held = false;
            impl_->wake.notify_one();
        }
        return;
    }
    auto job = std::make_shared<Impl::Job>();
    job->fullPath = full;
    job->requested = filename;
    job->completions.push_back(std::move(completion));
    impl_->enqueue(std::move(job));
}

void TextureCache::prefetch(const std::vector<std::string>& filenames) {
    FileUtils* files = FileUtils::getInstance();
    for (const std::string& name : filenames) {
        const std::string full = files->fullPathForFilename(name);
        if (full.empty() || impl_->textures.count(full)) continue;
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->inFlight(full)) continue;
        bool delivered = false;  // decoded, waiting for the next tick
        for (const auto& j : impl_->finished) delivered |= j->fullPath == full;
        if (delivered) continue;
        auto job = std::make_shared<Impl::Job>();
        job->fullPath = full;
        job->held = true;
        impl_->enqueue(std::move(job));
    }
}

void TextureCache::startReadAheads() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    bool any = false;
    for (auto& j : impl_->queue) {
        any |= j->held;
        j->held = false;
    }
    if (any) impl_->wake.notify_one();
}

#if !DS_THREADS
// Without threads (the web build) the queued pictures are decoded on the main
// thread. A requested picture is decoded at the tick after the request, so
// the requests and their completions keep the order and timing the worker
// gives them. Read-aheads are decoded only in the time a frame leaves idle
// (decodeReadAheads, after the host has shown the frame), one at a time and
// only when the picture's expected decoding time still fits: a frame's tick
// and drawing never include one.
void TextureCache::Impl::decodeQueued(Clock::time_point until) {
    for (auto it = queue.begin(); it != queue.end();) {
        std::shared_ptr<Job> job = *it;
        if (job->readAhead()) {
            if (until == Clock::time_point::min()) {
                ++it;
                continue;
            }
            if (job->pixels < 0) {
                int width = 0, height = 0;
                job->pixels = codec::probePng(job->fullPath, width, height, nullptr) ? double(width) * double(height) : 0;
            }
            const double pixels = job->pixels;
            const Clock::time_point start = Clock::now();
            if (until != Clock::time_point::max() &&
                start + std::chrono::nanoseconds(int64_t(pixels * nsPerPixel)) > until) {
                ++it;  // would run past the frame's budget: a later frame's idle time
                continue;
            }
            it = queue.erase(it);
            job->ok = codec::loadFile(job->fullPath, job->image, &job->error);
            learnRate(Clock::now() - start, pixels);
        } else {
            it = queue.erase(it);
            const Clock::time_point start = Clock::now();
            job->ok = codec::loadFile(job->fullPath, job->image, &job->error);
            learnRate(Clock::now() - start, double(job->image.width) * double(job->image.height));
        }
        job->done = true;
        finished.push_back(std::move(job));
    }
}
#endif

void TextureCache::processCompletions() {
#if !DS_THREADS
    impl_->decodeQueued(Clock::time_point::min());  // no read-ahead inside the frame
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
            tex = impl_->touch(it->second);  // cached meanwhile (or before the request)
        } else if (job->ok && !job->image.empty()) {
            tex = impl_->insert(job->fullPath, makeRef<Texture2D>(std::move(job->image), job->fullPath),
                                !job->readAhead());
        } else if (!job->readAhead()) {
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
    if (it != impl_->textures.end()) return impl_->touch(it->second);
    std::string full = FileUtils::getInstance()->fullPathForFilename(filename);
    if (full.empty()) return nullptr;
    it = impl_->textures.find(full);
    return it == impl_->textures.end() ? nullptr : impl_->touch(it->second);
}

void TextureCache::removeTextureForKey(const std::string& filename) {
    if (impl_->erase(filename)) return;
    std::string full = FileUtils::getInstance()->fullPathForFilename(filename);
    if (!full.empty()) impl_->erase(full);
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (!texture) return;
    // Textures are cached under their full path; the walk is for one added under another key.
    if (auto it = impl_->textures.find(texture->getPath());
        it != impl_->textures.end() && it->second.texture.get() == texture) {
        impl_->erase(texture->getPath());
        return;
    }
    for (auto& [key, entry] : impl_->textures)
        if (entry.texture.get() == texture) {
            impl_->erase(std::string(key));
            return;
        }
}

size_t TextureCache::getTextureCount() const { return impl_->textures.size(); }

void TextureCache::removeAllTextures() {
    impl_->textures.clear();
    impl_->bytes = 0;
}

void TextureCache::waitForBackgroundLoads() {
    startReadAheads();
#if !DS_THREADS
    impl_->decodeQueued(Clock::time_point::max());
#endif
    std::unique_lock<std::mutex> lock(impl_->mutex);
    impl_->idle.wait(lock, [&] { return impl_->queue.empty() && !impl_->decoding; });
}

bool TextureCache::waitForBackgroundLoads(std::chrono::microseconds limit) {
    startReadAheads();
#if !DS_THREADS
    // Nobody else decodes: what did not fit waits for the next call.
    impl_->decodeQueued(Clock::now() + limit);
    return !hasBackgroundLoads();
#endif
    std::unique_lock<std::mutex> lock(impl_->mutex);
    return impl_->idle.wait_for(lock, limit, [&] { return impl_->queue.empty() && !impl_->decoding; });
}

void TextureCache::waitForRequestedLoads() {
#if !DS_THREADS
    impl_->decodeQueued(Clock::time_point::min());
#endif
    std::unique_lock<std::mutex> lock(impl_->mutex);
    impl_->idle.wait(lock, [&] {
        if (impl_->decoding && !impl_->decoding->readAhead()) return false;
        for (const auto& j : impl_->queue)
            if (!j->readAhead()) return false;
        return true;
    });
}

bool TextureCache::decodeReadAheads(std::chrono::steady_clock::time_point until) {
#if !DS_THREADS
    impl_->decodeQueued(until);
#else
    (void)until;
#endif
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->queue.empty();
}

bool TextureCache::hasBackgroundLoads() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return !impl_->queue.empty() || impl_->decoding;
}

void TextureCache::setBudget(size_t bytes) {
    impl_->budget = bytes;
    impl_->makeRoom(0);
}

TextureCacheStats TextureCache::getStats() const {
    size_t inUse = 0;
    for (const auto& [path, e] : impl_->textures)
        if (e.texture->getReferenceCount() > 1) inUse += pixelBytes(*e.texture);
    return {impl_->bytes, impl_->peakBytes, impl_->budget, impl_->textures.size(), inUse, impl_->decodedOnDemand};
}

}  // namespace eng
