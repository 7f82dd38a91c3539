/*
 * Gives menu-like scenes their shared parts: background, cloud, button wiring and click sound. The
 * functions keep no state and work on the node they are handed; those that take a root log a null
 * one and report it through their result. createCloud is the one that goes on after returning,
 * because the last action of each cloud calls it again.
 */
#include "shell/furniture.h"

#include <cstdlib>

#include "engine/actions/basic_actions.h"
#include "engine/audio/audio_engine.h"
#include "engine/base/log.h"
#include "engine/scene/sprite.h"

namespace {
const char* kTag = "furniture";
constexpr float kDesignWidth = 1136.0f;
}  // namespace

eng::Sprite* createCloud(eng::Node* root) {
    if (!root) {
        eng::logError(kTag, "createCloud: no root node");
        return nullptr;
    }
    eng::RefPtr<eng::Sprite> cloud = eng::Sprite::create(kCloudPicture);
    if (!cloud) {
        eng::logError(kTag, "createCloud: no \"%s\"; the scene has no cloud", kCloudPicture);
        return nullptr;
    }
    float w = cloud->getBoundingBox().size.width;
    // Two statements, so that x takes the first random number and y the second.
    int rx = std::rand() % 100;
    int ry = std::rand() % 100;
    float y = float(ry + 400);
    // With a cloud 200 wide and draws of 40 and 25, the centre starts at x = 100 + 1136 + 40 =
    // 1276, y = 425, so the left edge, at 1176, is still off the canvas.
    cloud->setPosition(w / 2 + kDesignWidth + float(rx), y);
    root->addChild(cloud, kCloudZOrder);

    eng::Sprite* self = cloud.get();
    // The root owns the cloud and outlives its actions, so plain pointers do.
    auto next = eng::CallFunc::create([root, self] {
        // Locals first: removing the cloud stops this very action.
        eng::Node* parent = root;
        // This reference keeps the cloud alive through its removal; without it the node could be
        // destroyed in the middle of its own action.
        eng::RefPtr<eng::Sprite> old(self);
        old->removeFromParent();
        createCloud(parent);
    });
    cloud->runAction(eng::Sequence::create(eng::MoveTo::create(kCloudDriftSeconds, eng::Vec2(-w / 2, y)), next));
    return self;
}

bool placeBackground(eng::Node* root) {
    eng::Node* bg = root ? root->getChildByName("bg_1") : nullptr;
    if (!bg) {
        eng::logError(kTag, "no background \"bg_1\" under \"%s\"", root ? root->getName().c_str() : "");
        return false;
    }
    bg->setLocalZOrder(kBackgroundZOrder);
    return true;
}

eng::Button* wireButton(eng::Node* root, const std::string& name, ButtonHandler handler) {
    eng::Node* child = root ? root->getChildByName(name) : nullptr;
    if (!child) {
        eng::logError(kTag, "no button \"%s\" under \"%s\"", name.c_str(), root ? root->getName().c_str() : "");
        return nullptr;
    }
    auto* button = dynamic_cast<eng::Button*>(child);
    if (!button) {
        eng::logError(kTag, "\"%s\" under \"%s\" is not a button", name.c_str(), root->getName().c_str());
        return nullptr;
    }
    button->addTouchEventListener(std::move(handler));
    return button;
}

int wireButtons(eng::Node* root, const std::vector<std::string>& names, const ButtonHandler& handler) {
    int wired = 0;
    // A name that cannot be wired does not stop the rest; each button gets its own copy of the
    // handler.
    for (const auto& n : names)
        if (wireButton(root, n, handler)) ++wired;
    return wired;
}

unsigned playClickSound() {
    return eng::AudioEngine::getInstance()->playEffect(kClickSound, false, 1.0f, 0.0f, 1.0f);
}

std::string senderName(eng::Ref* sender) {
    // A null sender fails the cast as well and also yields the empty name.
    auto* node = dynamic_cast<eng::Node*>(sender);
    return node ? node->getName() : std::string();
}
