#pragma once
#include <functional>
#include <string>

namespace eng {

class Node;

// Timers keyed by (owner, key). A repeating timer fires when its elapsed time
// reaches the interval (at most once per frame, then counts again from 0); a
// one-shot timer fires once after its delay. Timers of nodes outside the
// running scene are paused.
class Scheduler {
public:
    using Callback = std::function<void(float dt)>;
    Scheduler();
    ~Scheduler();
    void schedule(Callback cb, Node* owner, float intervalSeconds, bool once, const std::string& key, bool paused);
    void unschedule(Node* owner, const std::string& key);
    void unscheduleAll(Node* owner);
    bool isScheduled(const Node* owner, const std::string& key) const;
    void pauseTarget(Node* owner);
    void resumeTarget(Node* owner);
    void update(float dt);
    void removeAll();

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace eng
