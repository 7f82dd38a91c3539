#pragma once
// The arithmetic of the demonstration pen's path, shared by the stroke
// actions and the lesson compiler (tools/lessonc), which must predict the
// game's points exactly: header only, engine types only.
#include <cmath>

#include "engine/base/math.h"

namespace pen_path {

// One full turn in radians, as the lesson data was drawn with: the x and y
// constants differ in their last digit, and the recorded pictures follow that.
inline constexpr double kTurnX = 6.2831853;
inline constexpr double kTurnY = 6.2831852;

// The ellipse point of semi-axes (a, b) at parameter u (turns), relative to
// its centre; in double, rounded to float once per axis.
inline eng::Vec2 ovalOffset(float a, float b, float u) {
    return {float(double(a) * std::cos(double(u) * kTurnX)), float(double(b) * std::sin(double(u) * kTurnY))};
}

// A stroke item's "time" (and a partial ellipse's "endTime") is pen time:
// on screen it lasts this share of it.
inline constexpr float kPlaybackFactor = 0.6f;
inline float itemSeconds(float time) { return time * kPlaybackFactor; }

}  // namespace pen_path
