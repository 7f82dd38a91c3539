#pragma once
// A move to a point that draws, at every step, the piece of line the node has
// just covered: run on the demonstration pen it grows a line behind the tip.
#include "engine/actions/basic_actions.h"
#include "engine/scene/draw_node.h"
#include "lessons/actions/stroke_pen.h"

class MoveStraightLine : public eng::MoveTo, public StrokePenUser {
public:
    // target in the node's parent space; drawNode is not owned (the caller's
    // tree keeps it for as long as the pen moves).
    static eng::RefPtr<MoveStraightLine> create(float duration, const eng::Vec2& target, eng::DrawNode* drawNode);

    // Clone and reverse stay those of the move-to: a plain move that draws nothing.
    void update(float t) override;
    std::string description() const override { return "MoveStraightLine"; }
};
