#pragma once
// Named ways straight into the game's scenes, for scripted runs (the
// headless runner's open-* commands). The host lists them and calls them;
// it knows no scene of the game itself. A scene that joins the list needs a
// row in scene_openers.cpp, nothing in the host.
#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/scene/scene.h"

struct SceneOpener {
    std::string command;  // the script's word: "open-lesson"
    std::string usage;    // "open-lesson C iearnDrawing/C/L"
    // Why these arguments name no scene ("" when they do); asked while the
    // script is read, before anything runs. args are the words after the command.
    std::string (*check)(const std::vector<std::string>& args);
    // The scene they name (arguments already checked); null when it cannot be built.
    eng::RefPtr<eng::Scene> (*open)(const std::vector<std::string>& args);
};

// Every opener the game offers.
const std::vector<SceneOpener>& sceneOpeners();
