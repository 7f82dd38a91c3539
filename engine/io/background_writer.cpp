#include "engine/io/background_writer.h"

#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace eng {

#if DS_THREADS
namespace {
// Below the frames' thread: on a single core the writing yields to drawing.
constexpr int kWriterNiceness = 10;
}  // namespace
#endif

struct BackgroundWriter::Impl {
    struct Job {
        Steps steps;
        Done done;
        bool ok = false;
    };
    static constexpr auto kNoEnd = std::chrono::steady_clock::time_point::max();

    // Runs a job until it is done; the thread has no frame to make room for.
    static bool runWhole(Job& job) {
        if (!job.steps) return false;
        for (;;)
            if (std::optional<bool> ok = job.steps(kNoEnd)) return *ok;
    }

#if DS_THREADS
    void run() {
        // On Linux the niceness of PRIO_PROCESS 0 is the calling thread's own.
        ::setpriority(PRIO_PROCESS, 0, kWriterNiceness);
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || !queue.empty(); });
            if (queue.empty()) return;  // stopping, and nothing left to write
            Job job = std::move(queue.front());
            queue.pop_front();
            running = true;
            lock.unlock();
            job.ok = runWhole(job);
            job.steps = nullptr;  // what it captured (a picture's pixels) goes now
            lock.lock();
            running = false;
            finished.push_back(std::move(job));
            idle.notify_all();
        }
    }
#endif

#if !DS_THREADS
    // Without threads (the web build) the queued jobs run on the main thread,
    // in the same order, when the host gives them the time a frame leaves
    // idle (runJobs) or when someone waits for them; never inside a tick.
    // Their completions come from the tick as with the thread.
    // A job done in steps stays at the front of the queue between them.
    void runQueued(std::chrono::steady_clock::time_point until = kNoEnd) {
        std::unique_lock<std::mutex> lock(mutex);
        while (!queue.empty() && std::chrono::steady_clock::now() < until) {
            Steps steps = std::move(queue.front().steps);
            lock.unlock();
            std::optional<bool> ok = steps ? steps(until) : std::optional<bool>(false);
            lock.lock();
            if (!ok) {
                queue.front().steps = std::move(steps);
                return;
            }
            Job job = std::move(queue.front());
            queue.pop_front();
            job.ok = *ok;
            finished.push_back(std::move(job));
        }
    }
#endif

    mutable std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<Job> queue;
    std::vector<Job> finished;
    bool running = false;
    bool stopping = false;
    std::thread worker;
};

BackgroundWriter::BackgroundWriter() : impl_(std::make_unique<Impl>()) {}

BackgroundWriter::~BackgroundWriter() {
#if !DS_THREADS
    impl_->runQueued();
#endif
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    if (impl_->worker.joinable()) impl_->worker.join();
}

BackgroundWriter* BackgroundWriter::getInstance() {
    static BackgroundWriter writer;
    return &writer;
}

void BackgroundWriter::post(Work work, Done done) {
    Steps steps;
    if (work) steps = [work = std::move(work)](std::chrono::steady_clock::time_point) { return std::optional<bool>(work()); };
    postInSteps(std::move(steps), std::move(done));
}

void BackgroundWriter::postInSteps(Steps steps, Done done) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->queue.push_back(Impl::Job{std::move(steps), std::move(done)});
#if DS_THREADS
    if (!impl_->worker.joinable()) impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
    impl_->wake.notify_one();
#endif
}

size_t BackgroundWriter::getPendingCount() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->queue.size() + (impl_->running ? 1 : 0) + impl_->finished.size();
}

void BackgroundWriter::waitForIdle() {
#if !DS_THREADS
    impl_->runQueued();
#endif
    std::unique_lock<std::mutex> lock(impl_->mutex);
    impl_->idle.wait(lock, [&] { return impl_->queue.empty() && !impl_->running; });
}

bool BackgroundWriter::runJobs(std::chrono::steady_clock::time_point until) {
#if !DS_THREADS
    impl_->runQueued(until);
#else
    (void)until;
#endif
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->queue.empty();
}

void BackgroundWriter::deliverCompletions() {
    std::vector<Impl::Job> done;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        done.swap(impl_->finished);
    }
    for (auto& job : done)
        if (job.done) job.done(job.ok);
}

void BackgroundWriter::dropCompletions() {
    waitForIdle();
    std::vector<Impl::Job> dropped;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        dropped.swap(impl_->finished);
    }
}

}  // namespace eng
