#pragma once
// The scene of one picture lesson: the demonstration plays at once, and four
// buttons offer watching again ("demonstration"), tracing ("drawing"),
// colouring ("coloring") and going back to the category's lesson list
// ("return"). The demonstration and the tracing layer both live in the scene
// all the time; the one shown is at x = 0, the other at x = 1136.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/ui/widget.h"
#include "lessons/demonstration_layer.h"
#include "lessons/drawing_layer.h"

class IearnDrawingScene : public eng::Layer {
public:
    // A new scene holding the hub; null when building fails.
    static eng::RefPtr<eng::Scene> createScene(int32_t categoryNumber, const std::string& lessonPath);

    bool init() override;
    // The pictures the hub shows as soon as it opens, for whoever leads to it
    // to read ahead (the lesson list).
    static std::vector<std::string> picturesToOpen(const std::string& lessonPath);
    // Builds the content (once, while the layer is built).
    bool load();
    // One drifting cloud under rootNode; each makes the next.
    void createCloud();
    void btnCallback(eng::Ref* sender, eng::TouchEventType phase);

    eng::Size visibleSize;
    eng::RefPtr<eng::Node> rootNode;  // also the layer's child
    int32_t categoryNumber = 0;
    std::string lessonPath;
    DemonstrationLayer* demonstration = nullptr;  // held by rootNode
    DrawingLayer* tracing = nullptr;              // held by rootNode

private:
    void readColouringAhead();
    void showTracing();
    void restartDemonstration();
};
