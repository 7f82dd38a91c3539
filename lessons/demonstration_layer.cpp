#include "lessons/demonstration_layer.h"

#include <new>

#include "engine/actions/actions.h"
#include "engine/base/log.h"
#include "engine/io/texture_cache.h"
#include "engine/scene/clipping_node.h"
#include "engine/scene/director.h"
#include "lessons/actions/move_curve.h"
#include "lessons/actions/move_oval.h"
#include "lessons/actions/move_straight_line.h"

namespace {

constexpr const char* kTag = "DemonstrationLayer";
constexpr const char* kPenPicture = "iearnDrawing/pen.png";
constexpr const char* kGuideName = "templateImg";
const eng::Color3B kGuideTint{112, 220, 255};
constexpr float kPictureDropY = 60;  // the pictures sit this far below the screen's centre

// The arc of one item of an ellipse stroke: centre at the stroke's start, the
// item's point giving the two radii, drawn in the stroke's size and colour.
eng::RefPtr<MoveOval> ovalItem(const MyData& stroke, eng::Vec2 radii, float seconds, eng::DrawNode* draw) {
    OvalConfig config{stroke.startPoint, radii.x, radii.y, true};
    auto oval = MoveOval::create(seconds, config);
    oval->setS_Size(stroke.size);
    oval->setC_color4f(stroke.color);
    oval->setDraw(draw);
    oval->angleConversion(stroke.angle);
    return oval;
}

}  // namespace

eng::RefPtr<DemonstrationLayer> DemonstrationLayer::createScene(const std::string& lessonPath) {
    return eng::createNode<DemonstrationLayer>([&](DemonstrationLayer& l) { l.lessonPath = lessonPath; });
}

DemonstrationLayer::~DemonstrationLayer() {
    // The pen's call-backs point at this layer: none may outlive it, even if
    // someone else still holds the pen.
    if (pen && eng::Director::peekInstance()) pen->stopAllActions();
}

bool DemonstrationLayer::init() {
    if (!Layer::init()) return false;
    visibleSize = eng::Director::getInstance()->getVisibleSize();
    dataManager = std::make_unique<DataManager>(lessonPath);

    pen = eng::Sprite::create(kPenPicture);
    if (!pen) {
        // Without its picture the pen still has to carry the strokes, or
        // nothing would ever be revealed; it just cannot be seen.
        eng::logError(kTag, "no pen picture '%s'; the pen is invisible", kPenPicture);
        pen = eng::Sprite::create();
    }
    pen->setAnchorPoint({0.07f, 0.03f});  // the tip, near the bottom-left corner
    pen->setGlobalZOrder(100);            // above the pictures of every step
    addChild(pen);

    createDrawNode();
    start_move();
    return true;
}

std::vector<std::string> DemonstrationLayer::picturesToOpen(const std::string& lessonPath) {
    return {kPenPicture, stepPicture(lessonPath, 1)};
}

std::string DemonstrationLayer::stepPicture(const std::string& lessonPath, int32_t n) {
    return lessonPath + "/" + std::to_string(n) + ".png";
}

void DemonstrationLayer::createDrawNode() {
    ++stepNumber;
    const std::string picture = stepPicture(lessonPath, stepNumber);
    // The next step's picture is decoded while this one plays.
    if (stepNumber < dataManager->stepCount)
        eng::TextureCache::getInstance()->prefetch({stepPicture(lessonPath, stepNumber + 1)});
    const eng::Vec2 at(visibleSize.width / 2, visibleSize.height / 2 - kPictureDropY);

    if (auto* guide = getChildByName<eng::Sprite>(kGuideName)) {
        guide->setTexture(picture);  // keeps the old picture (and logs) when it cannot be loaded
    } else if (auto sprite = eng::Sprite::create(picture)) {
        sprite->setPosition(at);
        sprite->setName(kGuideName);
        addChild(sprite);
        sprite->setColor(kGuideTint);
        sprite->setVisible(true);
    }

    auto stencil = eng::Node::create();
    stencil->setPosition(0, 0);
    auto clipper = eng::ClippingNode::create(stencil);
    clipper->setInverted(false);
    clipper->setAlphaThreshold(1);  // the drawn shape alone decides
    addChild(clipper);

    if (auto black = eng::Sprite::create(picture)) {
        black->setColor(eng::Color3B::black());
        clipper->addChild(black);
        black->setPosition(at);
    }

    auto drawNode = eng::DrawNode::create();
    drawNode->setLineWidth(2);
    stencil->addChild(drawNode);
    drawNodes.push_back(drawNode);
}

// Strokes that draw nothing are passed over in this loop, not by the move
// methods and start_move calling each other once per stroke: a lesson with
// thousands of them in a row must not take a stack frame for each.
void DemonstrationLayer::start_move() {
    for (;;) {
        currentStroke = dataManager->getData();
        while (currentStroke.type == int32_t(StrokeType::EndOfStep)) {
            if (stepNumber >= dataManager->stepCount) {
                ++stepNumber;
                runEnding();
                return;
            }
            pen->stopAllActions();
            pen->setScale(1);
            pen->setRotation(0);
            createDrawNode();
            currentStroke = dataManager->getData();
            if (currentStroke.type == int32_t(StrokeType::EndOfStep))
                eng::log(kTag, "step %d of '%s' has no strokes; going on", int(stepNumber), lessonPath.c_str());
        }
        if (beginStroke()) return;
    }
}

