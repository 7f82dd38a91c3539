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

// A camera orbiting the node, as our 2-D frame shows it. The camera sits on a
// sphere around the node's anchor: angleZ is its polar angle from the
// screen's normal (0 = straight in front), angleX its azimuth in the screen's
// plane from the x axis; it looks at the anchor with the screen's up (0, 1, 0)
// as its up, and the frame is an orthographic projection of what it sees.
// The flat node is therefore drawn through the linear map
//
//   n = sqrt(cos^2 z + sin^2 z cos^2 x)
//   x' = (cos z / n) x
//   y' = -(sin^2 z sin x cos x / n) x + n y
//
// (view from the right and up vectors of that look-at). At azimuth 90 this is
// a squash of y by |cos z| and a mirror of x once the camera has passed over
// the top (z beyond 90: the node is seen from behind); at azimuth 0 a squash
// of x by cos z. The map is the node's camera view (Node::setCameraView), in
// the node's own space, so the node's scale, rotation and position still place
// it: a spinning node flips about its own axis. The radius is the camera's
// distance, which an orthographic frame does not show; it is kept for
// reverse(). When the orbit ends the camera stays where it is.
class OrbitCamera : public ActionInterval {
public:
    static RefPtr<OrbitCamera> create(float duration, float radius, float deltaRadius, float angleZDegrees,
                                      float deltaAngleZDegrees, float angleXDegrees, float deltaAngleXDegrees);
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;  // back along the same orbit
    void update(float t) override;
    std::string description() const override { return "OrbitCamera"; }

    // The camera view seen from these angles (degrees). Looking straight down
    // the up axis (z = 90, x = 90) the node is edge-on: x kept, y flattened to 0.
    static Affine viewFrom(float angleZDegrees, float angleXDegrees);

private:
    float radius_ = 0, deltaRadius_ = 0, angleZ_ = 0, deltaZ_ = 0, angleX_ = 0, deltaX_ = 0;
};

}  // namespace eng
