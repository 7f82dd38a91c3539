/*
 * Runs the drawing screen in two modes: colouring a lesson picture region by region, or drawing
 * freely on the whole canvas with stickers. A touch goes first to an open tool window, then to the
 * canvas, then to the tools and the size bar. On the canvas it adds one DrawNode under a clipping
 * node, and the moves that follow draw segments into it. Those nodes form the undo and redo lists,
 * while eraser strokes are also registered with their points so that a new paper colour can
 * repaint them. createScene() must set the mode and lesson path before init(), which reads both.
 */
#include "colouring/colour_and_free_drawing_scene.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstdlib>
#include <new>
#include <utility>

#include "catalogue/select_scene_2.h"
#include "engine/actions/basic_actions.h"
#include "engine/actions/transform_actions.h"
#include "engine/audio/audio_engine.h"
#include "engine/base/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/touch_listener.h"
#include "engine/io/file_utils.h"
#include "engine/io/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/studio/scene_file.h"
#include "engine/ui/button.h"
#include "gallery/save_drawing.h"
#include "engine/ui/slider.h"
#include "shell/furniture.h"
#include "shell/hello_world.h"
#include "shell/scene_flow.h"
#include "shell/pixel_hit.h"

namespace {

const char* kTag = "ColourAndFreeDrawingScene";

// 0..255 red, green, blue of the crayon, brush and paper colours; the
// colour numbers used everywhere are these indices + 1.
constexpr int kCrayonRgb[16][3] = {
    {255, 229, 69}, {255, 173, 8}, {246, 142, 68}, {250, 105, 0}, {170, 15, 41},  {254, 67, 101},
    {154, 205, 236}, {0, 168, 175}, {16, 127, 201}, {112, 61, 111}, {64, 103, 31}, {101, 165, 18},
    {162, 189, 21}, {99, 59, 28},  {38, 28, 38},   {188, 189, 172},
};
// Row n - 1 belongs to hit area n of the brush window and to the tool picture brush_n.png, so
// moving a row changes the paint but not the picture that stands for it.
constexpr int kBrushRgb[16][3] = {
    {255, 255, 0}, {255, 174, 0}, {255, 108, 0}, {255, 0, 0},   {190, 0, 0},   {255, 0, 114},
    {162, 0, 255}, {90, 0, 240},  {0, 24, 255},  {0, 186, 255}, {0, 255, 252}, {0, 255, 174},
    {0, 255, 6},   {203, 255, 64}, {91, 98, 103}, {111, 74, 17},
};
// Eight rows are enough for one window page, which is why the paint bucket's window gets no page
// button. The values stay 0..255 here; paperColour() scales them when paint is needed.
constexpr uint8_t kPaperRgb[8][3] = {
    {255, 255, 255}, {187, 244, 248}, {255, 226, 171}, {213, 255, 171},
    {196, 196, 196}, {255, 212, 236}, {220, 197, 255}, {0, 0, 0},
};

constexpr float kTrailFadeSeconds = 0.3f;
constexpr float kTrailMinSegment = 1.0f;
constexpr float kTrailWidth = 20.0f;
constexpr const char* kTrailPicture = "steak.png";
constexpr int kTrailZOrder = 10;
// Clipping nodes join the canvas later and without an order of their own, so the outline needs a
// higher one to stay on top of them.
constexpr int kOutlineZOrder = 2;

// Ties a window to its tool in both directions: disposeWindow() finds "crayonWindow" from
// "crayon", and cutting the suffix off again gives the tool's node name and picture name. A node
// tagged as a tool window must therefore have a name with this ending.
constexpr const char* kWindowSuffix = "Window";
const std::string kPictureFolder = "colourAndFreeDrawing/";
// The open window rests this far below the middle of the screen.
constexpr float kWindowRiseY = -60;
constexpr float kPageButtonInset = 30;
constexpr eng::Vec2 kCloseButtonInset{48, 20};
constexpr float kStickerThreshold = 0.0f;
// Centres of stickers 1..19 in the sticker window.
constexpr eng::Vec2 kStickerCentres[19] = {
    {163, 402}, {349, 391}, {503, 379}, {642, 367}, {148, 233}, {288, 162}, {406, 251}, {485, 162}, {626, 172},
    {170, 132}, {422, 387}, {171, 384}, {279, 151}, {585, 220}, {118, 190}, {402, 198}, {613, 373}, {310, 299},
    {570, 120},
};
// The size bar's end squares (lower-left corners in the bar's space) and what a tap changes.
constexpr float kSizeSquare = 42;
constexpr eng::Vec2 kSmallerSquare{3, 1};
constexpr eng::Vec2 kBiggerSquare{441, 1};
constexpr int kSizeStep = 10;

// A window's children are a mix of numbered items and these buttons. Picking and renumbering skip
// the names listed here, so a new window button belongs in this list as well as in btnCallback().
bool isWindowButton(const std::string& name) {
    return name == "close" || name == "windowNext" || name == "windowPrev";
}

constexpr float kToolPulseSeconds = 0.5f;
constexpr float kToolPulseScale = 1.1f;

// Gives a borrowed pointer that the node tree keeps alive, or null when the child is missing or is
// no sprite. init() carries on after a null, so the canvas and tool pointers have to be tested
// before use.
eng::Sprite* spriteChild(eng::Node* root, const char* name) {
    auto* s = dynamic_cast<eng::Sprite*>(root->getChildByName(name));
    if (!s) eng::logError(kTag, "the scene file has no sprite \"%s\"", name);
    return s;
}

}  // namespace

