/*
 * Lets the child trace a lesson picture step by step and then moves on to the colouring scene. A
 * touch draws a thick line into the stencil of a clipping node, which uncovers the step's black
 * picture, and strikes out the trace points near the finger. Once under a tenth of the points is
 * left, nextStep() swaps in the next thumbnail, guide, black picture and points, or calls finish()
 * after the last step. The number of thumbnails found decides how many steps are traced, and
 * stepNumber above thumbnailCount is the sign that tracing is over.
 */
#include "lessons/drawing_layer.h"

#include <algorithm>
#include <new>

#include "colouring/colour_and_free_drawing_scene.h"
#include "engine/actions/actions.h"
#include "engine/base/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/touch_listener.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "shell/scene_flow.h"

namespace {

constexpr const char* kTag = "DrawingLayer";
constexpr const char* kWindowPicture = "iearnDrawing/drawing/window.png";
constexpr const char* kWindowName = "templateWindow";
constexpr const char* kBlinkName = "blinkImg";
constexpr const char* kGuideName = "templateImg";
constexpr const char* kClipperName = "clipper";
const eng::Vec2 kWindowPosition{1000, 431};
constexpr float kThumbnailDropY = 17;  // thumbnails sit this far below the window's centre
constexpr float kPictureDropY = 60;    // the pictures sit this far below the screen's centre
const eng::Color3B kGuideTint{112, 220, 255};
const eng::Color3B kBlinkTint{255, 0, 0};
constexpr float kFingerRadius = 20;    // of the drawn path, and half the hit square's edge
constexpr float kFinishSeconds = 0.5f;
// The buttons of the hub that keep their touches: nothing is drawn over them.
const char* const kHubButtons[] = {"return", "demonstration", "drawing"};

// A cut of the lesson path that is empty, not a throw, when the path is short.
std::string cut(const std::string& s, size_t from, size_t count) {
    // substr throws only when the start lies beyond the end; a count that reaches too far is
    // simply shortened.
    return from <= s.size() ? s.substr(from, count) : std::string();
}

eng::Vec2 thumbnailPlace(const eng::Node& window) {
    const eng::Size box = window.getBoundingBox().size;
    return {box.width / 2, box.height / 2 - kThumbnailDropY};
}

}  // namespace

// init() already loads data and pictures by lessonPath, so the fields are set in the set-up
// call-back and not on the finished layer.
eng::RefPtr<DrawingLayer> DrawingLayer::createScene(const std::string& lessonPath, eng::Node* hubRoot) {
    return eng::createNode<DrawingLayer>([&](DrawingLayer& l) {
        l.lessonPath = lessonPath;
        l.hubRoot = hubRoot;
    });
}

// Puts "/drawing" between the first 12 characters and the next 4: "iearnDrawing/3/2" with n = 1
// gives "iearnDrawing/drawing/3/2/1.png". Characters after the sixteenth play no part.
std::string DrawingLayer::thumbnailPath(const std::string& lessonPath, int32_t n) {
    return cut(lessonPath, 0, 12) + "/drawing" + cut(lessonPath, 12, 4) + "/" + std::to_string(n) + ".png";
}

std::vector<std::string> DrawingLayer::picturesToOpen(const std::string& lessonPath) {
    std::vector<std::string> pictures = {kWindowPicture};
    auto* files = eng::FileUtils::getInstance();
    // Thumbnails are numbered from 1 without gaps; the first missing number ends the list, just as
    // it ends the count in createTemplateWindow().
    for (int32_t n = 1;; ++n) {
        std::string thumbnail = thumbnailPath(lessonPath, n);
        if (!files->isFileExist(thumbnail)) break;
        pictures.push_back(std::move(thumbnail));
    }
    pictures.push_back(lessonPath + "/1.png");
    return pictures;
}

std::string DrawingLayer::stepPicture(int32_t n) const {
    return lessonPath + "/" + std::to_string(n) + ".png";
}

// The order matters: nextStep() takes its points from dataManager, compares against thumbnailCount
// and uses the window without a null check, so the data and the window must both exist before it
// runs.
bool DrawingLayer::init() {
    if (!Layer::init()) return false;
    visibleSize = eng::Director::getInstance()->getVisibleSize();
    dataManager = std::make_unique<DataManager>(lessonPath);

    listener_ = eng::EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(false);  // the hub's "coloring" button still gets its touch
    listener_->onTouchBegan = [this](eng::Touch* t) { return onTouchBegan(t); };
    listener_->onTouchMoved = [this](eng::Touch* t) { onTouchMoved(t); };
    listener_->onTouchEnded = [this](eng::Touch* t) { onTouchEnded(t); };
    listener_->onTouchCancelled = [this](eng::Touch* t) { onTouchCancelled(t); };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_, this);

    createTemplateWindow();
    nextStep();
    return true;
}

