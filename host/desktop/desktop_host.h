#pragma once
// The desktop host: an SDL2 window showing the engine's frame stretched over
// the whole window (exact fit), mouse and fingers as one touch, minimise and
// restore as background and foreground, about 60 frames per second. Prints
// "scene: CLASSNAME" on standard output at every change of the running scene.
#include <SDL.h>

#include <string>

#include "host/common/host_activity.h"
#include "host/desktop/touch_mapper.h"

namespace eng { class Application; }

namespace host {

struct DesktopSettings {
    std::string dataDir;
    int windowWidth = 1136;
    int windowHeight = 640;
    // Start-up measurements: quit once the first frame is shown, after
    // printing "first frame shown at UNIX_NANOSECONDS" on standard output.
    bool quitAfterFirstFrame = false;
};

class DesktopHost {
public:
    DesktopHost();
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Opens the window and starts the game; false (with a log line) on failure.
    bool open(const DesktopSettings& settings);
    // One pass of the loop: handle pending events, tick dtSeconds, show the
    // frame. False once the window was asked to close.
    bool step(float dtSeconds);
    // Steps at the scene driver's frame interval until the window closes.
    void run();

    SDL_Window* window() const { return window_; }
    bool inBackground() const { return background_; }
    const HostActivity& activity() const { return activity_; }

private:
    void handle(const SDL_Event& e);
    void handleWindowEvent(const SDL_WindowEvent& w);
    void enterBackground();
    void enterForeground();
    bool present();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureW_ = 0, textureH_ = 0;
    bool sdlStarted_ = false;
    bool quit_ = false;
    bool background_ = false;
    bool bridgeInstalled_ = false;
    bool sceneLines_ = false;
    bool quitAfterFirstFrame_ = false;
    eng::Application* app_ = nullptr;
    SingleTouchMapper touch_;
    HostActivity activity_;
};

// The whole desktop run; returns the process exit status.
int runDesktop(const DesktopSettings& settings);

}  // namespace host