// The layer is built by hand because init() already depends on modeName and lessonPath. It joins
// the scene only after init() has succeeded, so a caller gets either a complete scene or null.
eng::RefPtr<eng::Scene> ColourAndFreeDrawingScene::createScene(std::string modeName, std::string lessonPath) {
    eng::RefPtr<eng::Scene> scene = eng::Scene::create();
    if (!scene) return nullptr;
    eng::RefPtr<ColourAndFreeDrawingScene> layer(new (std::nothrow) ColourAndFreeDrawingScene());
    if (!layer) return nullptr;
    layer->modeName = std::move(modeName);
    layer->lessonPath = std::move(lessonPath);
    if (!layer->init()) {
        eng::logError(kTag, "the scene for \"%s\" (%s) cannot be built", layer->lessonPath.c_str(),
                      layer->modeName.c_str());
        // Leave nothing running on its behalf: timers and listeners refer to it.
        layer->cleanup();
        return nullptr;
    }
    scene->addChild(layer);
    return scene;
}

// Turns the three tables into the colours used for painting. The loops run to the size of the
// member arrays, so a table must have at least as many rows as its array has elements.
ColourAndFreeDrawingScene::ColourAndFreeDrawingScene() {
    for (size_t i = 0; i < crayonColours.size(); ++i)
        crayonColours[i] = col4FConversioncol4B(
            {float(kCrayonRgb[i][0]), float(kCrayonRgb[i][1]), float(kCrayonRgb[i][2]), 255.0f});
    for (size_t i = 0; i < brushColours.size(); ++i)
        brushColours[i] =
            col4FConversioncol4B({float(kBrushRgb[i][0]), float(kBrushRgb[i][1]), float(kBrushRgb[i][2]), 255.0f});
    for (size_t i = 0; i < paperColours.size(); ++i)
        paperColours[i] = {kPaperRgb[i][0], kPaperRgb[i][1], kPaperRgb[i][2]};
}

// A scene overtaken by a later replace in the same frame never enters, so it
// never exits either: its loop is stopped here.
ColourAndFreeDrawingScene::~ColourAndFreeDrawingScene() {
    if (drawSoundId != 0) eng::AudioEngine::getInstance()->stopEffect(drawSoundId);
}

// leave() is not the only way out of this scene, so the looping sound is stopped here as well. The
// id is not reset, so the destructor may stop the same id once more.
void ColourAndFreeDrawingScene::onExit() {
    if (drawSoundId != 0) eng::AudioEngine::getInstance()->stopEffect(drawSoundId);
    eng::Layer::onExit();
}

// Scales channels from 0..255 to 0..1, for example 51 to 0.2; both sides are Color4F. Alpha is
// divided too, which is why the constructor passes 255 for an opaque colour. Nothing is clamped.
eng::Color4F ColourAndFreeDrawingScene::col4FConversioncol4B(const eng::Color4F& colour) {
    return {colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f};
}

// Only a failing base class or a missing scene file makes this return false. Other missing parts
// leave a null pointer, and the screen opens without them.
bool ColourAndFreeDrawingScene::init() {
    if (!eng::Layer::init()) return false;
    eng::Director* director = eng::Director::getInstance();
    screenSize = director->getVisibleSize();

    eng::RefPtr<eng::Node> root = eng::loadSceneFile(kSceneFile);
    if (!root) {
        eng::logError(kTag, "no scene file \"%s\"", kSceneFile);
        return false;
    }
    // A plain pointer is enough, because from addChild() on the layer's child list holds the root.
    rootNode = root.get();
    addChild(root);
    rootNode->setName("rootNode");

    // One handler serves all the buttons, and btnCallback() tells them apart by node name. The
    // names in the scene file are therefore part of the contract.
    ButtonHandler handler = [this](eng::Ref* sender, eng::TouchEventType phase) { btnCallback(sender, phase); };
    wireButtons(rootNode, {"return", "save"}, handler);
    if (eng::Node* shade = rootNode->getChildByName("shade")) wireButtons(shade, {"next", "prev", "delete"}, handler);
    else eng::logError(kTag, "the scene file has no \"shade\" with the undo buttons");

    auto listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // The result decides whether the touch is followed: a stroke or a picked sticker returns true
    // and gets the moves and the end, while a tap on a tool or a colour is finished at once and
    // returns false.
    listener->onTouchBegan = [this](eng::Touch* t) { return onTouchBegan(t); };
    listener->onTouchMoved = [this](eng::Touch* t) { onTouchMoved(t); };
    listener->onTouchEnded = [this](eng::Touch* t) { onTouchEnded(t); };
    // Taken away by the system: finish as if lifted, so nothing stays half-done.
    listener->onTouchCancelled = [this](eng::Touch* t) { onTouchEnded(t); };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);

    canvas = spriteChild(rootNode, "canvas");
    crayonTool = spriteChild(rootNode, "crayon");
    brushTool = spriteChild(rootNode, "brush");
    paintBucketTool = spriteChild(rootNode, "paintBucket");
    eraserTool = spriteChild(rootNode, "eraser");
    chartletTool = spriteChild(rootNode, "chartlet");

    if (modeName == kColourMode) {
        // Stickers belong to free drawing only.
        if (chartletTool) chartletTool->removeFromParent();
        // With the pointer cleared, the hit test in toolTouchBegan() treats the sticker tool as
        // not there, and nothing refers to the removed node.
        chartletTool = nullptr;
        createImg();
    }

    // Must come after the tool lookups above. If the crayon is missing this is null: nothing
    // pulses, and toolSegment() still falls back to crayon paint.
    currentTool = crayonTool;
    tempToolAction();

    sizeBar = rootNode->getChildByName("sizeBar");
    if (!sizeBar) eng::logError(kTag, "the scene file has no \"sizeBar\"");
    draggedSticker = nullptr;

    placeBackground(rootNode);
    createCloud();

    // The loop is started once and afterwards only paused and resumed: onTouchMoved() resumes it,
    // and dingshiqi() pauses it when the finger rests.
    drawSoundId = eng::AudioEngine::getInstance()->playEffect(kDrawSound, true, 1.0f, 0.0f, 1.0f);
    schedule([this](float dt) { dingshiqi(dt); }, kSoundTimerSeconds, "dingshiqi");

    trail = eng::MotionStreak::create(kTrailFadeSeconds, kTrailMinSegment, kTrailWidth, eng::Color3B::white(),
                                      kTrailPicture);
    if (trail) rootNode->addChild(trail, kTrailZOrder);

    sparkle = nullptr;
    return true;
}

