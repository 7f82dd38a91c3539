#pragma once
#include <new>

#include "engine/scene/node.h"

namespace eng {

// The root of a running node tree. Its content size is the visible size.
class Scene : public Node {
public:
    static RefPtr<Scene> create();
    bool init() override;
};

// A full-screen container node (content size = the visible size).
class Layer : public Node {
public:
    static RefPtr<Layer> create();
    bool init() override;
};

// The two-phase factory of the scene classes: allocate, construct with field
// defaults, build with init(); null when building fails.
template <class T, class... Args>
RefPtr<T> createNode(Args&&... args) {
    RefPtr<T> node(new (std::nothrow) T(std::forward<Args>(args)...));
    if (!node || !node->init()) return nullptr;
    return node;
}

}  // namespace eng