void DemonstrationLayer::switch_move() {
    if (!beginStroke()) start_move();
}

bool DemonstrationLayer::beginStroke() {
    switch (currentStroke.type) {
        case int32_t(StrokeType::Ellipse):
            return drawNextOval(false);
        case int32_t(StrokeType::Polyline):
            pen->setPosition(currentStroke.startPoint);
            // The first point stands for the start point the pen is put on.
            if (!currentStroke.pointVector.empty()) currentStroke.pointVector.erase(currentStroke.pointVector.begin());
            return drawNextLine();
        case int32_t(StrokeType::Curve):
            return drawCurve();
        case int32_t(StrokeType::PartialEllipse):
            return drawNextOval(true);
        case int32_t(StrokeType::EndOfStep):
            return true;  // only reached after the ending: nothing left to draw
        default:
            eng::logError(kTag, "stroke type %d in step %d of '%s' is unknown; skipped", int(currentStroke.type),
                          int(stepNumber), lessonPath.c_str());
            return false;
    }
}

void DemonstrationLayer::move_Yuan() {
    if (!drawNextOval(false)) start_move();
}

void DemonstrationLayer::move_IncompleteRound() {
    if (!drawNextOval(true)) start_move();
}

void DemonstrationLayer::move_bian() {
    if (!drawNextLine()) start_move();
}

void DemonstrationLayer::move_xiang() {
    if (!drawCurve()) start_move();
}

bool DemonstrationLayer::drawNextOval(bool cutOff) {
    auto& points = currentStroke.pointVector;
    if (points.empty()) return false;
    pen->stopAllActions();
    auto oval = ovalItem(currentStroke, points.front(), itemSeconds(), currentDrawNode());
    // Where the arc begins, so the pen is never drawn elsewhere before its first step.
    pen->setPosition(currentStroke.startPoint + eng::Vec2(oval->getPositionXAtOval(currentStroke.angle),
                                                          oval->getPositionYAtOval(currentStroke.angle)));
    if (!cutOff) {
        pen->runAction(eng::Sequence::create(oval, eng::CallFunc::create([this] { move_Yuan(); })));
    } else {
        pen->runAction(eng::Sequence::create(oval, eng::CallFunc::create([this] { move_IncompleteRound(); })));
        // The cut-off runs beside the arc; whichever call-back comes first moves on.
        pen->runAction(eng::Sequence::create(eng::DelayTime::create(pen_path::itemSeconds(currentStroke.endTime)),
                                             eng::CallFunc::create([this] {
                                                 pen->stopAllActions();
                                                 move_IncompleteRound();
                                             })));
    }
    points.erase(points.begin());
    return true;
}

bool DemonstrationLayer::drawNextLine() {
    auto& points = currentStroke.pointVector;
    if (points.empty()) return false;
    pen->stopAllActions();
    auto line = MoveStraightLine::create(itemSeconds(), points.front(), currentDrawNode());
    line->setC_color4f(currentStroke.color);
    line->setS_Size(currentStroke.size);
    pen->runAction(eng::Sequence::create(line, eng::CallFunc::create([this] { move_bian(); })));
    points.erase(points.begin());
    return true;
}

bool DemonstrationLayer::drawCurve() {
    auto& points = currentStroke.pointVector;
    if (points.empty()) return false;
    pen->stopAllActions();
    std::vector<eng::Vec2> controlPoints(points.begin(), points.end());
    points.clear();
    // The curve starts on its first point (with fewer than two it only marks the pen's spot).
    if (controlPoints.size() >= 2) pen->setPosition(controlPoints.front());
    auto curve = MoveCurve::create(itemSeconds(), std::move(controlPoints), 0);
    if (!curve) {
        eng::logError(kTag, "a curve of step %d of '%s' cannot be built; skipped", int(stepNumber), lessonPath.c_str());
        return false;
    }
    curve->setS_Size(currentStroke.size);
    curve->setC_color4f(currentStroke.color);
    curve->setDraw(currentDrawNode());
    pen->runAction(eng::Sequence::create(curve, eng::CallFunc::create([this] { move_xiang(); })));
    return true;
}

void DemonstrationLayer::runEnding() {
    // Up, a turn to the left, then both undone together: the pen waves.
    auto rise = eng::MoveBy::create(1, {0, 50});
    auto tilt = eng::RotateBy::create(1, -60);
    auto back = eng::Spawn::create(eng::asFinite(rise->reverse()), eng::asFinite(tilt->reverse()));
    pen->runAction(eng::RepeatForever::create(eng::Sequence::create(rise, tilt, back)));
    pen->setPosition(880, 100);

    // Only the layer on screen invites the child to trace.
    if (getPositionX() != 0) return;
    eng::Node* parent = getParent();
    eng::Node* drawing = parent ? parent->getChildByName("drawing") : nullptr;
    if (!drawing) {
        eng::log(kTag, "no \"drawing\" button beside the demonstration; nothing to pulse");
        return;
    }
    drawing->stopAllActions();
    auto grow = eng::ScaleBy::create(0.8f, 1.2f);
    drawing->runAction(eng::RepeatForever::create(eng::Sequence::create(grow, eng::asFinite(grow->reverse()))));
}