namespace {

// The lesson's step pictures together are its outline: lessonPath/i.png.
std::string outlinePicture(const std::string& lessonPath, int i) {
    return lessonPath + "/" + std::to_string(i) + ".png";
}

// The region folder mirrors the lesson's "/category/lesson" part, which
// starts at character 12 of "iearnDrawing/c/l"; empty for a shorter path.
std::string regionPicture(const std::string& lessonPath, int j) {
    // "iearnDrawing/3/4" has exactly 16 characters; the four from 12 on are "/3/4", so region 2 is
    // "colourAndFreeDrawing/3/4/2.png". The check also keeps substr() from throwing on a path
    // shorter than 12 characters.
    if (lessonPath.size() < 16) return {};
    return "colourAndFreeDrawing" + lessonPath.substr(12, 4) + "/" + std::to_string(j) + ".png";
}

}  // namespace

// Lists what init() and createImg() are about to load, using the same name helpers and the same
// stop at the first missing number. A picture added there should be added here too, or it is not
// read ahead.
std::vector<std::string> ColourAndFreeDrawingScene::picturesToOpen(const std::string& lessonPath) {
    std::vector<std::string> pictures = eng::sceneFilePictures(kSceneFile);
    eng::FileUtils* files = eng::FileUtils::getInstance();
    for (int i = 1; files->isFileExist(outlinePicture(lessonPath, i)); ++i) pictures.push_back(outlinePicture(lessonPath, i));
    // The empty name is tested first, since a path too short to name regions leaves nothing to
    // look up.
    for (int j = 1; !regionPicture(lessonPath, j).empty() && files->isFileExist(regionPicture(lessonPath, j)); ++j)
        pictures.push_back(regionPicture(lessonPath, j));
    pictures.push_back(kTrailPicture);
    pictures.push_back(kCloudPicture);
    return pictures;
}

// Builds two layers of children on the canvas: black outline pictures on top, and hidden region
// pictures that serve as touch targets and as the source of the stencils. Without a canvas neither
// is made.
void ColourAndFreeDrawingScene::createImg() {
    if (!canvas) {
        eng::logError(kTag, "no canvas: the lesson picture of \"%s\" is not shown", lessonPath.c_str());
        return;
    }
    // The pictures are the canvas's children: its own size, not its box in
    // the parent, gives their centre (the two differ once it is scaled).
    const eng::Vec2 centre = canvasCentre();
    eng::FileUtils* files = eng::FileUtils::getInstance();

    // The step pictures together are the line picture, above every stroke.
    for (int i = 1;; ++i) {
        const std::string path = outlinePicture(lessonPath, i);
        // A missing number ends the series, so with 1, 2 and 4 present, 4 is not loaded. An
        // unreadable file only loses its own picture.
        if (!files->isFileExist(path)) break;
        eng::RefPtr<eng::Sprite> outline = eng::Sprite::create(path);
        if (!outline) continue;  // unreadable: logged by the loader; the others still show
        outline->setPosition(centre);
        outline->setColor(eng::Color3B::black());
        canvas->addChild(outline, kOutlineZOrder);
    }

    if (regionPicture(lessonPath, 1).empty()) {
        eng::logError(kTag, "lesson path \"%s\" is too short to name its regions; nothing can be painted",
                      lessonPath.c_str());
        return;
    }
    for (int j = 1;; ++j) {
        const std::string path = regionPicture(lessonPath, j);
        if (!files->isFileExist(path)) break;
        eng::RefPtr<eng::Sprite> region = eng::Sprite::create(path);
        if (!region) continue;
        region->setPosition(centre);
        region->setVisible(false);
        // The number also goes into the name of the region's clipping node, "clipper3" for region
        // 3. Two regions with the same name would share one stencil.
        region->setName(std::to_string(j));
        canvas->addChild(region);
        // The order of this list matters: getTouchImg() searches it from the front when regions
        // overlap.
        regionSprites.push_back(region);
    }
}

void ColourAndFreeDrawingScene::createCloud() { ::createCloud(rootNode); }

// Makes the tool in hand pulse and the others rest; it has to be called after each change of
// currentTool. The paint bucket is not in the loop because it never becomes the current tool.
void ColourAndFreeDrawingScene::tempToolAction() {
    for (eng::Sprite* tool : {crayonTool, brushTool, eraserTool}) {
        if (!tool) continue;
        tool->stopAllActions();
        // A pulse can be stopped halfway, and ScaleBy works from the current scale. Without this
        // reset the tool would grow a little with each switch.
        tool->setScale(1.0f);
    }
    if (!currentTool) return;
    auto grow = eng::ScaleBy::create(kToolPulseSeconds, kToolPulseScale);
    auto shrink = eng::refCast<eng::FiniteTimeAction>(grow->reverse());
    if (!grow || !shrink) return;
    currentTool->runAction(eng::RepeatForever::create(eng::Sequence::create(grow, shrink)));
}

// Compares the finger's last point with the one seen at the previous tick. After the last move,
// one tick still finds a new point and stores it, and the next finds it unchanged and pauses the
// sound, so the sound lasts one to two timer intervals beyond the movement.
void ColourAndFreeDrawingScene::dingshiqi(float) {
    if (lastTouchPoint == tickTouchPoint) eng::AudioEngine::getInstance()->pauseEffect(drawSoundId);
    else tickTouchPoint = lastTouchPoint;
}

