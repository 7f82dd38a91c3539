#pragma once
// Studio scene files: JSON node trees (format in docs/scene-files.md). A bad
// file or node is logged (naming the file and the node) and never crashes;
// whatever could be built is kept.
#include <string>

#include "engine/scene/node.h"

namespace eng {

// The tree under the file's "root"; null when the file is missing, is not
// JSON or has no root object.
RefPtr<Node> loadSceneFile(const std::string& path);
// The same from text already in memory; sourceName names it in log lines.
RefPtr<Node> loadSceneFromString(const std::string& json, const std::string& sourceName);

// Depth-first search (the node itself first, then children in order) for a
// node with this name anywhere below root; null when there is none.
Node* findNodeByName(Node* root, const std::string& name);

}  // namespace eng
