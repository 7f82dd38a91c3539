#include "engine/io/background_writer.h"

#include <sys/resource.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace eng {

namespace {
// Below the frames' thread: on a single core the writing yields to drawing.
constexpr int kWriterNiceness = 10;
}  // namespace

struct BackgroundWriter::Impl {
    struct Job {
        Work work;
        Done done;
        bool ok = false;
    };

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
            job.ok = job.work ? job.work() : false;
            job.work = nullptr;  // what it captured (a picture's pixels) goes now
            lock.lock();
            running = false;
            finished.push_back(std::move(job));
            idle.notify_all();
        }
    }
#endif

#if !DS_THREADS
    // Without threads (the web build) the queued jobs run on the main thread,
    // at the next tick or wait, in the same order; their completions come as
    // with the thread.
    void runQueued() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!queue.empty()) {
            Job job = std::move(queue.front());
            queue.pop_front();
            running = true;
            lock.unlock();
            job.ok = job.work ? job.work() : false;
            job.work = nullptr;
            lock.lock();
            running = false;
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
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->queue.push_back(Impl::Job{std::move(work), std::move(done)});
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

void BackgroundWriter::deliverCompletions() {
#if !DS_THREADS
    impl_->runQueued();
#endif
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
