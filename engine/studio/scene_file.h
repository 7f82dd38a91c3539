#pragma once
// Studio scene files: JSON node trees (format in docs/scene-files.md). A bad
// file or node is logged (naming the file and the node) and never crashes;
// whatever could be built is kept.
#include <string>
#include <vector>

#include "engine/scene/node.h"

namespace eng {

// The tree under the file's "root"; null when the file is missing, is not
// JSON or has no root object.
RefPtr<Node> loadSceneFile(const std::string& path);
// The same from text already in memory; sourceName names it in log lines.
RefPtr<Node> loadSceneFromString(const std::string& json, const std::string& sourceName);

// The picture files the file's nodes name (sprite pictures, button and slider
// states), in tree order, each once; sprite-sheet frames are not files and
// are left out. Silent: a missing or broken file gives an empty list (its
// loading logs). For reading the pictures ahead of the scene.
std::vector<std::string> sceneFilePictures(const std::string& path);

// Depth-first search (the node itself first, then children in order) for a
// node with this name anywhere below root; null when there is none.
Node* findNodeByName(Node* root, const std::string& name);

}  // namespace eng
