#pragma once
#include <vector>

#include "engine/actions/action.h"

namespace eng {

// Steps every running action once per frame. A node's actions are paused while
// it is not part of the running scene. An action is never freed while it is
// being stepped; actions added during a step are stepped from the same frame on
// when they belong to a node not yet visited in it (or to the node being
// stepped: its list is walked by index, so appended actions are reached too).
//
// Targets are held by plain pointer (a node's destructor removes its actions);
// the node being stepped is retained for the length of its step, so a callback
// may stop its node's actions, remove the node or replace the scene.
class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts the action on the target (startWithTarget) and keeps it until it
    // is done or removed. `paused` applies when the target has no actions yet.
    void addAction(const RefPtr<Action>& action, Node* target, bool paused);
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    // The first action of the target with this tag.
    void removeActionByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;
    void update(float dt);
    void removeAll();

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace eng
