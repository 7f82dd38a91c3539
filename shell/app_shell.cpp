#include "shell/app_shell.h"

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/scene/application.h"
#include "engine/scene/director.h"
#include "engine/scene/view.h"
#include "shell/loading_layer.h"

void AppShell::initSurfaceAttributes() {
    eng::SurfaceAttributes attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    eng::Application::setSurfaceAttributes(attrs);
}

bool AppShell::applicationDidFinishLaunching() {
    eng::Director* director = eng::Director::getInstance();
    if (!director->getView()) {
        // The title is never shown on a phone; desktop hosts make their own view.
        director->setView(eng::View::createWithRect(
            "Drawing School", eng::Rect(0, 0, kDesignWidth, kDesignHeight), 1.0f));
    }
    director->getView()->setDesignResolutionSize(kDesignWidth, kDesignHeight,
                                                       eng::ResolutionPolicy::ExactFit);
    director->setDisplayStats(false);
    director->setAnimationInterval(kFrameIntervalSeconds);
    eng::FileUtils::getInstance()->addSearchPath(kAssetFolder);

    director->runWithScene(LoadingLayer::create());
    return true;
}

void AppShell::applicationDidEnterBackground() {
    eng::Director::getInstance()->stopAnimation();
}

void AppShell::applicationWillEnterForeground() {
    eng::Director::getInstance()->startAnimation();
}

extern "C" void drawing_school_native_init(void* hostEnvironment) {
    eng::log("main", "native init (host environment %p)", hostEnvironment);
    // Never destroyed: the engine keeps it as the running application until the
    // process ends. A repeated call finds it there and makes no second one.
    if (!eng::Application::getInstance()) new AppShell();
}
