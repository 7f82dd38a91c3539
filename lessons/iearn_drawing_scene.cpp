/*
 * Builds the hub of one lesson, then lets its buttons swap the two layers inside it or replace the
 * whole scene. createScene fills in the fields and init passes on to load, which builds everything
 * under rootNode. showTracing and restartDemonstration swap the layers by moving one to x = 0 and
 * the other off canvas, so both stay in the tree. Either layer may have failed to build, which
 * leaves its pointer null, so both pointers are checked before use.
 */
#include "lessons/iearn_drawing_scene.h"

#include <new>

#include "catalogue/select_scene_2.h"
#include "colouring/colour_and_free_drawing_scene.h"
#include "engine/base/log.h"
#include "engine/io/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/studio/scene_file.h"
#include "shell/furniture.h"
#include "shell/scene_flow.h"

namespace {

constexpr const char* kTag = "IearnDrawingScene";
constexpr const char* kSceneFile = "iearnDrawing/IearnDrawingScene.csb";
constexpr float kOnScreenX = 0;
constexpr float kOffScreenX = 1136;  // one canvas width to the right

// Ends the pulse the demonstration's ending may have started.
void calmDrawingButton(eng::Node* root) {
    if (eng::Node* drawing = root->getChildByName("drawing")) {
        drawing->stopAllActions();
        // Stopping the pulse leaves the button at whatever size it had reached, so the scale has
        // to be put back as well.
        drawing->setScale(1);
    }
}

}  // namespace

eng::RefPtr<eng::Scene> IearnDrawingScene::createScene(int32_t categoryNumber, const std::string& lessonPath) {
    auto scene = eng::Scene::create();
    if (!scene) return nullptr;
    // lessonPath must be in place before init runs, because load already builds both layers from
    // it.
    auto layer = eng::createNode<IearnDrawingScene>([&](IearnDrawingScene& l) {
        l.categoryNumber = categoryNumber;
        l.lessonPath = lessonPath;
    });
    if (!layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

std::vector<std::string> IearnDrawingScene::picturesToOpen(const std::string& lessonPath) {
    std::vector<std::string> pictures = eng::sceneFilePictures(kSceneFile);
    // The two functions share one signature, so a loop over their addresses can call both. A
    // picture named by both stays in the list twice.
    for (auto* part : {&DemonstrationLayer::picturesToOpen, &DrawingLayer::picturesToOpen}) {
        std::vector<std::string> more = part(lessonPath);
        pictures.insert(pictures.end(), more.begin(), more.end());
    }
    pictures.push_back(kCloudPicture);
    return pictures;
}

bool IearnDrawingScene::init() {
    if (!Layer::init()) return false;
    visibleSize = eng::Director::getInstance()->getVisibleSize();
    return load();
}

bool IearnDrawingScene::load() {
    rootNode = eng::loadSceneFile(kSceneFile);
    // Of the steps in load, only this one ends the build when it fails, since buttons and layers
    // all hang from the root. A layer that cannot be built is logged and the hub opens without it.
    if (!rootNode) {
        eng::logError(kTag, "cannot load '%s'; the lesson '%s' cannot open", kSceneFile, lessonPath.c_str());
        return false;
    }
    addChild(rootNode);

    // The root owns the buttons and this layer owns the root: the handler
    // never outlives the layer.
    wireButtons(rootNode.get(), {"return", "demonstration", "drawing", "coloring"},
                [this](eng::Ref* sender, eng::TouchEventType phase) { btnCallback(sender, phase); });

    // Both layers go in after the scene file's own children: above the board,
    // and the demonstration finds the "drawing" button beside it.
    if (auto demo = DemonstrationLayer::createScene(lessonPath)) {
        rootNode->addChild(demo);
        // The tree owns the layer, so this plain pointer holds only while rootNode keeps it; code
        // that removes the layer must clear the pointer too.
        demonstration = demo.get();
    } else {
        eng::logError(kTag, "the demonstration of '%s' cannot be built", lessonPath.c_str());
    }
    if (auto trace = DrawingLayer::createScene(lessonPath, rootNode.get())) {
        rootNode->addChild(trace);
        trace->setPositionX(kOffScreenX);
        tracing = trace.get();
    } else {
        eng::logError(kTag, "the tracing of '%s' cannot be built", lessonPath.c_str());
    }

    placeBackground(rootNode.get());
    createCloud();
    // The colouring scene is one button away: its pictures are read from the
    // first frame on, not in the frame that opens it.
    scheduleOnce([this](float) { readColouringAhead(); }, 0, "readColouringAhead");
    return true;
}

void IearnDrawingScene::readColouringAhead() {
    eng::TextureCache::getInstance()->prefetch(ColourAndFreeDrawingScene::picturesToOpen(lessonPath));
}

void IearnDrawingScene::createCloud() {
    ::createCloud(rootNode.get());
}

void IearnDrawingScene::btnCallback(eng::Ref* sender, eng::TouchEventType phase) {
    // The handler gets every phase of a touch; acting on the end alone gives one click and one
    // action per press.
    if (phase != eng::TouchEventType::Ended) return;
    playClickSound();
    // The branches go by node name, so these names must match the ones load passes to wireButtons.
    const std::string name = senderName(sender);
    if (name == "return") {
        replaceSceneWith("the lesson list of category " + std::to_string(categoryNumber),
                         [category = categoryNumber] { return SelectScene_2::createScene(category); });
    } else if (name == "demonstration") {
        eng::log(kTag, "demonstration");
        restartDemonstration();
    } else if (name == "drawing") {
        eng::log(kTag, "drawing");
        showTracing();
    } else if (name == "coloring") {
        replaceSceneWith("the colouring scene of '" + lessonPath + "'",
                         [this] { return ColourAndFreeDrawingScene::createScene("ColourScene", lessonPath); });
    }
}

// The tracing layer is moved, not rebuilt, so a child who comes back finds the drawing as it was
// left.
void IearnDrawingScene::showTracing() {
    readColouringAhead();  // tracing ends in the colouring scene
    if (tracing) tracing->setPositionX(kOnScreenX);
    if (demonstration) demonstration->setPositionX(kOffScreenX);
    calmDrawingButton(rootNode.get());
}

void IearnDrawingScene::restartDemonstration() {
    if (demonstration) demonstration->setPositionX(kOnScreenX);
    if (tracing) tracing->setPositionX(kOffScreenX);
    calmDrawingButton(rootNode.get());
    // A fresh layer: the demonstration starts over from step 1 with empty drawings.
    if (demonstration) rootNode->removeChild(demonstration);
    // Cleared at once, as the removal may have destroyed the layer. If the rebuild below fails,
    // the pointer stays null and the later checks skip it.
    demonstration = nullptr;
    if (auto demo = DemonstrationLayer::createScene(lessonPath)) {
        rootNode->addChild(demo);
        demonstration = demo.get();
    } else {
        eng::logError(kTag, "the demonstration of '%s' cannot be rebuilt", lessonPath.c_str());
    }
    if (tracing) tracing->setPositionX(kOffScreenX);
}