// Also receives the buttons that addWindowButton() creates. "close" passes an empty tool name,
// which means close without opening another window.
void ColourAndFreeDrawingScene::btnCallback(eng::Ref* sender, eng::TouchEventType phase) {
    if (phase != eng::TouchEventType::Ended) return;
    playClickSound();
    const std::string name = senderName(sender);
    if (name == "prev") undo();
    else if (name == "next") redo();
    else if (name == "delete") clearDrawing();
    else if (name == "close") disposeWindow("");
    else if (name == "return") leave();
    else if (name == "save") save(sender);
    else if (name == "windowNext" || name == "windowPrev")
        turnWindowPage(dynamic_cast<eng::Node*>(sender), name == "windowNext");
    else eng::log(kTag, "button \"%s\" does nothing here", name.c_str());
}

int32_t ColourAndFreeDrawingScene::lessonCategory(const std::string& lessonPath) {
    // "iearnDrawing/c/l": the category digit is character 13.
    constexpr size_t kCategoryAt = 13;
    // For "iearnDrawing/3/4", character 13 is '3', and '3' - '0' gives 3. The length is tested
    // first, so a short path ends in the fallback instead of reading past the end.
    if (lessonPath.size() > kCategoryAt && lessonPath[kCategoryAt] >= '1' && lessonPath[kCategoryAt] <= '6')
        return lessonPath[kCategoryAt] - '0';
    eng::logError(kTag, "lesson path \"%s\" names no category 1..6; back to category 1", lessonPath.c_str());
    return 1;
}

void ColourAndFreeDrawingScene::save(eng::Ref* sender) {
    saveDrawing(this);
    // The scene leaves for the menu 0.2 s later: a quick second tap must not
    // keep the same picture again under the next number.
    if (auto* button = dynamic_cast<eng::Button*>(sender)) button->setTouchEnabled(false);
}

void ColourAndFreeDrawingScene::leave() {
    eng::AudioEngine::getInstance()->stopEffect(drawSoundId);
    if (modeName != kColourMode) {
        replaceSceneWith("the main menu", [] { return HelloWorld::createScene(); });
        return;
    }
    // The number is worked out now and captured by value, so building the next scene needs nothing
    // from this layer.
    const int32_t category = lessonCategory(lessonPath);
    replaceSceneWith("the lesson list of category " + std::to_string(category),
                     [category] { return SelectScene_2::createScene(category); });
}

// --- touch routing ---

eng::Node* ColourAndFreeDrawingScene::openWindow() const {
    // A closing window keeps its tag for 0.3 s beside the opening one; the
    // first in child order is the open one.
    for (const auto& child : rootNode->getChildren())
        if (child->getTag() == kToolWindowTag) return child.get();
    return nullptr;
}

// The order of the tests is the order of priority. A canvas touch that starts no stroke, such as
// one outside all regions in colour mode, ends here and is not offered to the tools.
bool ColourAndFreeDrawingScene::onTouchBegan(eng::Touch* touch) {
    const eng::Vec2 at = touch->getLocation();
    // A window over the canvas takes the touch: it never paints through.
    if (eng::Node* window = openWindow(); window && window->getBoundingBox().containsPoint(at))
        return windowTouchBegan(window, touch);
    if (canvas && canvas->getBoundingBox().containsPoint(at)) return startStroke(touch);
    toolTouchBegan(touch);
    return false;
}

// Finds the item under the finger, starts closing the window and applies the choice. Only a
// sticker returns true, because its touch goes on as a drag; a colour is complete with the first
// contact.
bool ColourAndFreeDrawingScene::windowTouchBegan(eng::Node* window, eng::Touch* touch) {
    const eng::Vec2 local = window->convertToNodeSpace(touch->getLocation());
    const std::string windowName = window->getName();
    // "paintBucketWindow" gives "paintBucket", which is both the node name of the tool and the
    // start of its picture's file name.
    const std::string tool = windowName.substr(0, windowName.size() - std::strlen(kWindowSuffix));
    // A copy: a pick starts the window's close and may add a sticker.
    const std::vector<eng::RefPtr<eng::Node>> items = window->getChildren();
    for (const auto& item : items) {
        // A reference into the item is fine here, as the copied list keeps the item alive for the
        // whole loop.
        const std::string& name = item->getName();
        if (isWindowButton(name)) continue;
        auto* sprite = dynamic_cast<eng::Sprite*>(item.get());
        if (!sprite || !sprite->getBoundingBox().containsPoint(local) || !checkPixelTransparency(sprite, touch))
            continue;
        eng::log(kTag, "%s", name.c_str());
        // While the window is still opening this call does nothing, so the window stays, but the
        // pick below counts all the same.
        disposeWindow("");
        int32_t n = 0;
        const auto parsed = std::from_chars(name.data(), name.data() + name.size(), n);
        // The whole name must be a number: "12" passes, while "12a" stops before the end and is
        // refused.
        if (parsed.ec != std::errc() || parsed.ptr != name.data() + name.size()) {
            eng::logError(kTag, "window item \"%s\" of %s is not a number", name.c_str(), windowName.c_str());
            continue;
        }
        if (windowName == "chartletWindow") {
            placeSticker(sprite, touch);
            return true;
        }
        auto* toolSprite = dynamic_cast<eng::Sprite*>(rootNode->getChildByName(tool));
        if (toolSprite) toolSprite->setTexture(kPictureFolder + tool + "_" + name + ".png");
        if (windowName == "crayonWindow") {
            crayonColourNumber = n;
            currentTool = crayonTool;
            tempToolAction();
        } else if (windowName == "brushWindow") {
            brushColourNumber = n;
            currentTool = brushTool;
            tempToolAction();
        } else if (windowName == "paintBucketWindow") {
            // The paper changes; the tool in hand stays.
            paperColourNumber = n;
            changePaperColour();
        }
    }
    return false;
}

