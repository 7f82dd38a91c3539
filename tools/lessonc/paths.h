#pragma once
// Where the demonstration's pen goes for a stroke: the per-frame positions the
// game's stroke actions produce, and the same lines sampled finely enough to
// draw them as pictures.
#include <vector>

#include "lessons/actions/pen_path.h"
#include "tools/lessonc/lesson.h"

namespace lessonc {

// Seconds of one drawing item on screen.
inline float itemSeconds(const Stroke& s) { return pen_path::itemSeconds(s.time); }

// Share of a full turn one arc covers: endTime / time for a partial ellipse
// (capped at one turn), 1 for a whole ellipse.
float turnFraction(const Stroke& s);

// Point of the ellipse of semi-axes (rx, ry) around centre at parameter u
// (turns), as the ellipse action computes it (clockwise as u decreases).
eng::Vec2 ovalPoint(eng::Vec2 centre, eng::Vec2 semiAxes, float u);

// Position of the curve action at progress t (0..1) through the control points.
eng::Vec2 curvePoint(const std::vector<eng::Vec2>& points, float t);

// One position per 1/60 s frame of each item, from t = 0 to its end; one piece
// per item that the pen draws without lifting (an ellipse, an arc, a curve, or
// a whole polyline).
std::vector<Piece> gamePieces(const Stroke& s);

// The same lines, sampled at most ~1.5 units apart.
std::vector<Piece> finePieces(const Stroke& s);

// Bounding box of pieces; false when there are no points.
bool piecesBounds(const std::vector<Piece>& pieces, eng::Vec2& lo, eng::Vec2& hi);

}  // namespace lessonc
