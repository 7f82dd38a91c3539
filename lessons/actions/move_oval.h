#pragma once
// A whole turn around an ellipse over the action's duration, drawing at every
// step the segment from the node's previous position to its new one.
#include <cstdint>

#include "engine/actions/action.h"
#include "engine/scene/draw_node.h"
#include "lessons/actions/stroke_pen.h"

// One ellipse; a plain value.
struct OvalConfig {
    eng::Vec2 center;          // in the node's parent space
    float semiAxisX = 0;
    float semiAxisY = 0;
    // true: the position turns anticlockwise as the ellipse parameter grows.
    // The action runs the parameter downwards, so true turns clockwise on screen.
    bool anticlockwise = false;
};

class MoveOval : public eng::ActionInterval, public StrokePenUser {
public:
    // Never fails. Set the draw node and S_Size before it runs.
    static eng::RefPtr<MoveOval> create(float duration, const OvalConfig& config);
    // Resets angleOffset and firstStepDone to 0.
    bool initWithDuration(float duration, const OvalConfig& config);

    // A new MoveOval of the same duration and ellipse; drawing properties and
    // offset are not carried over.
    eng::RefPtr<eng::Action> clone() const override;
    // The same, turning the other way.
    eng::RefPtr<eng::Action> reverse() const override;
    void startWithTarget(eng::Node* target) override;
    void update(float t) override;
    std::string description() const override { return "MoveOval"; }

    // Start on the ellipse, in turns, stored as given. Call after create().
    void angleConversion(float turns) { angleOffset = turns; }
    // The ellipse point for parameter u (turns), relative to the centre.
    float getPositionXAtOval(float u) const;
    float getPositionYAtOval(float u) const;

    // Kept for whoever set it; the action itself never uses it.
    eng::Node* getStencil() const { return Stencil; }
    void setStencil(eng::Node* node) { Stencil = node; }

private:
    OvalConfig config;
    eng::Node* Stencil = nullptr;   // not owned
    float angleOffset = 0;
    int32_t firstStepDone = 0;
};
