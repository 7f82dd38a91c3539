/*
 * Compiles a lesson into pictures, colouring masks and stroke data in memory, then writes them out
 * as numbered files. compileLesson samples every step first to find one picture size for all of
 * them, then draws each step, merges its lines into a common outline and builds its data record.
 * writeLesson needs that result together with the lesson it came from, and stops at the first file
 * that fails. File names and data keys count from 1, the vectors from 0.
 */
#include "tools/lessonc/compile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "engine/io/plist.h"
#include "tools/lessonc/paths.h"

namespace lessonc {

using eng::Value;
using eng::ValueMap;
using eng::ValueVector;
using eng::Vec2;
namespace fs = std::filesystem;

namespace {

// Coordinates in hundredths, times and turns in ten-thousandths: the
// precision the source reader rounds to, so file and pictures agree.
constexpr double kTimeUnit = 10000.0;
Value num(double v, double unit = 100.0) {
    double r = std::round(v * unit) / unit;
    return Value(r == 0 ? 0.0 : r);  // no "-0"
}

// Rounds up to an even whole number, so half the size is whole too and the centre falls between
// two pixels: 222.4 gives 223, then 224.
int evenCeil(float v) {
    int i = int(std::ceil(v));
    return i + (i & 1);
}

std::vector<Piece> stepPieces(const Step& step) {
    std::vector<Piece> all;
    for (const Stroke& s : step.strokes) {
        auto p = finePieces(s);
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

ValueMap strokeRecord(const Stroke& s) {
    ValueVector pts;
    // The player drops a polyline's first point after putting the pen on the
    // start point, so the start goes in front.
    if (s.type == kPolyline) {
        pts.push_back(num(s.start.x));
        pts.push_back(num(s.start.y));
    }
    for (Vec2 p : s.points) {
        pts.push_back(num(p.x));
        pts.push_back(num(p.y));
    }
    std::vector<Piece> game = gamePieces(s);
    // The end comes from the per-frame path, not the fine one, because a partial arc stops at the
    // last frame before its cut-off. With several ellipses in a stroke it is the end of the last
    // one.
    Vec2 end = game.empty() || game.back().empty() ? s.start : game.back().back();
    Vec2 lo, hi;
    piecesBounds(finePieces(s), lo, hi);
    const bool ellipse = s.type == kEllipse || s.type == kPartialEllipse;
    Vec2 centre = ellipse ? s.start : (lo + hi) * 0.5f;
    // A curve leaves start unused, so its first control point stands in; the stroke must therefore
    // have at least one.
    Vec2 start = s.type == kCurve ? s.points.front() : s.start;

    ValueMap m;
    m["size"] = num(s.size, kTimeUnit);
    m["time"] = num(s.time, kTimeUnit);
    m["endTime"] = num(s.type == kPartialEllipse ? s.endTime : 0.0f, kTimeUnit);
    m["type"] = Value(s.type);
    m["startPointX"] = num(start.x);
    m["startPointY"] = num(start.y);
    m["endPointX"] = num(end.x);
    m["endPointY"] = num(end.y);
    m["centerPointX"] = num(centre.x);
    m["centerPointY"] = num(centre.y);
    m["angle"] = num(ellipse ? s.angle : 0.0f, kTimeUnit);
    m["pointVector"] = Value(std::move(pts));
    return m;
}

}  // namespace

std::vector<Vec2> sampleAlong(const std::vector<Piece>& pieces, float spacing) {
    std::vector<Vec2> out;
    // Compares with the points of earlier pieces too, so a closed ellipse gets no second point
    // where its end meets its start.
    auto add = [&](Vec2 p) {
        for (Vec2 q : out)
            if (q.distance(p) < 2.0f) return;
        out.push_back(p);
    };
    for (const Piece& piece : pieces) {
        if (piece.empty()) continue;
        float length = 0;
        for (size_t i = 1; i < piece.size(); ++i) length += piece[i - 1].distance(piece[i]);
        // Rounds the number of intervals up so none is longer than spacing: a length of 100 at
        // spacing 30 gives 4 intervals of 25. The minimum of 1 keeps the division valid for a
        // piece of zero length.
        int n = std::max(1, int(std::ceil(length / spacing)));
        float stepLen = length / float(n);
        add(piece.front());
        // Walk the chain and drop a point every stepLen of arc length.
        float next = stepLen, walked = 0;
        for (size_t i = 1; i < piece.size() && length > 0; ++i) {
            Vec2 a = piece[i - 1], b = piece[i];
            float seg = a.distance(b);
            // One long segment may hold several points, hence a loop. The tolerance keeps rounding
            // from missing a point on a vertex, and the half-step limit leaves the end to the add
            // after the walk: length 100 and step 25 place 25, 50 and 75.
            while (seg > 0 && walked + seg >= next - 1e-3f && next <= length - stepLen * 0.5f) {
                float f = (next - walked) / seg;
                add(a + (b - a) * f);
                next += stepLen;
            }
            walked += seg;
        }
        add(piece.back());
    }
    return out;
}

CompiledLesson compileLesson(const Lesson& lesson) {
    CompiledLesson c;
    std::vector<std::vector<Piece>> steps;
    float ex = 0, ey = 0;
    for (const Step& step : lesson.steps) {
        steps.push_back(stepPieces(step));
        Vec2 lo, hi;
        if (piecesBounds(steps.back(), lo, hi)) {
            // Takes the farther side on each axis, because the picture is symmetric: lines from x
            // = 500 to 700 around 568 reach 68 and 132, so ex is 132 and the width 2 * (132 + 3 +
            // 8) = 286.
            ex = std::max({ex, kPictureCentre.x - lo.x, hi.x - kPictureCentre.x});
            ey = std::max({ey, kPictureCentre.y - lo.y, hi.y - kPictureCentre.y});
        }
    }
    // Symmetric about the centre the game places the picture at.
    c.picture.width = evenCeil(2 * (ex + kLineRadius + float(kPicturePadding)));
    c.picture.height = evenCeil(2 * (ey + kLineRadius + float(kPicturePadding)));
    c.picture.scale = 1.0f;
    // One scale for both axes keeps the proportions, and a small picture is enlarged. For 286 x
    // 200 the width decides: s = 0.699, giving 200 x 140. Taking off 0.5 before rounding up keeps
    // a value a hair above 200 from becoming 202.
    float s = std::min(kThumbMaxWidth / float(c.picture.width), kThumbMaxHeight / float(c.picture.height));
    c.thumbnail.scale = s;
    c.thumbnail.width = evenCeil(float(c.picture.width) * s - 0.5f);
    c.thumbnail.height = evenCeil(float(c.picture.height) * s - 0.5f);

    c.outline.assign(size_t(c.picture.width) * size_t(c.picture.height), 0.0f);
    ValueMap root;
    for (size_t i = 0; i < lesson.steps.size(); ++i) {
        std::vector<float> cov = renderLines(steps[i], c.picture, kLineRadius);
        // The maximum, not the sum, so a pixel where lines of two steps cross keeps the stronger
        // coverage.
        for (size_t k = 0; k < cov.size(); ++k) c.outline[k] = std::max(c.outline[k], cov[k]);
        c.stepPictures.push_back(linesImage(cov, c.picture));
        c.thumbnails.push_back(linesImage(renderLines(steps[i], c.thumbnail, kThumbLineRadius), c.thumbnail));

        ValueMap stepMap;
        const Step& step = lesson.steps[i];
        for (size_t j = 0; j < step.strokes.size(); ++j)
            stepMap["data" + std::to_string(j + 1)] = Value(strokeRecord(step.strokes[j]));
        c.strokeCount += int(step.strokes.size());
        c.tracePoints.push_back(sampleAlong(steps[i], kTraceSpacing));
        ValueVector trace;
        for (Vec2 p : c.tracePoints.back()) {
            trace.push_back(num(p.x, 10.0));
            trace.push_back(num(p.y, 10.0));
        }
        stepMap["collisionValueVector"] = Value(std::move(trace));
        root[std::to_string(i + 1)] = Value(std::move(stepMap));
    }
    c.data = std::move(root);
    // Needs every step merged, as an area may be enclosed only by lines from different steps
    // together.
    c.regions = findRegions(c.outline, c.picture.width, c.picture.height);
    return c;
}

namespace {

// Removes N.png files numbered above `count`: the game counts pictures until
// the first gap, so leftovers of a longer version would show up as steps.
bool pruneNumbered(const fs::path& dir, size_t count, std::string& error) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        if (name.size() < 5 || name.substr(name.size() - 4) != ".png") continue;
        std::string stem = name.substr(0, name.size() - 4);
        if (stem.empty() || !std::all_of(stem.begin(), stem.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
            continue;
        // Keeps 1 to count: with count 5, 5.png stays while 6.png, 0.png and 05.png go. A stem of
        // six or more digits goes without being parsed, so stoul cannot overflow.
        if (stem.size() < 6 && std::stoul(stem) <= count && stem[0] != '0') continue;
        if (!fs::remove(e.path(), ec) || ec) {
            error = "cannot remove " + e.path().string() + ": " + ec.message();
            return false;
        }
    }
    if (ec) {
        error = "cannot list " + dir.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool writePictures(const fs::path& dir, const std::vector<eng::Image>& images, std::string& error) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir.string() + ": " + ec.message();
        return false;
    }
    for (size_t i = 0; i < images.size(); ++i) {
        fs::path p = dir / (std::to_string(i + 1) + ".png");
        if (!eng::codec::savePng(images[i], p.string())) {
            error = "cannot write " + p.string();
            return false;
        }
    }
    // Runs only after every new picture is saved; an empty list clears all numbered pictures from
    // the directory.
    return pruneNumbered(dir, images.size(), error);
}

}  // namespace

bool writeLesson(const Lesson& lesson, const CompiledLesson& c, const std::string& resDir, std::string& error) {
    const std::string cl = std::to_string(lesson.category) + "/" + std::to_string(lesson.number);
    const fs::path res(resDir);
    std::vector<eng::Image> regionImages;
    for (const auto& m : c.regions) regionImages.push_back(regionImage(m, c.picture.width, c.picture.height));

    if (!writePictures(res / "iearnDrawing" / cl, c.stepPictures, error)) return false;
    if (!writePictures(res / "iearnDrawing" / "drawing" / cl, c.thumbnails, error)) return false;
    if (!writePictures(res / "colourAndFreeDrawing" / cl, regionImages, error)) return false;
    // The stroke data comes last, so a failed picture leaves the previous data.plist in place.
    // Pictures already written are not rolled back.
    std::string xml = eng::plist::write(Value(c.data));
    fs::path plist = res / "iearnDrawing" / cl / "data.plist";
    if (!eng::FileUtils::getInstance()->writeFileAtomically(plist.string(), xml.data(), xml.size())) {
        error = "cannot write " + plist.string();
        return false;
    }
    return true;
}

}  // namespace lessonc
