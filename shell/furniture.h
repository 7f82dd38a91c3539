#pragma once
// The furniture every menu-like scene shares: the background at z-order -2,
// the drifting cloud, the wiring of the scene-file buttons to the scene's
// btnCallback, and the click sound.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "engine/ui/button.h"

// The handler a scene gives its buttons: btnCallback(sender, phase).
using ButtonHandler = std::function<void(eng::Ref* sender, eng::TouchEventType phase)>;

constexpr const char* kCloudPicture = "cloud.png";
constexpr const char* kClickSound = "sounds/btn.mp3";
constexpr float kCloudDriftSeconds = 30.0f;
constexpr int kBackgroundZOrder = -2;
constexpr int kCloudZOrder = -1;

// One cloud of "cloud.png" under root at z-order -1: it starts beyond the right
// edge (x = w/2 + 1136 + rand%100, y = rand%100 + 400, x drawn first), drifts
// to x = -w/2 in 30 s, then removes itself and starts the next one. Returns the
// cloud, or null (logged) when the picture is missing: then no chain runs.
// Scene classes call it from their own createCloud() as ::createCloud(rootNode)
// (the member hides this name inside the class).
eng::Sprite* createCloud(eng::Node* root);

// Puts the root's child "bg_1" at z-order -2 (behind the cloud); false when the
// root has no such child (logged).
bool placeBackground(eng::Node* root);

// Finds the root's direct child of this name and routes its touch phases to
// handler. Null (logged) when there is no such child or it is not a button.
eng::Button* wireButton(eng::Node* root, const std::string& name, ButtonHandler handler);
// The same for several names; returns how many were wired.
int wireButtons(eng::Node* root, const std::vector<std::string>& names, const ButtonHandler& handler);

// "sounds/btn.mp3" as a sound effect: no loop, pitch 1, pan 0, gain 1.
unsigned playClickSound();

// The sender's node name ("" when the sender is not a node).
std::string senderName(eng::Ref* sender);
