#include "engine/actions/scheduler.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/log.h"
#include "engine/scene/node.h"

namespace eng {

namespace {

struct Timer {
    std::string key;
    Scheduler::Callback cb;
    double interval = 0;
    double elapsed = 0;  // double: a 6 s timer at 1/60 s fires on frame 360, not 361
    bool once = false;
    bool cancelled = false;
    bool fresh = false;  // scheduled during this frame: none of its time counts
};

struct Owner {
    Node* node = nullptr;
    // Timers are only cancelled, never moved, while update() walks them.
    std::vector<std::shared_ptr<Timer>> timers;
    bool paused = false;
    bool dead = false;  // dropped while update() walked the owners
};

bool alive(const Node* n) { return n && n->getReferenceCount() > 0; }

}  // namespace

struct Scheduler::Impl {
    std::vector<std::unique_ptr<Owner>> order;
    std::unordered_map<const Node*, Owner*> byOwner;
    bool walking = false;

    Owner* find(const Node* n) const {
        auto it = byOwner.find(n);
        return it == byOwner.end() ? nullptr : it->second;
    }

    std::shared_ptr<Timer> findTimer(Owner* o, const std::string& key) const {
        for (auto& t : o->timers)
            if (!t->cancelled && t->key == key) return t;
        return nullptr;
    }

    // Removes cancelled timers and empty owners. Inside a walk only marks them,
    // except that a dying owner leaves the map at once (its address may come
    // back as a new node). Released callbacks go to `graveyard`.
    void settle(Owner* o, std::vector<std::shared_ptr<Timer>>& graveyard) {
        bool empty = std::all_of(o->timers.begin(), o->timers.end(), [](auto& t) { return t->cancelled; });
        if (walking) {
            if (empty && o->node && !alive(o->node)) {
                byOwner.erase(o->node);
                o->dead = true;
            }
            return;
        }
        for (auto& t : o->timers)
            if (t->cancelled) graveyard.push_back(std::move(t));
        o->timers.erase(std::remove(o->timers.begin(), o->timers.end(), nullptr), o->timers.end());
        if (o->timers.empty()) {
            byOwner.erase(o->node);
            auto it = std::find_if(order.begin(), order.end(), [&](auto& p) { return p.get() == o; });
            if (it != order.end()) order.erase(it);
        }
    }

    void compact(std::vector<std::shared_ptr<Timer>>& graveyard) {
        for (auto& o : order) {
            for (auto& t : o->timers)
                if (t->cancelled) graveyard.push_back(std::move(t));
            o->timers.erase(std::remove(o->timers.begin(), o->timers.end(), nullptr), o->timers.end());
            if (!o->dead && o->timers.empty()) {
                byOwner.erase(o->node);
                o->dead = true;
            }
        }
        order.erase(std::remove_if(order.begin(), order.end(), [](auto& o) { return o->dead; }), order.end());
    }
};

Scheduler::Scheduler() : impl_(new Impl) {}

Scheduler::~Scheduler() {
    removeAll();
    delete impl_;
}

void Scheduler::schedule(Callback cb, Node* owner, float intervalSeconds, bool once, const std::string& key,
                         bool paused) {
    if (!cb) {
        logError("Scheduler", "schedule \"%s\": no callback", key.c_str());
        return;
    }
    if (!(intervalSeconds >= 0) || !std::isfinite(intervalSeconds)) {
        logError("Scheduler", "schedule \"%s\": interval %g is not a time; using 0", key.c_str(), double(intervalSeconds));
        intervalSeconds = 0;
    }
    std::vector<std::shared_ptr<Timer>> graveyard;
    Owner* o = impl_->find(owner);
    if (!o) {
        auto owned = std::make_unique<Owner>();
        o = owned.get();
        o->node = owner;
        o->paused = paused;
        impl_->order.push_back(std::move(owned));
        impl_->byOwner[owner] = o;
    }
    // Replaced by a new timer rather than edited, so that one replaced from
    // inside update() is not counted again in the same frame.
    if (auto old = impl_->findTimer(o, key)) old->cancelled = true;
    auto t = std::make_shared<Timer>();
    t->key = key;
    t->cb = std::move(cb);
    t->interval = intervalSeconds;
    t->once = once;
    t->fresh = inFrame_;
    o->timers.push_back(std::move(t));
    impl_->settle(o, graveyard);
}

void Scheduler::unschedule(Node* owner, const std::string& key) {
    Owner* o = impl_->find(owner);
    if (!o) return;
    auto t = impl_->findTimer(o, key);
    if (!t) return;
    t->cancelled = true;
    std::vector<std::shared_ptr<Timer>> graveyard;
    impl_->settle(o, graveyard);
}

void Scheduler::unscheduleAll(Node* owner) {
    Owner* o = impl_->find(owner);
    if (!o) return;
    for (auto& t : o->timers) t->cancelled = true;
    std::vector<std::shared_ptr<Timer>> graveyard;
    impl_->settle(o, graveyard);
}

bool Scheduler::isScheduled(const Node* owner, const std::string& key) const {
    Owner* o = impl_->find(owner);
    return o && impl_->findTimer(o, key) != nullptr;
}

void Scheduler::pauseTarget(Node* owner) {
    if (Owner* o = impl_->find(owner)) o->paused = true;
}

void Scheduler::resumeTarget(Node* owner) {
    if (Owner* o = impl_->find(owner)) o->paused = false;
}

bool Scheduler::isTargetPaused(const Node* owner) const {
    Owner* o = impl_->find(owner);
    return o && o->paused;
}

void Scheduler::update(float dt) {
    if (impl_->walking) {
        logError("Scheduler", "update called from inside a timer; ignored");
        return;
    }
    impl_->walking = true;
    // Owners and timers added by callbacks lie beyond these counts: they start
    // counting in the next frame.
    const size_t owners = impl_->order.size();
    for (size_t i = 0; i < owners; ++i) {
        Owner* o = impl_->order[i].get();
        if (o->dead || o->paused) continue;
        RefPtr<Node> keep;
        if (alive(o->node)) keep = RefPtr<Node>(o->node);
        const size_t timers = o->timers.size();
        for (size_t j = 0; j < timers && !o->dead && !o->paused; ++j) {
            std::shared_ptr<Timer> t = o->timers[j];
            if (t->cancelled) continue;
            if (t->fresh) {
                t->fresh = false;
                continue;
            }
            t->elapsed += double(dt);
            if (t->elapsed < t->interval) continue;
            float since = float(t->elapsed);
            t->elapsed = 0;
            if (t->once) t->cancelled = true;
            // A copy: the callback may unschedule or replace its own timer.
            Callback cb = t->cb;
            cb(since);
        }
    }
    impl_->walking = false;
    inFrame_ = false;
    // Timers added by the callbacks above lie beyond the counts: they were
    // not counted, and from the next frame on they are.
    for (auto& o : impl_->order)
        for (auto& t : o->timers) t->fresh = false;
    std::vector<std::shared_ptr<Timer>> graveyard;
    impl_->compact(graveyard);
}

void Scheduler::removeAll() {
    std::vector<std::shared_ptr<Timer>> graveyard;
    for (auto& o : impl_->order) {
        for (auto& t : o->timers) {
            t->cancelled = true;
            graveyard.push_back(t);
        }
        o->dead = true;
    }
    impl_->byOwner.clear();
    if (!impl_->walking) impl_->order.clear();
}

}  // namespace eng
