/*
 * Tells the hosts which class is behind a scene or node, which visible node carries a name and
 * where a node lies in the world. Class names come from run-time type information, so renaming a
 * C++ class changes the names reported here. The search returns a plain pointer that does not keep
 * the node alive.
 */
#include "host/common/scene_info.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace host {

namespace {

std::string demangle(const char* mangled) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it has to be released with free, not
    // delete.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                               std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(mangled);
}

// "ns::inner::Name<a::B>" -> "Name<a::B>": only qualifiers outside template
// arguments are dropped.
std::string withoutNamespace(const std::string& name) {
    // For "ns::inner::Name<a::B>" cut becomes 4, then 11; the last "::" is met at depth 1 and
    // passed over.
    size_t cut = 0;
    int depth = 0;
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        char c = name[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (depth == 0 && c == ':' && name[i + 1] == ':') cut = i + 2;
    }
    return name.substr(cut);
}

}  // namespace

std::string shortTypeName(const eng::Node& node) {
    return withoutNamespace(demangle(typeid(node).name()));
}

std::string sceneClassName(const eng::Scene* scene) {
    if (!scene) return {};
    // The types must match exactly: a class derived from eng::Scene reports its own name even when
    // it has children.
    if (typeid(*scene) == typeid(eng::Scene) && !scene->getChildren().empty()) {
        return shortTypeName(*scene->getChildren().front());
    }
    return shortTypeName(*scene);
}

eng::Node* findVisibleNodeByName(eng::Node* root, const std::string& name) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->getName() == name) return root;
    for (const eng::RefPtr<eng::Node>& child : root->getChildren()) {
        if (eng::Node* found = findVisibleNodeByName(child.get(), name)) return found;
    }
    return nullptr;
}

eng::Rect worldBoundingBox(const eng::Node& node) {
    const eng::Size& s = node.getContentSize();
    return node.getNodeToWorldTransform().applyRect(eng::Rect(0, 0, s.width, s.height));
}

}  // namespace host
