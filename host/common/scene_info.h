#pragma once
// What the hosts need to know about the running node tree.
#include <string>

#include "engine/base/math.h"
#include "engine/scene/scene.h"

namespace host {

// The class name of a scene without namespace ("LoadingLayer"); for a plain
// eng::Scene that only wraps a layer, the class of its first child
// ("HelloWorld"). Empty for null.
std::string sceneClassName(const eng::Scene* scene);

// The C++ type name of the object, demangled, without namespace.
std::string shortTypeName(const eng::Node& node);

// Depth first in child order, the root included; hidden nodes and everything
// under them are skipped, since they cannot be touched. Null when none matches.
eng::Node* findVisibleNodeByName(eng::Node* root, const std::string& name);

// The node's content rectangle in design (world) space.
eng::Rect worldBoundingBox(const eng::Node& node);

}  // namespace host
