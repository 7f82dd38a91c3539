#include <algorithm>
#include <map>
#include <unordered_map>

#include "engine/base/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/touch_listener.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"

namespace eng {

RefPtr<EventListenerTouchOneByOne> EventListenerTouchOneByOne::create() {
    return RefPtr<EventListenerTouchOneByOne>(new (std::nothrow) EventListenerTouchOneByOne());
}

namespace {

using ListenerPtr = RefPtr<EventListenerTouchOneByOne>;

// Drawing order of the visible part of a tree: children of negative local
// z-order, the node, the other children; then stably by global z-order, as
// the draw queue paints them. Invisible subtrees are left out (their
// listeners are not asked).
void collectDrawOrder(Node* node, std::vector<Node*>& out) {
    if (!node->isVisible()) return;
    const auto& kids = node->getChildren();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) collectDrawOrder(kids[i].get(), out);
    out.push_back(node);
    for (; i < kids.size(); ++i) collectDrawOrder(kids[i].get(), out);
}

bool askable(const EventListenerTouchOneByOne* l) { return l->registered_ && l->isEnabled(); }

}  // namespace

struct EventDispatcher::Impl {
    // Registration order; scene-graph listeners have node_ set.
    std::vector<ListenerPtr> listeners;
    struct ActiveTouch {
        RefPtr<Touch> touch;
        std::vector<ListenerPtr> claimedBy;  // in the order they claimed it
    };
    std::map<int, ActiveTouch> active;

    void drop(EventListenerTouchOneByOne* l) {
        l->registered_ = false;
        l->node_ = nullptr;
        listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                       [l](const ListenerPtr& p) { return p.get() == l; }),
                        listeners.end());
    }

    // Who is asked about a new touch, in order: fixed priority < 0, then
    // scene-graph listeners front-most first, then fixed priority >= 0.
    std::vector<ListenerPtr> beganOrder() const {
        std::vector<ListenerPtr> before, graph, after;
        std::unordered_map<const Node*, size_t> rank;
        if (Scene* scene = Director::getInstance()->getRunningScene()) {
            std::vector<Node*> order;
            collectDrawOrder(scene, order);
            std::stable_sort(order.begin(), order.end(),
                             [](Node* a, Node* b) { return a->getGlobalZOrder() < b->getGlobalZOrder(); });
            for (size_t i = 0; i < order.size(); ++i) rank[order[i]] = i;
        }
        for (const auto& l : listeners) {
            if (!askable(l.get())) continue;
            if (l->node_) {
                // Only nodes found in the running scene's visible tree are asked;
                // the pointer is only compared, never followed, until then.
                if (rank.count(l->node_)) graph.push_back(l);
            } else if (l->fixedPriority_ < 0) {
                before.push_back(l);
            } else {
                after.push_back(l);
            }
        }
        auto byPriority = [](const ListenerPtr& a, const ListenerPtr& b) {
            return a->fixedPriority_ < b->fixedPriority_;
        };
        std::stable_sort(before.begin(), before.end(), byPriority);
        std::stable_sort(after.begin(), after.end(), byPriority);
        // Front-most (drawn last) first; listeners of one node in registration order.
        std::stable_sort(graph.begin(), graph.end(), [&](const ListenerPtr& a, const ListenerPtr& b) {
            return rank.at(a->node_) > rank.at(b->node_);
        });
        std::vector<ListenerPtr> all;
        all.reserve(before.size() + graph.size() + after.size());
        all.insert(all.end(), before.begin(), before.end());
        all.insert(all.end(), graph.begin(), graph.end());
        all.insert(all.end(), after.begin(), after.end());
        return all;
    }
};

EventDispatcher::EventDispatcher() : impl_(std::make_unique<Impl>()) {}

