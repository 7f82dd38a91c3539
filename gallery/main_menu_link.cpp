/*
 * Keeps one replaceable factory and hands it to the scene change.
 */
#include "gallery/main_menu_link.h"

#include "shell/scene_flow.h"

namespace {
MainMenuFactory& factory() {
    // Built on first use; empty until set.
    static MainMenuFactory f;
    return f;
}
}  // namespace

void setMainMenuFactory(MainMenuFactory f) { factory() = std::move(f); }

bool goToMainMenu() { return replaceSceneWith("the main menu", factory()); }
