#pragma once
// The host side of starting the game, shared by the desktop and headless hosts:
// the calls a phone's activity makes, in the same order.
#include <string>

#include "engine/scene/application.h"
#include "engine/scene/view.h"

namespace host {

struct LaunchSettings {
    std::string dataDir;             // the writable folder (created when missing)
    eng::RefPtr<eng::View> view;     // null: the game makes its own view
};

// Loads the game (native init hook), asks for the surface attributes, sets up
// the writable folder, gives the view to the scene driver and reports launch
// finished. Relative asset paths ("res") resolve against the current folder,
// which the program sets to the app's folder beforehand. Returns the application, or null (with a
// log line) when the game did not start.
eng::Application* launchGame(const LaunchSettings& settings);

// The same in two halves, for a host that makes its surface in between: the
// surface attributes are known after loadGame() and before the surface exists.
eng::Application* loadGame();
eng::Application* finishLaunch(eng::Application* app, const LaunchSettings& settings);

}  // namespace host