EventDispatcher::~EventDispatcher() {
    // Listeners may outlive the dispatcher (a widget keeps its own): mark them
    // unregistered so they can be registered again with the next one.
    for (auto& l : impl_->listeners) {
        l->registered_ = false;
        l->node_ = nullptr;
    }
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(const RefPtr<EventListenerTouchOneByOne>& l,
                                                             Node* node) {
    if (!l || !node) {
        logError("EventDispatcher", "scene-graph listener needs a listener and a node");
        return;
    }
    if (l->registered_) {
        logError("EventDispatcher", "listener is already registered (node \"%s\")", node->getName().c_str());
        return;
    }
    l->node_ = node;
    l->fixedPriority_ = 0;
    l->registered_ = true;
    impl_->listeners.push_back(l);
}

void EventDispatcher::addEventListenerWithFixedPriority(const RefPtr<EventListenerTouchOneByOne>& l, int priority) {
    if (!l) {
        logError("EventDispatcher", "fixed-priority listener: no listener given");
        return;
    }
    if (l->registered_) {
        logError("EventDispatcher", "listener is already registered (fixed priority %d)", priority);
        return;
    }
    l->node_ = nullptr;
    l->fixedPriority_ = priority;
    l->registered_ = true;
    impl_->listeners.push_back(l);
}

void EventDispatcher::removeEventListener(EventListenerTouchOneByOne* l) {
    if (!l) return;
    bool known = std::any_of(impl_->listeners.begin(), impl_->listeners.end(),
                             [l](const ListenerPtr& p) { return p.get() == l; });
    if (known) impl_->drop(l);
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    std::vector<ListenerPtr> copy = impl_->listeners;
    for (auto& l : copy)
        if (l->node_ == node) impl_->drop(l.get());
    if (recursive)
        for (const auto& c : node->getChildren()) removeEventListenersForTarget(c.get(), true);
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<ListenerPtr> copy = impl_->listeners;
    for (auto& l : copy) impl_->drop(l.get());
    impl_->active.clear();
}

void EventDispatcher::dispatchTouch(TouchPhase phase, Vec2 location, int touchId) {
    if (phase == TouchPhase::Began) {
        // A touch that begins again without having ended (a lost event on the
        // host side) is cancelled first, so its listeners are not left waiting.
        if (impl_->active.count(touchId)) {
            Vec2 last = impl_->active[touchId].touch->getLocation();
            dispatchTouch(TouchPhase::Cancelled, last, touchId);
        }
        RefPtr<Touch> touch = makeRef<Touch>();
        touch->id_ = touchId;
        touch->location_ = touch->previous_ = touch->start_ = location;
        std::vector<ListenerPtr> claimed;
        for (const auto& l : impl_->beganOrder()) {
            // A listener removed by an earlier one in this dispatch is skipped.
            if (!askable(l.get()) || !l->onTouchBegan) continue;
            auto began = l->onTouchBegan;  // the callback may replace itself
            if (!began(touch.get())) continue;
            claimed.push_back(l);
            if (l->isSwallowTouches()) break;
        }
        if (!claimed.empty()) impl_->active[touchId] = Impl::ActiveTouch{touch, std::move(claimed)};
        return;
    }

    auto it = impl_->active.find(touchId);
    if (it == impl_->active.end()) return;  // nobody claimed it
    // Copied out: a callback may dispatch, remove listeners or clear everything.
    Impl::ActiveTouch at = it->second;
    if (phase != TouchPhase::Moved) impl_->active.erase(it);
    at.touch->previous_ = at.touch->location_;
    at.touch->location_ = location;
    for (const auto& l : at.claimedBy) {
        if (!askable(l.get())) continue;
        std::function<void(Touch*)> cb;
        switch (phase) {
            case TouchPhase::Moved: cb = l->onTouchMoved; break;
            case TouchPhase::Ended: cb = l->onTouchEnded; break;
            case TouchPhase::Cancelled: cb = l->onTouchCancelled; break;
            case TouchPhase::Began: break;
        }
        if (cb) cb(at.touch.get());
    }
}

}  // namespace eng
