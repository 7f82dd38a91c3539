#pragma once
// The one way the game moves to another scene: every button and call-back
// that replaces the running scene goes through replaceSceneWith.
#include <functional>
#include <string>

#include "engine/scene/scene.h"

using SceneFactory = std::function<eng::RefPtr<eng::Scene>()>;

// Replaces the running scene with the one makeScene builds. When a replace is
// already pending (asked for earlier in this frame; it takes effect at the end
// of the tick's updates) the request is ignored and makeScene is not even run:
// a quick double tap, or a tap in the frame a timed change fires, must not
// build a second scene that would be thrown away with its sounds running.
// `what` names the scene asked for in the log lines ("the colouring scene of
// 'iearnDrawing/3/2'"). True when the replace was asked for; false when it was
// ignored or makeScene yielded no scene (the running scene stays).
bool replaceSceneWith(const std::string& what, const SceneFactory& makeScene);
