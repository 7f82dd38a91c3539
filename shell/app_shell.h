#pragma once
// The application object: answers the host's lifecycle notifications and runs
// the start-up sequence. It holds no state; exactly one lives for the whole
// process, made by the native initialisation hook below.
#include "engine/scene/application.h"

class AppShell : public eng::Application {
public:
    AppShell() = default;
    ~AppShell() override = default;

    void initSurfaceAttributes() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

// Design canvas and frame rate the shell configures.
inline constexpr float kDesignWidth = 1136.0f;
inline constexpr float kDesignHeight = 640.0f;
inline constexpr double kFrameIntervalSeconds = 1.0 / 60.0;
// The folder of the game's assets, relative to the host's working directory:
// the search path every asset name is looked up in.
inline constexpr const char* kAssetFolder = "res";

extern "C" {
// Called once by the host when it loads the game, with the host's environment
// (the Java environment on a phone; desktop hosts pass their own or null).
// Makes the single AppShell; a repeated call keeps the existing application.
void drawing_school_native_init(void* hostEnvironment);
}
