#pragma once
// A move to a point that draws, at every step, the piece of line the node has
// just covered: run on the demonstration pen it grows a line behind the tip.
#include "engine/actions/basic_actions.h"
#include "engine/scene/draw_node.h"

class MoveStraightLine : public eng::MoveTo {
public:
    // target in the node's parent space; drawNode is not owned (the caller's
    // tree keeps it for as long as the pen moves).
    static eng::RefPtr<MoveStraightLine> create(float duration, const eng::Vec2& target, eng::DrawNode* drawNode);

    // Clone and reverse stay those of the move-to: a plain move that draws nothing.
    void update(float t) override;
    std::string description() const override { return "MoveStraightLine"; }

    float getS_Size() const { return S_Size; }
    void setS_Size(float radius) { S_Size = radius; }
    eng::Color4F getC_color4f() const { return C_color4f; }
    void setC_color4f(const eng::Color4F& colour) { C_color4f = colour; }
    eng::Size getspriteSize() const { return spriteSize; }
    void setspriteSize(const eng::Size& size) { spriteSize = size; }

private:
    eng::DrawNode* draw = nullptr;
    float S_Size = 0;             // segment radius, canvas units
    eng::Color4F C_color4f{0, 0, 0, 0};
    eng::Size spriteSize{0, 0};   // every drawn end point is moved by minus half of it
};
