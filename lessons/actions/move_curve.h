#pragma once
// A cardinal-spline movement through control points that draws, at every
// step, the segment from the node's previous position to its new one.
#include <cstdint>
#include <vector>

#include "engine/actions/cardinal_spline.h"
#include "engine/scene/draw_node.h"

class MoveCurve : public eng::CardinalSplineTo {
public:
    // Fewer than two points make no curve: the node stays and only the first
    // step's dot is drawn, at the node's position.
    static eng::RefPtr<MoveCurve> create(float duration, std::vector<eng::Vec2> points, float tension);

    // Clone and reverse stay those of the spline: a plain movement that draws nothing.
    void update(float t) override;
    std::string description() const override { return "MoveCurve"; }

    eng::DrawNode* getDraw() const { return draw; }
    void setDraw(eng::DrawNode* node) { draw = node; }
    float getS_Size() const { return S_Size; }
    void setS_Size(float radius) { S_Size = radius; }
    eng::Color4F getC_color4f() const { return C_color4f; }
    void setC_color4f(const eng::Color4F& colour) { C_color4f = colour; }
    eng::Size getspriteSize() const { return spriteSize; }
    void setspriteSize(const eng::Size& size) { spriteSize = size; }

private:
    void drawTo(eng::Vec2 from, eng::Vec2 to);

    eng::DrawNode* draw = nullptr;  // not owned
    float S_Size = 0;
    eng::Color4F C_color4f{0, 0, 0, 0};
    eng::Size spriteSize{0, 0};
    int32_t firstStepDone = 0;
};