void ColourAndFreeDrawingScene::toolTouchBegan(eng::Touch* touch) {
    // The bounding boxes of the tools and the size bar are in the root's space, so the touch is
    // converted once for all the tests below.
    const eng::Vec2 at = rootNode->convertToNodeSpace(touch->getLocation());
    auto hit = [&](eng::Sprite* tool) {
        return tool && tool->getBoundingBox().containsPoint(at) && checkPixelTransparency(tool, touch);
    };
    // Tapping the crayon or the brush only opens its window; a colour picked there makes it current.
    for (eng::Sprite* tool : {crayonTool, brushTool, paintBucketTool})
        if (hit(tool)) {
            disposeWindow(tool->getName());
            return;
        }
    // The eraser has no window and needs no colour, so the tap itself makes it the current tool.
    if (hit(eraserTool)) {
        disposeWindow("");
        currentTool = eraserTool;
        tempToolAction();
        return;
    }
    if (hit(chartletTool)) {
        disposeWindow(chartletTool->getName());
        return;
    }
    if (!sizeBar || !sizeBar->getBoundingBox().containsPoint(at)) return;
    auto* slider = dynamic_cast<eng::Slider*>(sizeBar->getChildByName("size"));
    if (!slider) return;
    // The bar's two end squares: smaller on the left, bigger on the right.
    const eng::Vec2 world = touch->getLocation();
    // Only the corner is converted; the side of 42 is applied in world units, the same space as
    // the touch point.
    auto inSquare = [&](eng::Vec2 corner) {
        const eng::Vec2 c = sizeBar->convertToWorldSpace(corner);
        return eng::Rect(c.x, c.y, kSizeSquare, kSizeSquare).containsPoint(world);
    };
    // The slider stays within 0..100: a tap at 4 gives 0, and one at 95 gives 100.
    if (inSquare(kSmallerSquare)) slider->setPercent(std::max(0, slider->getPercent() - kSizeStep));
    else if (inSquare(kBiggerSquare)) slider->setPercent(std::min(100, slider->getPercent() + kSizeStep));
}

// --- tool windows ---

bool ColourAndFreeDrawingScene::isBusy(eng::Node* window) const {
    // Opening and closing run under the same action tag, so this is true during either movement
    // and false once the window rests.
    return window->getActionByTag(kWindowAnimationTag) != nullptr;
}

// Acts as a switch for tool windows. With the crayon window at rest, "brush" closes it and opens
// the brush window beside it, "crayon" only closes it, and an empty name closes it and opens
// nothing. With no window open, a tool name opens that tool's window.
void ColourAndFreeDrawingScene::disposeWindow(const std::string& toolName) {
    if (eng::Node* open = openWindow()) {
        // A tap during the movement is dropped, so a window never gets a second closing action on
        // top of the running one.
        if (isBusy(open)) return;
        closeToolWindow(open);
        if (toolName.empty()) return;
    } else if (toolName.empty()) {
        return;
    }
    // The tool's own window, when it is the one just closing, is busy now:
    // tapping the tool of the open window simply closes it.
    if (eng::Node* own = rootNode->getChildByName(toolName + kWindowSuffix)) {
        if (!isBusy(own)) closeToolWindow(own);
        return;
    }
    openToolWindow(toolName);
}

// Shrinks the window back into its tool and then removes it. The node stays in the tree with its
// name and tag until the sequence ends, which is what disposeWindow() relies on to recognise a
// window that is closing.
void ColourAndFreeDrawingScene::closeToolWindow(eng::Node* window) {
    const std::string& name = window->getName();
    eng::Node* tool = rootNode->getChildByName(name.substr(0, name.size() - std::strlen(kWindowSuffix)));
    const eng::Vec2 home = tool ? tool->getPosition() : window->getPosition();
    auto close = eng::Sequence::create(
        eng::Spawn::create(eng::MoveTo::create(kWindowSeconds, home), eng::ScaleTo::create(kWindowSeconds, 0.0f)),
        eng::CallFunc::create([window] { window->removeFromParent(); }));
    if (!close) return;
    close->setTag(kWindowAnimationTag);
    window->runAction(close);
}

// The window starts at its tool with scale 0 and grows while it moves to its resting place. Its
// items and buttons are added at once, in the window's own space, so they travel and scale with
// it.
void ColourAndFreeDrawingScene::openToolWindow(const std::string& tool) {
    eng::Node* toolNode = rootNode->getChildByName(tool);
    eng::RefPtr<eng::Sprite> window = eng::Sprite::create(kPictureFolder + tool + kWindowSuffix + "_1.png");
    if (!toolNode || !window) {
        eng::logError(kTag, "no window for the tool \"%s\"", tool.c_str());
        return;
    }
    window->setPosition(toolNode->getPosition());
    window->setScale(0.0f);
    window->setName(tool + kWindowSuffix);
    // openWindow() searches by this tag and turnWindowPage() checks it; a window without it would
    // not be found when a touch arrives.
    window->setTag(kToolWindowTag);
    rootNode->addChild(window);
    // On a screen of 960 by 640 the resting point would be (480, 260).
    auto open = eng::Spawn::create(
        eng::MoveTo::create(kWindowSeconds, {screenSize.width / 2, screenSize.height / 2 + kWindowRiseY}),
        eng::ScaleTo::create(kWindowSeconds, 1.0f));
    if (open) {
        open->setTag(kWindowAnimationTag);
        window->runAction(open);
    }
    if (tool == "crayon" || tool == "brush") addHitAreas(window.get(), false);
    else if (tool == "paintBucket") addHitAreas(window.get(), true);
    else if (tool == "chartlet") addStickers(window.get(), 1, 10);
    const eng::Size size = window->getContentSize();
    // Crayon and brush have 16 colours on two pages of 8, and the stickers are split into 10 and
    // 9. The paint bucket's 8 colours fit on one page.
    if (tool == "crayon" || tool == "brush" || tool == "chartlet")
        addWindowButton(window.get(), "windowNext", "select_1/btn_1.png", "select_1/btn_2.png",
                        {size.width - kPageButtonInset, size.height / 2});
    addWindowButton(window.get(), "close", "colourAndFreeDrawing/close_1.png", "colourAndFreeDrawing/close_2.png",
                    {size.width - kCloseButtonInset.x, size.height - kCloseButtonInset.y});
}

