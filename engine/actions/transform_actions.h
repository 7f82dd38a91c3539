#pragma once
// Actions on a node's rotation, scale and position (jumps). Rotations are in
// degrees clockwise, as nodes use them. "To" actions take their start from the
// node when they start and reverse to a copy of themselves.
#include "engine/actions/action.h"

namespace eng {

class RotateBy : public ActionInterval {
public:
    static RefPtr<RotateBy> create(float duration, float deltaDegrees);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;  // RotateBy(-delta)
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::string description() const override { return "RotateBy"; }

private:
    float delta_ = 0, start_ = 0;
};

// Turns from the node's rotation to exactly `degrees`, the whole difference
// (no folding into one turn: a target of 1500 from 0 spins 1500 degrees).
class RotateTo : public ActionInterval {
public:
    static RefPtr<RotateTo> create(float duration, float degrees);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::string description() const override { return "RotateTo"; }

private:
    float end_ = 0, start_ = 0, delta_ = 0;
};

class ScaleTo : public ActionInterval {
public:
    static RefPtr<ScaleTo> create(float duration, float s) { return create(duration, s, s); }
    static RefPtr<ScaleTo> create(float duration, float sx, float sy);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::string description() const override { return "ScaleTo"; }

protected:
    float endX_ = 1, endY_ = 1;
    float startX_ = 1, startY_ = 1, deltaX_ = 0, deltaY_ = 0;
};

// Multiplies the scale the node has when it starts.
class ScaleBy : public ScaleTo {
public:
    static RefPtr<ScaleBy> create(float duration, float s) { return create(duration, s, s); }
    static RefPtr<ScaleBy> create(float duration, float sx, float sy);
    RefPtr<Action> clone() const override;
    // ScaleBy(1/sx, 1/sy); a factor 0 cannot be undone and reverses to 1 (logged).
    RefPtr<Action> reverse() const override;
    void startWithTarget(Node* target) override;
    std::string description() const override { return "ScaleBy"; }
};

// Moves by delta along `jumps` parabolic hops of the given height. Follows
// outside moves like MoveBy.
class JumpBy : public ActionInterval {
public:
    static RefPtr<JumpBy> create(float duration, Vec2 delta, float height, int jumps);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;  // JumpBy(-delta)
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::string description() const override { return "JumpBy"; }

protected:
    Vec2 delta_, start_, previous_;
    float height_ = 0;
    int jumps_ = 1;
};

class JumpTo : public JumpBy {
public:
    static RefPtr<JumpTo> create(float duration, Vec2 position, float height, int jumps);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    void startWithTarget(Node* target) override;
    std::string description() const override { return "JumpTo"; }

private:
    Vec2 end_;
};

// The look of a camera orbiting the node, for a 2-D engine: a flat node seen
// from an eye at polar angle angleZ (from the screen's normal) and azimuth
// angleX is squashed by cos(angleZ) across the azimuth's direction, and
// mirrored past 90 degrees. Worked through the node's x/y scale (exact for
// azimuths that are multiples of 90 degrees, blended between), from the
// scale the node has when it starts. The radius only sets the eye's distance,
// which an orthographic view does not show; it is kept for reverse(). The
// node's scale at start is taken as unsquashed, so orbits are not meant to be
// chained on one node.
class OrbitCamera : public ActionInterval {
public:
    static RefPtr<OrbitCamera> create(float duration, float radius, float deltaRadius, float angleZDegrees,
                                      float deltaAngleZDegrees, float angleXDegrees, float deltaAngleXDegrees);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;  // back along the same orbit
    void startWithTarget(Node* target) override;
    void update(float t) override;
    std::string description() const override { return "OrbitCamera"; }

private:
    float radius_ = 0, deltaRadius_ = 0, angleZ_ = 0, deltaZ_ = 0, angleX_ = 0, deltaX_ = 0;
    float baseX_ = 1, baseY_ = 1;
};

}  // namespace eng
