#pragma once
#include <functional>
#include <string>

namespace eng {

class Node;

// Timers keyed by (owner, key). A repeating timer fires when its elapsed time
// reaches the interval (at most once per frame, then counts again from 0;
// interval 0 = every frame); a one-shot timer fires once after its delay.
// Timers of nodes outside the running scene are paused. A timer added during
// update() is first counted in the next frame. Unscheduling from inside a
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
    void update(float dt);
    void removeAll();

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace eng
