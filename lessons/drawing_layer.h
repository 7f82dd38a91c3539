#pragma once
// Guided tracing: the child draws the lesson picture with a finger, step by
// step. The step's picture is a light-blue guide; the finger's path is the
// stencil of a clipping node holding the black picture, so the black lines
// appear where the finger passes. The finger ticks off the step's trace
// points; once fewer than a tenth are left the next step begins. After the
// last step the colouring scene of the lesson opens, 0.5 s later.
// Placed by the lesson hub into its scene-file root; takes touches only while
// it is on screen. No sound.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/touch.h"
#include "engine/input/touch_listener.h"
#include "engine/scene/clipping_node.h"
#include "engine/scene/draw_node.h"
#include "engine/scene/scene.h"
#include "lessons/data_manager.h"

class DrawingLayer : public eng::Layer {
public:
    // The layer itself (the hub adds it to hubRoot); null when building fails.
    // hubRoot is not owned: it is the layer's parent and outlives it.
    static eng::RefPtr<DrawingLayer> createScene(const std::string& lessonPath, eng::Node* hubRoot);

    bool init() override;

    // The thumbnail window at the right, one thumbnail per step found on disk.
    void createTemplateWindow();
    // Begins the next step, or finishes once the last one is done.
    void nextStep();
    // Shows the current step's black picture through the finger's path.
    void createClipper();
    // Ticks off the trace points near the touch; may begin the next step.
    void detectionCollision(eng::Touch* touch);

    bool onTouchBegan(eng::Touch* touch);
    void onTouchMoved(eng::Touch* touch);
    void onTouchEnded(eng::Touch* touch) {}
    void onTouchCancelled(eng::Touch* touch) {}

    // The pictures the layer shows as soon as it is built: the window, the
    // thumbnails and the first step.
    static std::vector<std::string> picturesToOpen(const std::string& lessonPath);
    // The thumbnail of step n: iearnDrawing/3/2 -> iearnDrawing/drawing/3/2/n.png.
    static std::string thumbnailPath(const std::string& lessonPath, int32_t n);

    eng::Size visibleSize;
    std::string lessonPath;
    int32_t thumbnailCount = 0;  // thumbnails found: the number of tracing steps
    // The step being traced, 1-based; above thumbnailCount once tracing is over.
    int32_t stepNumber = 0;
    eng::Node* hubRoot = nullptr;
    eng::RefPtr<eng::DrawNode> traceNode;  // the current step's finger path
    eng::RefPtr<eng::ClippingNode> clipper;
    eng::Vec2 templatePosition;  // where every step picture is placed
    std::unique_ptr<DataManager> dataManager;
    std::vector<eng::Vec2> remainingPoints;  // the current step's points not yet touched
    float completionThreshold = 0;           // done when fewer points than this are left

private:
    void finish();
    std::string stepPicture(int32_t n) const;
    bool isOverHubButton(eng::Vec2 location) const;
    void drawFinger(eng::Touch* touch, const eng::Color4F& color);

    eng::RefPtr<eng::EventListenerTouchOneByOne> listener_;
};
