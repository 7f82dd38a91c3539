#pragma once
// One background thread for file work that must not hold up a frame:
// encoding and writing a saved picture, replacing the settings file (whose
// flush to disk alone can take longer than a frame).
//
// Jobs run one at a time, in the order they were posted, so a file asked for
// earlier is on disk before one asked for later (a drawing's number is stored
// before the drawing is written). A job sees only what it captured (plain
// values: bytes, full paths), never engine objects. Its completion runs on the
// main thread, from the scene driver's tick, never inside post(). In a build
// without threads (the web) the jobs run on the main thread, in the same
// order, in the time the host gives them after a frame (runJobs) or when
// someone waits for them; never inside a tick.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace eng {

class BackgroundWriter {
public:
    // Runs on the writer thread; true when it did what it was for.
    using Work = std::function<bool()>;
    // Runs on the main thread with what the work returned.
    using Done = std::function<void(bool ok)>;

    static BackgroundWriter* getInstance();

    void post(Work work, Done done = {});
    // Work that can stop and go on: given a time to stop by, it returns
    // nothing while it is not done, else what Work returns. The thread runs
    // it to the end at once; without the thread it goes on in the time
    // frames leave idle (runJobs), so a long job does not hold one frame.
    using Steps = std::function<std::optional<bool>(std::chrono::steady_clock::time_point until)>;
    void postInSteps(Steps steps, Done done = {});
    // Posted and not yet delivered (running, waiting, or done with the completion to come).
    size_t getPendingCount() const;
    // Blocks until every job posted so far has run (the completions still
    // come from the next tick). For orderly shutdown, tests and a write that
    // must not be overtaken by an older one.
    void waitForIdle();
    // Without the thread (the web build): runs queued jobs on the calling
    // thread, starting each only before `until` (a job is not cut short, so
    // one longer than the time left runs past it). The host calls it after a
    // frame has been shown. With the thread it does nothing. True when no job
    // is left to run.
    bool runJobs(std::chrono::steady_clock::time_point until);
    // Runs the completions of finished jobs; the scene driver calls it on the
    // main thread at the start of every tick.
    void deliverCompletions();
    // Waits for the jobs in flight and drops their completions (they belong to
    // the world being torn down); the scene driver's reset calls it.
    void dropCompletions();

    // At the end of the program the jobs still queued are run, not dropped.
    ~BackgroundWriter();

private:
    BackgroundWriter();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
