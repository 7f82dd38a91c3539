#pragma once
#include <functional>
#include <string>

namespace eng {

class Node;

// Timers keyed by (owner, key). A repeating timer fires when its elapsed time
// reaches the interval (at most once per frame, then counts again from 0;
// interval 0 = every frame); a one-shot timer fires once after its delay.
// Timers of nodes outside the running scene are paused. A timer counts only
// the frame time that passes after it was scheduled: one added during a
// frame (by the frame's posted work, completions, actions, or update()
// itself) is first counted in the next frame; one added between frames is
// counted in the next frame too. So a 0.096 s timer scheduled by an action
// fires on the 6th frame after. Unscheduling from inside a
// callback (its own timer or any other) is safe. The owner may be null (a
// timer of nobody); a node's destructor unschedules its timers.
class Scheduler {
public:
    // dt: the time since the timer last fired (or was scheduled), in seconds.
    using Callback = std::function<void(float dt)>;
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Scheduling a key that is already scheduled for the owner replaces that
    // timer (new callback and interval, counted from now). `paused` applies
    // when the owner has no timers yet.
    void schedule(Callback cb, Node* owner, float intervalSeconds, bool once, const std::string& key, bool paused);
    void unschedule(Node* owner, const std::string& key);
    void unscheduleAll(Node* owner);
    bool isScheduled(const Node* owner, const std::string& key) const;
    void pauseTarget(Node* owner);
    void resumeTarget(Node* owner);
    bool isTargetPaused(const Node* owner) const;
    // The scene driver calls this when a frame starts, before anything of the
    // frame runs; update() ends the frame.
    void beginFrame() { inFrame_ = true; }
    void update(float dt);
    void removeAll();

private:
    struct Impl;
    Impl* impl_;
    bool inFrame_ = false;  // between beginFrame() and the end of update()
};

}  // namespace eng
