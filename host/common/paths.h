#pragma once
// Where the hosts keep their data and find the assets.
#include <functional>
#include <string>

namespace host {

using EnvLookup = std::function<const char*(const char*)>;

// $XDG_DATA_HOME/drawing-school, else ~/.local/share/drawing-school (HOME from
// the environment, else the password database). A relative XDG_DATA_HOME is
// ignored, as the XDG rules say. Empty when no home folder can be found.
std::string defaultDataDir(const EnvLookup& env);

// The folder holding the asset root "res": the executable's folder or one of
// its three parents (a build folder sits inside the source tree), else the
// current folder. Ends with '/'; empty when none holds "res".
std::string findAssetBase(const std::string& executablePath);

// The running executable (from /proc/self/exe), or argv0 when that fails.
std::string executablePath(const char* argv0);

// Absolute form of a path given on the command line (relative to the current folder).
std::string absolutePath(const std::string& path);

// Makes the folder (and the ones above it) when missing and checks, by writing
// a file there and removing it, that what the game saves there will be kept.
// Empty when it can be used; else why not, as the system says it.
std::string prepareWritableFolder(const std::string& path);

// Whether a window can open: a display named by DISPLAY or WAYLAND_DISPLAY,
// or a video driver chosen through SDL_VIDEODRIVER.
bool displayAvailable(const EnvLookup& env);

}  // namespace host