// The areas are invisible sprites that only serve to find the touched colour, and their names are
// the colour numbers. Page two uses the same eight nodes under new numbers.
void ColourAndFreeDrawingScene::addHitAreas(eng::Node* window, bool paintBucket) {
    for (int i = 1; i <= 8; ++i) {
        // Four columns, two rows; 1..4 on top.
        const int column = i % 4 == 0 ? 4 : i % 4, row = (8 - i) / 4;
        // Crayon area 1 is in column 1, row 1, with its centre at (120, 370); area 6 is in column
        // 2, row 0, at (286, 180).
        const eng::Vec2 centre = paintBucket ? eng::Vec2(column * 165.0f - 35, row * 194.0f + 166)
                                             : eng::Vec2(column * 166.0f - 46, row * 190.0f + 180);
        eng::RefPtr<eng::Sprite> area = eng::Sprite::create();
        if (!area) return;
        // Each size is smaller than the spacing of the centres (110 against 166, 135 against 165),
        // so the areas do not overlap and a touch picks at most one colour.
        area->setTextureRect(paintBucket ? eng::Rect(0, 0, 135, 140) : eng::Rect(0, 0, 110, 150));
        area->setVisible(false);
        area->setName(std::to_string(i));
        area->setPosition(centre);
        window->addChild(area);
    }
}

// The range must lie within 1..19, because k - 1 indexes the table of centres without a check.
void ColourAndFreeDrawingScene::addStickers(eng::Node* window, int first, int last) {
    for (int k = first; k <= last; ++k) {
        eng::RefPtr<eng::Sprite> sticker =
            eng::Sprite::create(kPictureFolder + std::string("chartlet_") + std::to_string(k) + ".png");
        if (!sticker) continue;  // logged by the loader; the other stickers still show
        sticker->setName(std::to_string(k));
        sticker->setPosition(kStickerCentres[size_t(k - 1)]);
        window->addChild(sticker);
    }
}

void ColourAndFreeDrawingScene::addWindowButton(eng::Node* window, const char* name, const char* normal,
                                                const char* pressed, eng::Vec2 at) {
    eng::RefPtr<eng::Button> button = eng::Button::create(normal, pressed, "");
    if (!button) return;
    button->setName(name);
    button->setPosition(at);
    button->addTouchEventListener([this](eng::Ref* sender, eng::TouchEventType phase) { btnCallback(sender, phase); });
    window->addChild(button);
}

// Colour windows keep their hit areas and only change picture and numbers: area 3 becomes 11 on
// page two and 3 again on page one. The sticker window removes the stickers of one page and
// creates those of the other.
void ColourAndFreeDrawingScene::turnWindowPage(eng::Node* pageButton, bool forward) {
    // The window the button belongs to: the open one, or the one opening
    // beside a closing window.
    eng::Node* window = pageButton ? pageButton->getParent() : nullptr;
    if (!window || window->getTag() != kToolWindowTag) return;
    const std::string name = window->getName();
    const bool colours = name == "crayonWindow" || name == "brushWindow" || name == "paintBucketWindow";
    if (colours) {
        if (auto* picture = dynamic_cast<eng::Sprite*>(window))
            picture->setTexture(kPictureFolder + name + (forward ? "_2.png" : "_1.png"));
    }
    pageButton->setPositionX(forward ? 0.0f : window->getContentSize().width - kPageButtonInset);
    pageButton->setScaleX(forward ? -1.0f : 1.0f);
    // The new name makes the next tap turn the other way. Forward and back therefore alternate,
    // which keeps the colour numbers within 1..16.
    pageButton->setName(forward ? "windowPrev" : "windowNext");
    if (colours) {
        for (const auto& item : window->getChildren()) {
            if (isWindowButton(item->getName())) continue;
            int n = 0;
            const std::string& itemName = item->getName();
            if (std::from_chars(itemName.data(), itemName.data() + itemName.size(), n).ec != std::errc()) continue;
            item->setName(std::to_string(forward ? n + 8 : n - 8));
        }
        return;
    }
    if (name == "chartletWindow") {
        const int goneFirst = forward ? 1 : 11, goneLast = forward ? 10 : 19;
        for (int k = goneFirst; k <= goneLast; ++k) window->removeChildByName(std::to_string(k));
        addStickers(window, forward ? 11 : 1, forward ? 19 : 10);
    }
}

// Puts a copy of the sticker into a DrawNode of its own, so that undo, redo and clear handle it
// like a stroke. The clipping node cuts off whatever reaches past the canvas.
void ColourAndFreeDrawingScene::placeSticker(eng::Sprite* sticker, eng::Touch* touch) {
    if (!canvas) return;
    eng::ClippingNode* clipper = clipperFor(canvas, kStickerThreshold);
    if (!clipper) return;
    eng::RefPtr<eng::DrawNode> step = eng::DrawNode::create();
    eng::RefPtr<eng::Sprite> placed = eng::Sprite::createWithSpriteFrame(sticker->getSpriteFrame().get());
    // Both nodes are checked before anything is added, so a failure leaves no empty undo step
    // behind.
    if (!step || !placed) return;
    step->setLineWidth(kStrokeLineWidth);
    clipper->addChild(step);
    strokes.push_back(step);
    placed->setPosition(canvas->convertToNodeSpace(touch->getLocation()));
    step->addChild(placed);
    // From here on the moves and the end of this touch go to the sticker instead of drawing.
    draggedSticker = placed;
    discardUndone();
}

