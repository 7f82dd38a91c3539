/*
 * Builds the category wheel from a scene file and then works from button and touch events. Tags
 * tie the parts together: the wheel's pictures are looked up from 101 to 106, and a tag less 100
 * is the category passed to the lesson list. A turn moves selectedCategory to the neighbouring
 * tag, and the scales and the read-ahead follow it. A touch is judged by where a picture stands on
 * screen, not by selectedCategory. Without the scene file init fails; without a usable wheel the
 * scene still opens, and turning does nothing.
 */
#include "catalogue/select_scene_1.h"

#include <string>

#include "catalogue/select_scene_2.h"
#include "engine/actions/actions.h"
#include "engine/base/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/touch_listener.h"
#include "engine/io/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/studio/scene_file.h"
#include "shell/furniture.h"
#include "shell/hello_world.h"
#include "shell/pixel_hit.h"
#include "shell/scene_flow.h"

namespace {
constexpr const char* kTag = "SelectScene_1";
}

eng::RefPtr<eng::Scene> SelectScene_1::createScene() {
    auto scene = eng::Scene::create();
    auto layer = eng::createNode<SelectScene_1>();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

std::vector<std::string> SelectScene_1::picturesToOpen() {
    // The cloud is made in code by createCloud, so its picture is added to those listed from the
    // scene file.
    std::vector<std::string> pictures = eng::sceneFilePictures(kSceneFile);
    pictures.push_back(kCloudPicture);
    return pictures;
}

bool SelectScene_1::init() {
    if (!Layer::init()) return false;
    rootNode = eng::loadSceneFile(kSceneFile);
    if (!rootNode) {
        eng::logError(kTag, "cannot load '%s'; the category wheel cannot open", kSceneFile);
        return false;
    }
    addChild(rootNode);

    // The root owns the buttons and this layer owns the root: the handler
    // never outlives the layer.
    const ButtonHandler handler = [this](eng::Ref* sender, eng::TouchEventType phase) { btnCallback(sender, phase); };
    wireButton(rootNode.get(), "return", handler);
    prevButton = wireButton(rootNode.get(), "prev", handler);
    nextButton = wireButton(rootNode.get(), "next", handler);
    // btnCallback has no branch for "ok", so the button is taken out if the scene file has one.
    if (eng::Node* ok = rootNode->getChildByName("ok")) ok->removeFromParent();

    wheel = rootNode->getChildByName("node");
    // The cast gives null both for a missing child and for one that is not a Sprite, so one test
    // below covers both.
    if (wheel) selectedCategory = dynamic_cast<eng::Sprite*>(wheel->getChildByTag(kFirstTag));
    if (!wheel || !selectedCategory)
        eng::logError(kTag, "'%s' has no wheel \"node\" with a picture tagged %d; the wheel neither turns nor opens",
                      kSceneFile, kFirstTag);
    if (wheel)
        for (const auto& child : wheel->getChildren())
            child->setScale(child.get() == selectedCategory ? kFrontScale : kBackScale);

    placeBackground(rootNode.get());
    createCloud();
    scheduleOnce([this](float) { readFrontListAhead(); }, 0, "readListAhead");

    auto listener = eng::EventListenerTouchOneByOne::create();
    if (!listener) return false;
    // onTouchBegan claims each touch, so swallowing would keep it from listeners further down.
    listener->setSwallowTouches(false);
    // The listener belongs to this layer and is dropped with it.
    listener->onTouchBegan = [this](eng::Touch* touch) { return onTouchBegan(touch); };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void SelectScene_1::readFrontListAhead() {
    if (!selectedCategory) return;
    eng::TextureCache::getInstance()->prefetch(SelectScene_2::picturesToOpen(selectedCategory->getTag() - 100));
}

// The :: is needed: the member of the same name hides the free function and takes no argument.
void SelectScene_1::createCloud() {
    ::createCloud(rootNode.get());
}

void SelectScene_1::btnCallback(eng::Ref* sender, eng::TouchEventType phase) {
    if (phase != eng::TouchEventType::Ended) return;
    playClickSound();
    const std::string name = senderName(sender);
    if (name == "return") {
        replaceSceneWith("the main menu", [] { return HelloWorld::createScene(); });
    } else if (name == "prev") {
        turn(-1);
    } else if (name == "next") {
        turn(+1);
    }
}

void SelectScene_1::turn(int step) {
    if (!wheel || !selectedCategory) return;
    // The wheel stops at its ends instead of wrapping: "prev" does nothing at 101 and "next"
    // nothing at 106.
    const int limit = step < 0 ? kFirstTag : kLastTag;
    if (selectedCategory->getTag() == limit) return;
    // The neighbour is checked before the buttons are disabled, because only the end of the turn
    // enables them again; leaving after that point would keep them dead.
    auto* neighbour = dynamic_cast<eng::Sprite*>(wheel->getChildByTag(selectedCategory->getTag() + step));
    if (!neighbour) {
        eng::logError(kTag, "the wheel has no picture tagged %d; it does not turn", selectedCategory->getTag() + step);
        return;
    }
    // No second turn while this one runs: both buttons wait for its end.
    if (prevButton) prevButton->setTouchEnabled(false);
    if (nextButton) nextButton->setTouchEnabled(false);
    eng::Button* prev = prevButton;
    eng::Button* next = nextButton;
    // The buttons live under rootNode, which outlives the wheel's actions.
    auto buttonsBack = eng::CallFunc::create([prev, next] {
        if (prev) prev->setTouchEnabled(true);
        if (next) next->setTouchEnabled(true);
    });
    // Angles are clockwise: "next" turns the wheel 17 degrees anticlockwise,
    // which brings the next picture round to the top.
    const float degrees = step < 0 ? kStepDegrees : -kStepDegrees;
    wheel->runAction(eng::Sequence::create(eng::RotateBy::create(kTurnSeconds, degrees), buttonsBack));

    // The selection changes as the turn starts, so the old picture shrinks and the new one grows
    // while the wheel rotates. The list read-ahead starts then too.
    selectedCategory = neighbour;
    for (const auto& child : wheel->getChildren())
        child->runAction(eng::ScaleTo::create(kTurnSeconds, child.get() == selectedCategory ? kFrontScale : kBackScale));
    readFrontListAhead();
}

bool SelectScene_1::onTouchBegan(eng::Touch* touch) {
    if (!wheel || !touch) return true;
    // A child's bounding box is in its parent's coordinates, so the touch is brought into the
    // wheel's space, which takes in its present rotation.
    const eng::Vec2 inWheel = wheel->convertToNodeSpace(touch->getLocation());
    // A copy: the pick may replace the scene, never the wheel's children.
    const std::vector<eng::RefPtr<eng::Node>> children = wheel->getChildren();
    for (const auto& child : children) {
        auto* picture = dynamic_cast<eng::Sprite*>(child.get());
        if (!picture || !picture->getBoundingBox().containsPoint(inWheel)) continue;
        // The position is relative to the turned wheel and needs converting before it is compared
        // with the screen window, whose middle is x = 568.
        const float worldX = wheel->convertToWorldSpace(picture->getPosition()).x;
        if (!(worldX > kFrontWindowMinX && worldX < kFrontWindowMaxX)) continue;
        if (!checkPixelTransparency(picture, touch)) continue;
        playClickSound();
        const int category = picture->getTag() - 100;
        replaceSceneWith("the lesson list of category " + std::to_string(category),
                         [category] { return SelectScene_2::createScene(category); });
    }
    return true;
}

bool SelectScene_1::checkPixelTransparency(eng::Sprite* sprite, eng::Touch* touch) {
    // Without the :: this would call itself endlessly.
    return ::checkPixelTransparency(sprite, touch);
}
