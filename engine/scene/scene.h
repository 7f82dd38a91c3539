#pragma once
#include <new>
#include <type_traits>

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

// The two-phase factory of the scene classes: allocate (without throwing),
// construct with field defaults, build with init(); null when either fails.
template <class T, class... Args>
    requires std::is_constructible_v<T, Args...>
RefPtr<T> createNode(Args&&... args) {
    RefPtr<T> node(new (std::nothrow) T(std::forward<Args>(args)...));
    if (!node || !node->init()) return nullptr;
    return node;
}

// The same, with setup(node) run between construction and init(): the fields
// init() reads (a lesson path, a category) are set there.
//   auto layer = eng::createNode<DrawingLayer>([&](DrawingLayer& l) { l.lessonPath = path; });
template <class T, class Setup>
    requires(std::is_invocable_v<Setup&, T&> && !std::is_constructible_v<T, Setup>)
RefPtr<T> createNode(Setup&& setup) {
    RefPtr<T> node(new (std::nothrow) T());
    if (!node) return nullptr;
    setup(*node);
    if (!node->init()) return nullptr;
    return node;
}

}  // namespace eng
