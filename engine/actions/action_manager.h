#pragma once
#include <vector>

#include "engine/actions/action.h"

namespace eng {

// Steps every running action once per frame. A node's actions are paused while
// it is not part of the running scene. An action is never freed while it is
// being stepped; actions added during a step are stepped from the same frame on
// when they belong to a node not yet visited in it.
class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    void addAction(const RefPtr<Action>& action, Node* target, bool paused);
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    void update(float dt);
    void removeAll();

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace eng
