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
// without threads (the web) the jobs run on the main thread at the next tick,
// in the same order.
#include <cstddef>
#include <functional>
#include <memory>

namespace eng {

class BackgroundWriter {
public:
    // Runs on the writer thread; true when it did what it was for.
    using Work = std::function<bool()>;
    // Runs on the main thread with what the work returned.
    using Done = std::function<void(bool ok)>;

    static BackgroundWriter* getInstance();

    void post(Work work, Done done = {});
    // Posted and not yet delivered (running, waiting, or done with the completion to come).
    size_t getPendingCount() const;
    // Blocks until every job posted so far has run (the completions still
    // come from the next tick). For orderly shutdown, tests and a write that
    // must not be overtaken by an older one.
    void waitForIdle();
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
