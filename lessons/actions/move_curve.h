#pragma once
// A cardinal-spline movement through control points that draws, at every
// step, the segment from the node's previous position to its new one.
#include <cstdint>
#include <vector>

#include "engine/actions/cardinal_spline.h"
#include "engine/scene/draw_node.h"
#include "lessons/actions/stroke_pen.h"

class MoveCurve : public eng::CardinalSplineTo, public StrokePenUser {
public:
    // Fewer than two points make no curve: the node stays and only the first
    // step's dot is drawn, at the node's position.
    static eng::RefPtr<MoveCurve> create(float duration, std::vector<eng::Vec2> points, float tension);

    // Clone and reverse stay those of the spline: a plain movement that draws nothing.
    void update(float t) override;
    std::string description() const override { return "MoveCurve"; }

private:
    int32_t firstStepDone = 0;
};
