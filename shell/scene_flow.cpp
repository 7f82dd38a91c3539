/*
 * Lets a request for another scene through only when no replacement is pending and the factory
 * yields a scene; each refusal is logged and returns false.
 */
#include "shell/scene_flow.h"

#include "engine/base/log.h"
#include "engine/scene/director.h"

namespace {
constexpr const char* kTag = "scene flow";
}

bool replaceSceneWith(const std::string& what, const SceneFactory& makeScene) {
    eng::Director* director = eng::Director::getInstance();
    if (director->isReplacePending()) {
        eng::log(kTag, "%s: another scene change is already pending in this frame; ignored", what.c_str());
        return false;
    }
    // An empty factory counts as one that yields no scene; calling it would throw.
    eng::RefPtr<eng::Scene> scene = makeScene ? makeScene() : nullptr;
    if (!scene) {
        // The factory has said why; the child stays where they are.
        eng::log(kTag, "%s cannot be built; staying in the running scene", what.c_str());
        return false;
    }
    director->replaceScene(scene);
    return true;
}
