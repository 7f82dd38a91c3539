#pragma once
// Shows how a lesson picture is drawn: for each step a light-blue guide, and
// above it a black copy inside a clipping node whose stencil the pen's stroke
// actions draw into, so the black lines appear exactly where the pen passes.
// Plays on its own once built; no touch, no sound. Placed by the lesson hub.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/draw_node.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "lessons/actions/pen_path.h"
#include "lessons/data_manager.h"

class DemonstrationLayer : public eng::Layer {
public:
    // Despite the name, the layer itself (the hub adds it to its root); null
    // when building fails.
    static eng::RefPtr<DemonstrationLayer> createScene(const std::string& lessonPath);
    ~DemonstrationLayer() override;

    bool init() override;

    // The pictures the layer shows as soon as it is built (read ahead by
    // whoever leads to the lesson).
    static std::vector<std::string> picturesToOpen(const std::string& lessonPath);
    // The picture of step n: iearnDrawing/3/2 -> iearnDrawing/3/2/n.png.
    static std::string stepPicture(const std::string& lessonPath, int32_t n);

    // Shows the next step's pictures and gives it its own clipping node.
    void createDrawNode();
    // Fetches the next stroke and starts it; begins the next step at a step's
    // end, runs the ending after the last one.
    void start_move();
    // Starts currentStroke according to its type.
    void switch_move();
    // One drawing item of a stroke of type 1, 2, 3, 4; each is called again
    // when its item ends, and moves on to the next stroke once the points are used up.
    void move_Yuan();
    void move_bian();
    void move_xiang();
    void move_IncompleteRound();

    // One stencil draw node per step begun; the last is the current step's.
    std::vector<eng::RefPtr<eng::DrawNode>> drawNodes;
    std::unique_ptr<DataManager> dataManager;
    eng::RefPtr<eng::Sprite> pen;  // also a child of the layer
    MyData currentStroke;          // its points are used up as it proceeds
    eng::Size visibleSize;
    std::string lessonPath;
    // The step whose picture is shown; stepCount + 1 once the demonstration is over.
    int32_t stepNumber = 0;

private:
    void runEnding();
    // Start the current stroke, or its next item; false when it has nothing
    // (more) to draw, and the caller moves on to the next stroke.
    bool beginStroke();
    bool drawNextOval(bool cutOff);
    bool drawNextLine();
    bool drawCurve();
    // Seconds of one drawing item of the current stroke.
    float itemSeconds() const { return pen_path::itemSeconds(currentStroke.time); }
    eng::DrawNode* currentDrawNode() const { return drawNodes.empty() ? nullptr : drawNodes.back().get(); }
};
