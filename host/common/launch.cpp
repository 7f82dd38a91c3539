/*
 * Starts the game in two steps, so that a host can create its surface between them. The first runs
 * the native init hook and fetches the application object that must exist afterwards; the second
 * needs that non-null object and prepares the writable folder and the view before the game's own
 * launch code runs.
 */
#include "host/common/launch.h"

#include <filesystem>
#include <system_error>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/scene/application.h"
#include "engine/scene/director.h"
#include "shell/app_shell.h"

namespace host {

eng::Application* loadGame() {
    drawing_school_native_init(nullptr);
    eng::Application* app = eng::Application::getInstance();
    if (!app) {
        eng::logError("host", "the game made no application object");
        return nullptr;
    }
    app->initSurfaceAttributes();
    return app;
}

eng::Application* launchGame(const LaunchSettings& settings) {
    eng::Application* app = loadGame();
    return app ? finishLaunch(app, settings) : nullptr;
}

eng::Application* finishLaunch(eng::Application* app, const LaunchSettings& settings) {
    eng::FileUtils* files = eng::FileUtils::getInstance();
    if (!settings.dataDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(settings.dataDir, ec);
        // A failure is only logged: the path is still set below and the launch goes on.
        if (ec) {
            eng::logError("host", "cannot create the data folder %s: %s", settings.dataDir.c_str(),
                          ec.message().c_str());
        }
        std::string dir = settings.dataDir;
        if (dir.back() != '/') dir += '/';
        files->setWritablePath(dir);
    }
    // With a null view the director is left as it is.
    if (settings.view) eng::Director::getInstance()->setView(settings.view);

    if (!app->applicationDidFinishLaunching()) {
        eng::logError("host", "the game reported a failed launch");
        return nullptr;
    }
    return app;
}

}  // namespace host
