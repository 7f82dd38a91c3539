#include "engine/actions/action_manager.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "engine/base/log.h"
#include "engine/scene/node.h"

namespace eng {

namespace {

struct Entry {
    Node* target = nullptr;
    // Slots are only cleared, never moved, while the manager walks them, so
    // an index stays valid across anything a callback does.
    std::vector<RefPtr<Action>> actions;
    bool paused = false;
    // The node died while the lists were being walked: skipped, then dropped.
    bool dead = false;
};

// A node whose count is 0 is inside its destructor (or was never owned):
// retaining it would free it a second time.
bool alive(const Node* n) { return n && n->getReferenceCount() > 0; }

}  // namespace

struct ActionManager::Impl {
    std::vector<std::unique_ptr<Entry>> order;  // visiting order: first action added first
    std::unordered_map<const Node*, Entry*> byTarget;
    bool walking = false;
    Action* stepping = nullptr;       // the action inside step() right now
    bool steppingRemoved = false;     // it was removed by its own step

    Entry* find(const Node* target) const {
        auto it = byTarget.find(target);
        return it == byTarget.end() ? nullptr : it->second;
    }

    // Takes the action out of its slot. Its stop() is deferred when it is the
    // one being stepped (it finishes its update first); the released object
    // goes to `graveyard`, freed when the caller is done with the lists.
    void detach(RefPtr<Action>& slot, Entry* e, std::vector<RefPtr<Action>>& graveyard) {
        RefPtr<Action> a = std::move(slot);
        slot = nullptr;
        if (!a) return;
        if (a.get() == stepping) {
            steppingRemoved = true;
        } else if (alive(e->target)) {
            a->stop();
        } else {
            a->setTarget(nullptr);
        }
        graveyard.push_back(std::move(a));
    }

    static bool empty(const Entry* e) {
        return std::none_of(e->actions.begin(), e->actions.end(), [](const RefPtr<Action>& a) { return bool(a); });
    }

    // After a removal: outside a walk an empty entry goes at once; inside one
    // it stays (its list may be appended to by the code that emptied it)
    // unless its node is dying, whose address may be reused by a new node.
    void settle(Entry* e) {
        if (!empty(e)) return;
        if (!walking) {
            byTarget.erase(e->target);
            auto it = std::find_if(order.begin(), order.end(), [&](const std::unique_ptr<Entry>& p) { return p.get() == e; });
            if (it != order.end()) order.erase(it);
        } else if (!alive(e->target)) {
            byTarget.erase(e->target);
            e->dead = true;
        }
    }

    void compact() {
        for (auto& e : order) {
            auto& v = e->actions;
            v.erase(std::remove_if(v.begin(), v.end(), [](const RefPtr<Action>& a) { return !a; }), v.end());
            if (!e->dead && v.empty()) {
                byTarget.erase(e->target);
                e->dead = true;
            }
        }
        order.erase(std::remove_if(order.begin(), order.end(), [](const std::unique_ptr<Entry>& e) { return e->dead; }),
                    order.end());
    }
};

ActionManager::ActionManager() : impl_(new Impl) {}

ActionManager::~ActionManager() {
    removeAll();
    delete impl_;
}

void ActionManager::addAction(const RefPtr<Action>& action, Node* target, bool paused) {
    if (!action || !target) {
        logError("ActionManager", "addAction: %s", action ? "no target node" : "no action");
        return;
    }
    if (Entry* running = impl_->find(action->getOriginalTarget())) {
        for (auto& a : running->actions) {
            if (a.get() == action.get()) {
                logError("ActionManager", "addAction: %s is already running", action->description().c_str());
                return;
            }
        }
    }
    Entry* e = impl_->find(target);
    if (!e) {
        auto owned = std::make_unique<Entry>();
        e = owned.get();
        e->target = target;
        e->paused = paused;
        impl_->order.push_back(std::move(owned));
        impl_->byTarget[target] = e;
    }
    e->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* e = impl_->find(target);
    if (!e) return;
    std::vector<RefPtr<Action>> graveyard;
    for (auto& slot : e->actions) impl_->detach(slot, e, graveyard);
    if (!impl_->walking) e->actions.clear();
    impl_->settle(e);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    std::vector<RefPtr<Action>> graveyard;
    auto removeFrom = [&](Entry* e) {
        for (auto& slot : e->actions) {
            if (slot.get() != action) continue;
            impl_->detach(slot, e, graveyard);
            if (!impl_->walking) e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
            impl_->settle(e);
            return true;
        }
        return false;
    };
    if (Entry* e = impl_->find(action->getOriginalTarget()); e && removeFrom(e)) return;
    for (auto& e : impl_->order) {
        if (!e->dead && removeFrom(e.get())) return;
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Entry* e = impl_->find(target);
    if (!e) return;
    for (auto& slot : e->actions) {
        if (slot && slot->getTag() == tag) {
            removeAction(slot.get());
            return;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (Entry* e = impl_->find(target)) {
        for (auto& a : e->actions)
            if (a && a->getTag() == tag) return a.get();
    }
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Entry* e = impl_->find(target);
    if (!e) return 0;
    return size_t(std::count_if(e->actions.begin(), e->actions.end(), [](const RefPtr<Action>& a) { return bool(a); }));
}

void ActionManager::pauseTarget(Node* target) {
    if (Entry* e = impl_->find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* e = impl_->find(target)) e->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    Entry* e = impl_->find(target);
    return e && e->paused;
}

void ActionManager::update(float dt) {
    if (impl_->walking) {
        logError("ActionManager", "update called from inside an action step; ignored");
        return;
    }
    impl_->walking = true;
    // By index: entries appended during the walk are visited in this frame.
    for (size_t i = 0; i < impl_->order.size(); ++i) {
        Entry* e = impl_->order[i].get();
        if (e->dead || e->paused) continue;
        RefPtr<Node> keep;
        if (alive(e->target)) keep = RefPtr<Node>(e->target);
        for (size_t j = 0; j < e->actions.size() && !e->dead && !e->paused; ++j) {
            RefPtr<Action> a = e->actions[j];
            if (!a) continue;
            impl_->stepping = a.get();
            impl_->steppingRemoved = false;
            a->step(dt);
            impl_->stepping = nullptr;
            if (impl_->steppingRemoved) {
                a->stop();
                continue;
            }
            if (a->isDone()) {
                e->actions[j] = nullptr;
                a->stop();
            }
        }
    }
    impl_->walking = false;
    impl_->compact();
}

void ActionManager::removeAll() {
    std::vector<RefPtr<Action>> graveyard;
    for (auto& e : impl_->order) {
        if (e->dead) continue;
        for (auto& slot : e->actions) impl_->detach(slot, e.get(), graveyard);
        e->dead = true;
    }
    impl_->byTarget.clear();
    if (!impl_->walking) impl_->order.clear();
    // graveyard released here: destructors that call back find nothing left.
}

}  // namespace eng
