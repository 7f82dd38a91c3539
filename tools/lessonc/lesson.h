#pragma once
// The lesson compiler's model of a lesson source, and the house constants that
// make every lesson of the game look and play alike.
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "lessons/actions/pen_path.h"

namespace lessonc {

// Where the demonstration and the tracing put a step picture's centre:
// (W/2, H/2 - 60) of the 1136 x 640 canvas.
constexpr float kCanvasWidth = 1136.0f;
constexpr float kCanvasHeight = 640.0f;
constexpr eng::Vec2 kPictureCentre{568.0f, 260.0f};

// Lines must stay in this box (design units) so the tracing window (top
// right) and the hub's buttons (left and bottom right) never cover them.
// Its middle is the picture centre, the middle of the lesson board.
constexpr float kAreaMinX = 288.0f, kAreaMaxX = 848.0f;
constexpr float kAreaMinY = 50.0f, kAreaMaxY = 470.0f;

// One line weight for every lesson: half width of a step picture's line.
constexpr float kLineRadius = 3.0f;
// Reveal radius written as every stroke's "size" unless the source says
// otherwise; it must exceed the line's half width by a margin, or the
// demonstration would leave the line's edges hidden.
constexpr float kDefaultRevealSize = 10.0f;
constexpr float kMinRevealSize = kLineRadius + 4.0f;
constexpr float kMaxRevealSize = 24.0f;

// Pen time per item ("time" in the file); the player multiplies it by 0.6,
// so an item lasts 0.5 to 3 s on screen (0.8333 is 0.5 / 0.6 as the file
// stores it, to ten-thousandths).
using pen_path::kPlaybackFactor;  // lessons/actions/pen_path.h
constexpr float kMinTime = 0.8333f, kMaxTime = 5.0f;
// A partial ellipse's "time" is the pace of a whole turn; its arc lasts endTime.
constexpr float kMaxTurnTime = 60.0f;
constexpr float kFrameSeconds = 1.0f / 60.0f;

// Trace points: about one per this many units of line.
constexpr float kTraceSpacing = 30.0f;

// How far the middle of a lesson's whole drawing (all steps' lines) may lie
// from the board's centre, on either axis, in design units.
constexpr float kMaxOffCentre = 4.0f;

// Picture margin around the outermost line, in pixels.
constexpr int kPicturePadding = 8;
// Thumbnail box of the tracing window's picture area, and its line half width.
constexpr float kThumbMaxWidth = 200.0f, kThumbMaxHeight = 150.0f;
constexpr float kThumbLineRadius = 1.5f;

// Regions: enclosed areas smaller than this are specks between lines, not
// something a child would colour; regions grow this far under their lines.
constexpr int kMinRegionPixels = 150;
constexpr float kRegionGrowth = 5.0f;
// Enclosed specks smaller than this are pockets where lines meet: they join
// the nearest region instead of staying paper.
constexpr int kMaxPocketPixels = 20;

enum StrokeKind { kEllipse = 1, kPolyline = 2, kCurve = 3, kPartialEllipse = 4 };

struct Stroke {
    int type = 0;
    eng::Vec2 start;                  // centre (1, 4) or pen start (2); unused for 3
    std::vector<eng::Vec2> points;    // semi-axes (1, 4), pen targets (2), control points (3)
    float time = 0;                   // seconds per item, before the playback factor
    float endTime = 0;                // type 4: arc cut-off, before the playback factor
    float angle = 0;                  // types 1, 4: start position in turns
    float size = kDefaultRevealSize;  // reveal radius
};

struct Step {
    std::string name;
    std::vector<Stroke> strokes;
};

struct Lesson {
    std::string sourceFile;
    std::string lessonPath;  // "iearnDrawing/C/L"
    int category = 0, number = 0;
    std::string title;
    std::vector<Step> steps;
};

// A connected run of pen positions; the pen is lifted between pieces.
using Piece = std::vector<eng::Vec2>;

}  // namespace lessonc