void DrawingLayer::createTemplateWindow() {
    eng::RefPtr<eng::Node> window = eng::Sprite::create(kWindowPicture);
    if (!window) {
        // The steps are still counted and traced; only their thumbnails cannot be seen.
        eng::logError(kTag, "no window picture '%s'; the thumbnails have no frame", kWindowPicture);
        window = eng::Sprite::create();
    }
    window->setPosition(kWindowPosition);
    window->setName(kWindowName);
    addChild(window);

    const eng::Vec2 at = thumbnailPlace(*window);
    auto* files = eng::FileUtils::getInstance();
    for (int32_t n = 1;; ++n) {
        const std::string thumbnail = thumbnailPath(lessonPath, n);
        if (!files->isFileExist(thumbnail)) break;
        auto sprite = eng::Sprite::create(thumbnail);
        if (!sprite) {
            eng::logError(kTag, "thumbnail '%s' cannot be loaded; tracing stops before step %d", thumbnail.c_str(),
                          int(n));
            // Stops instead of skipping, because thumbnailCount must equal the last usable step
            // number. If 3.png of five cannot be loaded, the count stays 2 and tracing ends after
            // step 2.
            break;
        }
        sprite->setPosition(at);
        // The number serves as the node name; nextStep() looks up "1" to copy its scale.
        sprite->setName(std::to_string(n));
        sprite->setColor(eng::Color3B::black());
        window->addChild(sprite);
        ++thumbnailCount;
    }
    if (thumbnailCount == 0)
        eng::logError(kTag, "'%s' has no thumbnails (%s): nothing to trace", lessonPath.c_str(),
                      thumbnailPath(lessonPath, 1).c_str());
}

// Runs once from init() for the first step and then from detectionCollision() whenever a step is
// done. Past the last step it leaves stepNumber at thumbnailCount + 1, which the touch handlers
// test.
void DrawingLayer::nextStep() {
    ++stepNumber;
    if (stepNumber > thumbnailCount) {
        finish();
        return;
    }

    eng::Node* window = getChildByName(kWindowName);  // made before the first step
    const std::string thumbnail = thumbnailPath(lessonPath, stepNumber);
    // One red sprite serves every step: only its texture changes, so the endless blinking started
    // with it goes on undisturbed.
    if (auto* blink = window->getChildByName<eng::Sprite>(kBlinkName)) {
        blink->setTexture(thumbnail);
    } else if (auto sprite = eng::Sprite::create(thumbnail)) {
        sprite->setPosition(thumbnailPlace(*window));
        sprite->setName(kBlinkName);
        if (eng::Node* first = window->getChildByName("1")) sprite->setScale(first->getScaleX(), first->getScaleY());
        sprite->setColor(kBlinkTint);
        window->addChild(sprite);
        sprite->runAction(eng::RepeatForever::create(eng::Blink::create(1, 1)));
    }

    const std::string picture = stepPicture(stepNumber);
    if (auto* guide = getChildByName<eng::Sprite>(kGuideName)) {
        guide->setTexture(picture);  // keeps the old picture (and logs) when it cannot be loaded
    } else {
        // Set even without a guide, so the black pictures still land where the guide would be.
        templatePosition = eng::Vec2(visibleSize.width / 2, visibleSize.height / 2 - kPictureDropY);
        if (auto sprite = eng::Sprite::create(picture)) {
            sprite->setPosition(templatePosition);
            sprite->setName(kGuideName);
            addChild(sprite);
            sprite->setColor(kGuideTint);
            templatePosition = sprite->getPosition();
            sprite->setVisible(true);
        }
    }

    // Comes after the guide block, since the black pictures are placed at templatePosition, which
    // the first step sets there.
    createClipper();

    remainingPoints = dataManager->getCollisionPointVector();
    // A tenth of the step's points, worked out in float so that small counts do not round to zero.
    // With 50 points the threshold is 5 and the step is done when 4 are left; with 5 points it is
    // 0.5, so each of them must be hit.
    completionThreshold = float(remainingPoints.size()) / 100 * 10;
    if (remainingPoints.empty())
        eng::log(kTag, "step %d of '%s' has no trace points: the first touch completes it", int(stepNumber),
                 lessonPath.c_str());
}

