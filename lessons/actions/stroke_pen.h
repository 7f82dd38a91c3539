#pragma once
// What the three stroke actions (MoveStraightLine, MoveCurve, MoveOval) draw
// with, and the one drawing step they share: the segment between the node's
// position before and after a step, each end moved by minus half the sprite
// size (the pen's tip is its sprite's corner, not its anchor).
#include "engine/base/math.h"
#include "engine/scene/draw_node.h"

struct StrokePen {
    eng::DrawNode* draw = nullptr;  // not owned; nothing is drawn without one
    float size = 0;                 // segment radius, canvas units
    eng::Color4F colour{0, 0, 0, 0};
    eng::Size spriteSize{0, 0};

    // from and to in the node's parent space; from == to draws a dot.
    void drawStep(eng::Vec2 from, eng::Vec2 to) const {
        if (!draw) return;
        const eng::Vec2 half(spriteSize.width / 2, spriteSize.height / 2);
        draw->drawSegment(from - half, to - half, size, colour);
    }
};

// The accessors the stroke actions offer under their historical names, over
// one StrokePen.
class StrokePenUser {
public:
    eng::DrawNode* getDraw() const { return pen_.draw; }
    void setDraw(eng::DrawNode* node) { pen_.draw = node; }
    float getS_Size() const { return pen_.size; }
    void setS_Size(float radius) { pen_.size = radius; }
    eng::Color4F getC_color4f() const { return pen_.colour; }
    void setC_color4f(const eng::Color4F& colour) { pen_.colour = colour; }
    eng::Size getspriteSize() const { return pen_.spriteSize; }
    void setspriteSize(const eng::Size& size) { pen_.spriteSize = size; }

protected:
    StrokePen pen_;
};
