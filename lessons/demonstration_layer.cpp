#include "lessons/demonstration_layer.h"

#include <new>

#include "engine/actions/actions.h"
#include "engine/base/log.h"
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
    eng::RefPtr<DemonstrationLayer> layer(new (std::nothrow) DemonstrationLayer());
    if (!layer) return nullptr;
    layer->lessonPath = lessonPath;
    if (!layer->init()) return nullptr;
    return layer;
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

void DemonstrationLayer::createDrawNode() {
    ++stepNumber;
    const std::string picture = lessonPath + "/" + std::to_string(stepNumber) + ".png";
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

void DemonstrationLayer::start_move() {
    currentStroke = dataManager->getData();
    // A loop, not a single check: a step without strokes hands out its
    // end-of-step marker at once, and the demonstration must go on past it.
    while (currentStroke.type == int32_t(StrokeType::EndOfStep)) {
        if (stepNumber >= dataManager->stepCount) {
            ++stepNumber;
            runEnding();
            break;
        }
        pen->stopAllActions();
        pen->setScale(1);
        pen->setRotation(0);
        createDrawNode();
        currentStroke = dataManager->getData();
        if (currentStroke.type == int32_t(StrokeType::EndOfStep))
            eng::log(kTag, "step %d of '%s' has no strokes; going on", int(stepNumber), lessonPath.c_str());
    }
    switch_move();
}

void DemonstrationLayer::switch_move() {
    switch (currentStroke.type) {
        case int32_t(StrokeType::Ellipse):
            move_Yuan();
            break;
        case int32_t(StrokeType::Polyline):
            pen->setPosition(currentStroke.startPoint);
            // The first point stands for the start point the pen is put on.
            if (currentStroke.pointVector.empty())
                eng::logError(kTag, "a line stroke of '%s' has no points; skipped", lessonPath.c_str());
            else
                currentStroke.pointVector.erase(currentStroke.pointVector.begin());
            move_bian();
            break;
        case int32_t(StrokeType::Curve):
            move_xiang();
            break;
        case int32_t(StrokeType::PartialEllipse):
            move_IncompleteRound();
            break;
        case int32_t(StrokeType::EndOfStep):
            break;  // only reached after the ending: nothing left to draw
        default:
            eng::logError(kTag, "stroke type %d in step %d of '%s' is unknown; skipped", int(currentStroke.type),
                          int(stepNumber), lessonPath.c_str());
            start_move();
            break;
    }
}

void DemonstrationLayer::move_Yuan() {
    auto& points = currentStroke.pointVector;
    if (points.empty()) {
        start_move();
        return;
    }
    pen->stopAllActions();
    auto oval = ovalItem(currentStroke, points.front(), itemSeconds(), currentDrawNode());
    pen->runAction(eng::Sequence::create(oval, eng::CallFunc::create([this] { move_Yuan(); })));
    points.erase(points.begin());
}

void DemonstrationLayer::move_IncompleteRound() {
    auto& points = currentStroke.pointVector;
    if (points.empty()) {
        start_move();
        return;
    }
    pen->stopAllActions();
    auto oval = ovalItem(currentStroke, points.front(), itemSeconds(), currentDrawNode());
    pen->runAction(eng::Sequence::create(oval, eng::CallFunc::create([this] { move_IncompleteRound(); })));
    // The cut-off runs beside the arc; whichever call-back comes first moves on.
    pen->runAction(eng::Sequence::create(eng::DelayTime::create(currentStroke.endTime * 0.6f),
                                         eng::CallFunc::create([this] {
                                             pen->stopAllActions();
                                             move_IncompleteRound();
                                         })));
    points.erase(points.begin());
}

void DemonstrationLayer::move_bian() {
    auto& points = currentStroke.pointVector;
    if (points.empty()) {
        start_move();
        return;
    }
    pen->stopAllActions();
    auto line = MoveStraightLine::create(itemSeconds(), points.front(), currentDrawNode());
    line->setC_color4f(currentStroke.color);
    line->setS_Size(currentStroke.size);
    pen->runAction(eng::Sequence::create(line, eng::CallFunc::create([this] { move_bian(); })));
    points.erase(points.begin());
}

void DemonstrationLayer::move_xiang() {
    auto& points = currentStroke.pointVector;
    if (points.empty()) {
        start_move();
        return;
    }
    pen->stopAllActions();
    std::vector<eng::Vec2> controlPoints(points.begin(), points.end());
    points.clear();
    auto curve = MoveCurve::create(itemSeconds(), std::move(controlPoints), 0);
    if (!curve) {
        eng::logError(kTag, "a curve of step %d of '%s' cannot be built; skipped", int(stepNumber), lessonPath.c_str());
        start_move();
        return;
    }
    curve->setS_Size(currentStroke.size);
    curve->setC_color4f(currentStroke.color);
    curve->setDraw(currentDrawNode());
    pen->runAction(eng::Sequence::create(curve, eng::CallFunc::create([this] { move_xiang(); })));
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