// --- undo, redo, clear ---

void ColourAndFreeDrawingScene::undo() {
    if (strokes.empty()) return;
    strokes.back()->setVisible(false);
    // The last undone stroke is the first to come back: with A, B, C drawn, two undos leave A, and
    // a redo shows B.
    undoneStrokes.push_back(std::move(strokes.back()));
    strokes.pop_back();
}

void ColourAndFreeDrawingScene::redo() {
    if (undoneStrokes.empty()) return;
    undoneStrokes.back()->setVisible(true);
    strokes.push_back(std::move(undoneStrokes.back()));
    undoneStrokes.pop_back();
}

void ColourAndFreeDrawingScene::clearDrawing() {
    // The clipping nodes, the paper colour and the eraser registry stay.
    for (const auto& stroke : strokes) removeForGood(stroke.get());
    // Undone strokes are hidden but still children of their clipping nodes, so they have to be
    // removed as well.
    for (const auto& undone : undoneStrokes) removeForGood(undone.get());
    strokes.clear();
    undoneStrokes.clear();
}

void ColourAndFreeDrawingScene::removeForGood(eng::DrawNode* stroke) {
    stroke->removeFromParent();
    // An eraser stroke stays registered (and is redrawn at a new paper
    // colour) but is never shown again: it keeps its segments, no picture.
    stroke->releaseRaster();
}

// --- strokes ---

bool ColourAndFreeDrawingScene::startStroke(eng::Touch* touch) {
    // The two lists collect the segments of one touch. Leftovers would be registered as part of
    // the next eraser stroke.
    strokeStarts.clear();
    strokeEnds.clear();
    eng::Sprite* target = getTouchImg(touch);
    if (!target) return false;
    if (!createClipper(target)) return false;
    // Comes after the new stroke is certain, so a touch that paints nothing leaves redo available.
    discardUndone();
    const eng::Vec2 at = touch->getLocation();
    if (trail) {
        // Without the reset the trail would run from where the last stroke ended to the new
        // starting point.
        trail->reset();
        trail->setPosition(at);
    }
    sparkle = eng::ParticleEffect::create(kSparkleFile);
    if (sparkle) {
        sparkle->setPosition(at);
        sparkle->setAutoRemoveOnFinish(true);
        rootNode->addChild(sparkle, kSparkleZOrder);
    }
    return true;
}

// In free drawing the whole canvas is the target. In colour mode a null result means no region was
// hit, and startStroke() then refuses the touch.
eng::Sprite* ColourAndFreeDrawingScene::getTouchImg(eng::Touch* touch) {
    if (modeName != kColourMode) return canvas;
    const eng::Vec2 local = canvas->convertToNodeSpace(touch->getLocation());
    // Regions may overlap: the first in file order with paint under the finger wins.
    for (const auto& region : regionSprites)
        if (region->getBoundingBox().containsPoint(local) && checkPixelTransparency(region.get(), touch))
            return region.get();
    return nullptr;
}

bool ColourAndFreeDrawingScene::checkPixelTransparency(eng::Sprite* sprite, eng::Touch* touch) {
    // The leading :: selects the free function; without it the method would call itself without
    // end.
    return ::checkPixelTransparency(sprite, touch);
}

// Each target has one clipping node, found again by name, and its strokes gather there. The
// threshold takes effect only when the node is created; a later call gets the existing node as it
// is.
eng::ClippingNode* ColourAndFreeDrawingScene::clipperFor(eng::Sprite* sprite, float alphaThreshold) {
    const std::string name = "clipper" + sprite->getName();
    if (auto* existing = dynamic_cast<eng::ClippingNode*>(canvas->getChildByName(name))) return existing;
    eng::RefPtr<eng::Sprite> stencil = eng::Sprite::createWithSpriteFrame(sprite->getSpriteFrame().get());
    eng::RefPtr<eng::ClippingNode> clipper = eng::ClippingNode::create(stencil);
    if (!stencil || !clipper) {
        eng::logError(kTag, "no clipping node for \"%s\": nothing is painted there", sprite->getName().c_str());
        return nullptr;
    }
    // The stencil is placed like the region picture it copies, so the mask lies exactly over the
    // region.
    stencil->setPosition(canvasCentre());
    clipper->setInverted(false);
    clipper->setAlphaThreshold(alphaThreshold);
    // At the origin, the clipping node's children can use canvas coordinates directly, as
    // onTouchMoved() does.
    clipper->setPosition(0, 0);
    clipper->setName(name);
    canvas->addChild(clipper);
    return clipper.get();
}

// Adds a new, empty stroke under the target's clipping node and returns it. One touch makes one
// node, which is also one undo step.
eng::DrawNode* ColourAndFreeDrawingScene::createClipper(eng::Sprite* sprite) {
    eng::ClippingNode* clipper = clipperFor(sprite, kStencilThreshold);
    if (!clipper) return nullptr;
    eng::RefPtr<eng::DrawNode> stroke = eng::DrawNode::create();
    if (!stroke) return nullptr;
    stroke->setLineWidth(kStrokeLineWidth);
    clipper->addChild(stroke);
    strokes.push_back(stroke);
    return stroke.get();
}

// Called once something new has been drawn: the undone strokes no longer follow on from the
// visible drawing.
void ColourAndFreeDrawingScene::discardUndone() {
    for (const auto& undone : undoneStrokes) removeForGood(undone.get());
    undoneStrokes.clear();
}

eng::Vec2 ColourAndFreeDrawingScene::canvasCentre() const {
    // In the canvas's own space, like the lesson pictures the stencils copy.
    const eng::Size own = canvas->getContentSize();
    return {own.width / 2, own.height / 2};
}

