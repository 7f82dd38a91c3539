/*
 * Turns a stroke into pen positions in two ways that share the same ellipse and curve formulas.
 * gamePieces steps through time, one position per frame, and so shows where the pen really stops.
 * finePieces samples curved lines by distance and keeps only the corners of straight ones, so its
 * density does not depend on the frame rate. Both return one piece per unbroken line, and an
 * unknown stroke type gives no pieces.
 */
#include "tools/lessonc/paths.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/cardinal_spline.h"
#include "lessons/actions/pen_path.h"

namespace lessonc {

using eng::Vec2;

namespace {

// The interval actions' progress for frame k of an item of d seconds:
// t = elapsed / duration clamped to 1, the first frame at t = 0.
std::vector<float> frameProgress(float d) {
    std::vector<float> ts;
    // An item without duration jumps straight to its end, which also avoids dividing by zero.
    if (d <= 0) {
        ts.push_back(1.0f);
        return ts;
    }
    for (int k = 0;; ++k) {
        float t = float(k) * kFrameSeconds / d;
        // The tolerance keeps rounding from adding an extra frame just short of 1. An item of 0.5
        // s gives k = 0 to 30, 31 values in all.
        if (t >= 1.0f - 1e-6f) {
            ts.push_back(1.0f);
            break;
        }
        ts.push_back(t);
    }
    return ts;
}

float ellipsePerimeter(Vec2 ax) {
    float a = std::fabs(ax.x), b = std::fabs(ax.y);
    float h = (a - b) * (a - b) / std::max(1e-6f, (a + b) * (a + b));
    // Ramanujan's approximation; only used to choose a sampling density.
    return 3.14159265f * (a + b) * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h)));
}

}  // namespace

float turnFraction(const Stroke& s) {
    if (s.type != kPartialEllipse || s.time <= 0) return 1.0f;
    return std::min(1.0f, s.endTime / s.time);
}

Vec2 ovalPoint(Vec2 centre, Vec2 semiAxes, float u) {
    const Vec2 d = pen_path::ovalOffset(semiAxes.x, semiAxes.y, u);
    return {centre.x + d.x, centre.y + d.y};
}

// The demonstration's curves have tension 0.
Vec2 curvePoint(const std::vector<Vec2>& pts, float t) { return eng::cardinalSplinePoint(pts, 0.0f, t); }

std::vector<Piece> gamePieces(const Stroke& s) {
    std::vector<Piece> out;
    const std::vector<float> ts = frameProgress(itemSeconds(s));
    switch (s.type) {
        case kEllipse:
        case kPartialEllipse: {
            // A partial arc is cut by a delay of endTime x 0.6 s running beside it:
            // frames up to that moment are drawn.
            const float cut = s.type == kPartialEllipse ? turnFraction(s) : 1.0f;
            for (Vec2 ax : s.points) {
                Piece piece;
                for (float t : ts) {
                    // Stops at the last frame not past the cut: with a cut of 0.25 and an item of
                    // 0.5 s, t = 7/30 is kept and 8/30 is not, so the arc ends a little short of
                    // its full share.
                    if (t > cut + 1e-6f) break;
                    piece.push_back(ovalPoint(s.start, ax, s.angle - t));
                }
                out.push_back(std::move(piece));
            }
            break;
        }
        case kPolyline: {
            Piece piece{s.start};
            Vec2 from = s.start;
            for (Vec2 to : s.points) {
                // Each leg is an item of its own. Its frame at t = 0 repeats the end of the leg
                // before, so it is skipped.
                for (float t : ts)
                    if (t > 0) piece.push_back(from + (to - from) * t);
                from = to;
            }
            out.push_back(std::move(piece));
            break;
        }
        case kCurve: {
            Piece piece;
            for (float t : ts) piece.push_back(curvePoint(s.points, t));
            out.push_back(std::move(piece));
            break;
        }
        default:
            break;
    }
    return out;
}

std::vector<Piece> finePieces(const Stroke& s) {
    constexpr float kStep = 1.5f;
    std::vector<Piece> out;
    switch (s.type) {
        case kEllipse:
        case kPartialEllipse: {
            const float frac = turnFraction(s);
            for (Vec2 ax : s.points) {
                // A circle of radius 30 has a perimeter of about 188.5, so a whole turn gets 126
                // segments; tiny ellipses still get 16.
                int m = std::max(16, int(std::ceil(ellipsePerimeter(ax) * frac / kStep)));
                Piece piece;
                // Includes i = m, so a whole ellipse closes on its first point and an arc reaches
                // its exact fraction, unlike the frame path.
                for (int i = 0; i <= m; ++i) piece.push_back(ovalPoint(s.start, ax, s.angle - frac * float(i) / float(m)));
                out.push_back(std::move(piece));
            }
            break;
        }
        case kPolyline: {
            Piece piece{s.start};
            piece.insert(piece.end(), s.points.begin(), s.points.end());
            out.push_back(std::move(piece));
            break;
        }
        case kCurve: {
            const int n = int(s.points.size());
            // With fewer than two points there is no span, and delta would divide by zero for a
            // single one.
            if (n < 2) break;
            Piece piece{s.points.front()};
            const float delta = 1.0f / float(n - 1);
            for (int span = 0; span + 1 < n; ++span) {
                float len = s.points[size_t(span)].distance(s.points[size_t(span + 1)]);
                // Catmull-Rom spans bulge; sample by twice the chord to stay fine.
                int m = std::max(8, int(std::ceil(2 * len / kStep)));
                for (int i = 1; i <= m; ++i) {
                    float t = delta * (float(span) + float(i) / float(m));
                    // The last sample uses exactly 1, so rounding in t cannot move the curve's
                    // end.
                    piece.push_back(curvePoint(s.points, span + 1 == n - 1 && i == m ? 1.0f : t));
                }
            }
            out.push_back(std::move(piece));
            break;
        }
        default:
            break;
    }
    return out;
}

// The first point found seeds both corners, so no start values are needed; on a false result lo
// and hi keep what the caller had.
bool piecesBounds(const std::vector<Piece>& pieces, Vec2& lo, Vec2& hi) {
    bool any = false;
    for (const Piece& p : pieces)
        for (Vec2 v : p) {
            if (!any) {
                lo = hi = v;
                any = true;
            }
            lo.x = std::min(lo.x, v.x);
            lo.y = std::min(lo.y, v.y);
            hi.x = std::max(hi.x, v.x);
            hi.y = std::max(hi.y, v.y);
        }
    return any;
}

}  // namespace lessonc