// The first call builds the clipping node and its stencil; later calls reuse both and only change
// what they hold.
void DrawingLayer::createClipper() {
    if (!clipper) {
        auto stencil = eng::Node::create();
        stencil->setPosition(0, 0);
        clipper = eng::ClippingNode::create(stencil);
        clipper->setInverted(false);
        clipper->setAlphaThreshold(1);  // the drawn shape alone decides
        clipper->setName(kClipperName);
        clipper->setPosition(0, 0);
        addChild(clipper);
        traceNode = eng::DrawNode::create();
        traceNode->setLineWidth(2);
        stencil->addChild(traceNode);
    } else {
        // Without this the strokes of the finished step would uncover parts of the next picture at
        // once.
        traceNode->clear();
        clipper->removeAllChildren();
        // The finished step stays in full, outside the clipping node.
        if (auto done = eng::Sprite::create(stepPicture(stepNumber - 1))) {
            done->setColor(eng::Color3B::black());
            done->setPosition(templatePosition);
            addChild(done);
        }
    }
    if (auto black = eng::Sprite::create(stepPicture(stepNumber))) {
        black->setColor(eng::Color3B::black());
        black->setPosition(templatePosition);
        clipper->addChild(black);
    }
}

void DrawingLayer::finish() {
    // Both can still be null here: with no thumbnails, init() gets to this point before
    // createClipper() has ever run.
    if (traceNode) traceNode->removeFromParent();
    if (clipper) clipper->removeAllChildren();
    if (thumbnailCount == 0) return;  // nothing was traced: the child leaves by the hub's buttons

    // A step counts as done with some points still untouched, so the whole picture is shown in
    // place of the partly uncovered one.
    if (auto last = eng::Sprite::create(stepPicture(thumbnailCount))) {
        last->setColor(eng::Color3B::black());
        last->setPosition(templatePosition);
        addChild(last);
    }
    runAction(eng::Sequence::create(eng::DelayTime::create(kFinishSeconds), eng::CallFunc::create([this] {
        replaceSceneWith("the colouring scene of '" + lessonPath + "'",
                         [this] { return ColourAndFreeDrawingScene::createScene("ColourScene", lessonPath); });
    })));
}

// Strikes out the points inside a 40 x 40 square around the finger: a touch at (500, 300) covers x
// 480 to 520 and y 280 to 320. Touch positions are compared with the points unconverted, so the
// two match while the layer sits at the origin.
void DrawingLayer::detectionCollision(eng::Touch* touch) {
    const eng::Vec2 at = touch->getLocation();
    const eng::Rect square(at.x - kFingerRadius, at.y - kFingerRadius, 2 * kFingerRadius, 2 * kFingerRadius);
    std::erase_if(remainingPoints, [&](const eng::Vec2& p) { return square.containsPoint(p); });
    // A step without trace points would never be done by the count alone.
    if (remainingPoints.empty() || float(remainingPoints.size()) < completionThreshold) nextStep();
}

bool DrawingLayer::isOverHubButton(eng::Vec2 location) const {
    if (!hubRoot) return false;
    // A button's bounding box is given in its parent's coordinates, so the touch has to be brought
    // into the hub root's space first.
    const eng::Vec2 inRoot = hubRoot->convertToNodeSpace(location);
    for (const char* name : kHubButtons) {
        eng::Node* button = hubRoot->getChildByName(name);
        if (button && button->getBoundingBox().containsPoint(inRoot)) return true;
    }
    return false;
}

void DrawingLayer::drawFinger(eng::Touch* touch, const eng::Color4F& color) {
    // Joining the previous and current positions keeps the line unbroken when the finger moves far
    // between two events.
    if (traceNode) traceNode->drawSegment(touch->getPreviousLocation(), touch->getLocation(), kFingerRadius, color);
}

bool DrawingLayer::onTouchBegan(eng::Touch* touch) {
    const eng::Vec2 at = touch->getLocation();
    // The rectangle moves with the layer: with a 1000 wide screen and the layer at x = 1000 it
    // spans 1000 to 2000, so a touch at 500 is refused.
    if (!eng::Rect(getPosition(), visibleSize).containsPoint(at)) return false;  // off screen
    if (isOverHubButton(at)) return false;
    if (stepNumber > thumbnailCount) return false;  // tracing is over
    // Drawn before the hit test, because that may start the next step and clear the stencil; drawn
    // afterwards, the mark would land in the new step.
    drawFinger(touch, eng::Color4F::white());
    detectionCollision(touch);
    return true;
}

void DrawingLayer::onTouchMoved(eng::Touch* touch) {
    // Checked again here because the finger may still be down after its own move completed the
    // last step. Hub buttons are checked only at the start of a touch, so a line begun elsewhere
    // may run across them.
    if (stepNumber > thumbnailCount) return;
    // Black or white alike: the stencil only uses the drawn shape.
    drawFinger(touch, eng::Color4F::black());
    detectionCollision(touch);
}