eng::Color4F ColourAndFreeDrawingScene::paperColour() const {
    // The clamp keeps the index inside the table for any number; 8 gives index 7.
    const eng::Color3B& c = paperColours[size_t(std::clamp(paperColourNumber, 1, int32_t(paperColours.size())) - 1)];
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f};
}

// Works out radius and colour for a single segment. It runs on each move, so the brush varies
// within one stroke, and a moved slider takes effect at once. Without a slider the size counts as
// 0.
ColourAndFreeDrawingScene::Segment ColourAndFreeDrawingScene::toolSegment() {
    const auto* slider = sizeBar ? dynamic_cast<eng::Slider*>(sizeBar->getChildByName("size")) : nullptr;
    const int p = slider ? slider->getPercent() : 0;
    auto pick = [](const auto& table, int32_t number) { return table[size_t(std::clamp(number, 1, 16) - 1)]; };
    // The null test matters: if the eraser sprite and the current tool were both missing, two null
    // pointers would compare equal and the child would erase instead of draw.
    if (currentTool && currentTool == eraserTool) return {kEraserRadius, paperColour()};
    if (currentTool && currentTool == brushTool) {
        // The radius's number first, then the four channel offsets, in this order.
        const int r = std::rand() % 600;
        // At 50 percent the radius lies between 5 and 10.99: (400 + 0) / 100 + 1 up to (400 + 599)
        // / 100 + 1.
        const float radius = float((8.0 * p + r) / 100.0 + 1.0);
        eng::Color4F c = pick(brushColours, brushColourNumber);
        // Each channel shifts by -0.05 to 0.049 and is clamped, so an opaque colour ends up with
        // an alpha between 0.95 and 1.
        for (float* channel : {&c.r, &c.g, &c.b, &c.a}) {
            const float offset = float(std::rand() % 100) / 1000.0f - 0.05f;
            *channel = std::clamp(*channel + offset, 0.0f, 1.0f);
        }
        return {radius, c};
    }
    // Crayon strokes have a steady width, 7 at 50 percent and 13 at 100. This is also the result
    // when no tool is current.
    return {float(p) * 0.12f + 1.0f, pick(crayonColours, crayonColourNumber)};
}

void ColourAndFreeDrawingScene::onTouchMoved(eng::Touch* touch) {
    if (draggedSticker) {
        if (canvas) draggedSticker->setPosition(canvas->convertToNodeSpace(touch->getLocation()));
        return;
    }
    if (strokes.empty()) {
        // "delete" pressed by a second finger during the stroke: nothing to draw into.
        eng::log(kTag, "segment dropped: no stroke to draw it into");
    } else if (canvas) {
        // Starting from the previous touch point joins each segment to the one before it, so a
        // fast finger leaves no gaps.
        const eng::Vec2 a = canvas->convertToNodeSpace(touch->getPreviousLocation());
        const eng::Vec2 b = canvas->convertToNodeSpace(touch->getLocation());
        const Segment seg = toolSegment();
        strokes.back()->drawSegment(a, b, seg.radius, seg.colour);
        // Only eraser segments are remembered, since no other strokes are redrawn when the paper
        // changes.
        if (currentTool && currentTool == eraserTool) {
            strokeStarts.push_back(a);
            strokeEnds.push_back(b);
        }
    }
    eng::AudioEngine::getInstance()->resumeEffect(drawSoundId);
    lastTouchPoint = touch->getLocation();
    if (trail) trail->setPosition(touch->getLocation());
    if (sparkle) sparkle->setPosition(touch->getLocation());
}

void ColourAndFreeDrawingScene::onTouchEnded(eng::Touch* touch) {
    if (sparkle) {
        sparkle->removeFromParent();
        sparkle = nullptr;
    }
    if (draggedSticker) {
        if (canvas) draggedSticker->setPosition(canvas->convertToNodeSpace(touch->getLocation()));
        draggedSticker = nullptr;
        // The return keeps a sticker out of the eraser registry. The eraser may still be the
        // current tool, and the sticker's node would otherwise be taken for its latest stroke.
        return;
    }
    if (currentTool && currentTool == eraserTool) {
        if (strokes.empty()) {
            eng::log(kTag, "eraser stroke not registered: no stroke left (cleared while drawing)");
            return;
        }
        // The three registry lists run in parallel, so index k must mean the same stroke in all of
        // them. The node is shared with the undo list, while the points are copied because the
        // next touch clears the originals.
        eraserStrokes.push_back(strokes.back());
        eraserStrokeStarts.push_back(strokeStarts);
        eraserStrokeEnds.push_back(strokeEnds);
    }
}

void ColourAndFreeDrawingScene::changePaperColour() {
    if (canvas) {
        const eng::Color4F c = paperColour();
        // Adding 0.5 rounds to the nearest whole number, so 187 survives the trip through 187 /
        // 255; plain truncation could turn it into 186.
        canvas->setColor({uint8_t(c.r * 255.0f + 0.5f), uint8_t(c.g * 255.0f + 0.5f), uint8_t(c.b * 255.0f + 0.5f)});
    }
    // The eraser paints with the paper, so its strokes follow the paper
    // (also the hidden ones, which stay hidden).
    const eng::Color4F paper = paperColour();
    for (size_t k = 0; k < eraserStrokes.size(); ++k) {
        eng::DrawNode* stroke = eraserStrokes[k].get();
        // The old segments have to go first, or the new paper colour would be drawn on top of the
        // previous one.
        stroke->clear();
        const auto& starts = eraserStrokeStarts[k];
        const auto& ends = eraserStrokeEnds[k];
        for (size_t i = 0; i < starts.size() && i < ends.size(); ++i)
            stroke->drawSegment(starts[i], ends[i], kEraserRadius, paper);
    }
}
