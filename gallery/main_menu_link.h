#pragma once
// Where saving a drawing and the gallery's "return" lead: the main menu.
// The menu class is not part of the game yet, so whoever starts the game (or
// a test) names its factory here; without one the running scene stays.
#include <functional>

#include "engine/scene/scene.h"

using MainMenuFactory = std::function<eng::RefPtr<eng::Scene>()>;

void setMainMenuFactory(MainMenuFactory factory);

// Replaces the running scene with the main menu, through the one scene-change
// path (a change already pending in this frame wins). False when nothing was asked for.
bool goToMainMenu();
