// The 36 lessons as the game finds them under res/: stroke data, step
// pictures, thumbnails and colouring regions must agree with each other.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "lessons/data_manager.h"
#include "tests/content/lesson_assets.h"
#include "tests/content/pen_path.h"

namespace {

using namespace content_test;
using eng::Vec2;

// Checks each lesson's files against one another: load() reads the stroke data through DataManager
// and the pictures, thumbnails and colouring regions from disk into one LoadedLesson, and the
// tests then only read it. The fixture reloads it for every test, so no test sees another's data.
// Strokes and trace points are in design coordinates and the pictures in pixels, so comparisons go
// through toPixel or toDesign. Pen positions come from penRuns, which replays a stroke frame by
// frame. The last test looks at the whole set instead of one lesson.
struct LessonId {
    int category, lesson;
    // Lesson 5 of category 2 gives "iearnDrawing/2/5" here, the form DataManager is given, and
    // plain "2/5" from cl(), which load() appends to three different folders.
    std::string path() const { return "iearnDrawing/" + std::to_string(category) + "/" + std::to_string(lesson); }
    std::string cl() const { return std::to_string(category) + "/" + std::to_string(lesson); }
};

std::vector<LessonId> allLessons() {
    std::vector<LessonId> v;
    for (int c = 1; c <= 6; ++c)
        for (int l = 1; l <= 6; ++l) v.push_back({c, l});
    return v;
}

// Vectors are indexed by step from 0, while messages count from 1. load() adds one entry to
// strokes and tracePoints per step, so both hold stepCount entries. The three picture lists come
// from disk and may have other lengths, so tests check them before indexing by step.
struct LoadedLesson {
    int stepCount = 0;
    std::vector<std::string> errors;
    std::vector<std::vector<MyData>> strokes;     // per step
    std::vector<std::vector<Vec2>> tracePoints;   // per step
    std::vector<Alpha> steps, thumbs, regions;
};

LoadedLesson load(const LessonId& id) {
    LoadedLesson out;
    eng::FileUtils::getInstance()->setSearchPaths({resDir()});
    // Collects error lines while the lesson is read; lines of lower levels are dropped. The sink
    // holds a reference to the local out, so the old sink has to be put back before this function
    // returns.
    auto old = eng::setLogSink([&](eng::LogLevel level, const std::string& tag, const std::string& line) {
        if (level == eng::LogLevel::Error) out.errors.push_back(tag + ": " + line);
    });
    {
        // The inner block ends DataManager's life before the old sink returns, so errors logged by
        // its destructor are caught as well.
        DataManager dm(id.path());
        out.stepCount = dm.stepCount;
        for (int s = 0; s < dm.stepCount; ++s) {
            std::vector<MyData> step;
            // getData() hands out the next stroke at each call, up to a marker record that ends
            // the step. The limit of 1000 calls keeps data without a marker from looping for ever.
            for (int guard = 0; guard < 1000; ++guard) {
                MyData d = dm.getData();
                // The marker is not stored, so a step without strokes becomes an empty vector,
                // which the first test reports.
                if (d.type == int32_t(StrokeType::EndOfStep)) break;
                step.push_back(d);
            }
            out.strokes.push_back(step);
            // Read once per step, after its strokes are used up, so both lists grow together and
            // share the step index.
            out.tracePoints.push_back(dm.getCollisionPointVector());
        }
    }
    eng::setLogSink(old);
    out.steps = loadNumbered(resDir() + "/iearnDrawing/" + id.cl());
    out.thumbs = loadNumbered(resDir() + "/iearnDrawing/drawing/" + id.cl());
    out.regions = loadNumbered(resDir() + "/colourAndFreeDrawing/" + id.cl());
    return out;
}

class LessonFiles : public ::testing::TestWithParam<LessonId> {
protected:
    void SetUp() override { L = load(GetParam()); }
    LoadedLesson L;
};

TEST_P(LessonFiles, LoadsCleanlyWithOnePictureAndThumbnailPerStep) {
    // ADD_FAILURE does not stop the test, so one run lists every logged error and still does the
    // counts below.
    for (const auto& e : L.errors) ADD_FAILURE() << "error line: " << e;
    EXPECT_GE(L.stepCount, 2);
    EXPECT_LE(L.stepCount, 6);
    EXPECT_EQ(int(L.steps.size()), L.stepCount) << "step pictures";
    EXPECT_EQ(int(L.thumbs.size()), L.stepCount) << "thumbnails";
    // Indexes only the lists load() fills per step, so it stays in range even when the picture
    // counts above are wrong.
    for (int s = 0; s < L.stepCount; ++s) {
        EXPECT_FALSE(L.strokes[size_t(s)].empty()) << "step " << s + 1 << " has no strokes";
        EXPECT_FALSE(L.tracePoints[size_t(s)].empty()) << "step " << s + 1 << " has no trace points";
    }
}

TEST_P(LessonFiles, PicturesStackAndStayClearOfWindowAndButtons) {
    ASSERT_FALSE(L.steps.empty());
    const Alpha& first = L.steps[0];
    // With an even size the picture's middle falls between two pixels instead of inside one.
    EXPECT_EQ(first.w % 2, 0);
    EXPECT_EQ(first.h % 2, 0);
    for (size_t s = 0; s < L.steps.size(); ++s) {
        const Alpha& p = L.steps[s];
        ASSERT_EQ(p.w, first.w) << "step " << s + 1;
        ASSERT_EQ(p.h, first.h) << "step " << s + 1;
        int ink = 0, stray = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                // Any alpha above 0 counts as ink, so the soft edge of a line has to stay inside
                // the area too.
                if (!p.at(x, y)) continue;
                ++ink;
                // The lines' drawing area plus the line's own half width.
                Vec2 d = toDesign(p, float(x) + 0.5f, float(y) + 0.5f);
                // Limits are in design units and tested at the pixel's centre: a centre at x =
                // 283.5 is stray, one at exactly 284 is not.
                if (d.x < 284 || d.x > 852 || d.y < 46 || d.y > 474) ++stray;
            }
        EXPECT_GT(ink, 0) << "step " << s + 1 << " is blank";
        EXPECT_EQ(stray, 0) << "step " << s + 1 << " has lines under the tracing window or the buttons";
    }
    ASSERT_FALSE(L.thumbs.empty());
    for (size_t s = 0; s < L.thumbs.size(); ++s) {
        const Alpha& t = L.thumbs[s];
        EXPECT_EQ(t.w, L.thumbs[0].w) << "thumbnail " << s + 1;
        EXPECT_EQ(t.h, L.thumbs[0].h) << "thumbnail " << s + 1;
        EXPECT_LE(t.w, 200);
        EXPECT_LE(t.h, 150);
        EXPECT_TRUE(std::any_of(t.a.begin(), t.a.end(), [](uint8_t v) { return v > 0; })) << "thumbnail " << s + 1;
    }
}

TEST_P(LessonFiles, TracePointsLieOnTheirStepsLines) {
    // The loop below picks the picture by the trace points' step index, so a missing picture has
    // to stop the test here.
    ASSERT_EQ(int(L.steps.size()), L.stepCount);
    for (size_t s = 0; s < L.tracePoints.size(); ++s)
        for (Vec2 p : L.tracePoints[s])
            EXPECT_TRUE(nearInk(L.steps[s], toPixel(L.steps[s], p), 3.0f))
                << "step " << s + 1 << " trace point (" << p.x << ", " << p.y << ") is off its lines";
}

TEST_P(LessonFiles, TracePointsAreCloseEnoughToFollowAndFewEnoughToForgive) {
    for (size_t s = 0; s < L.tracePoints.size(); ++s) {
        // Every frame position of the pen is within reach of a trace point of
        // its step, so a finger tracing the line passes over all of them...
        for (const MyData& d : L.strokes[s])
            for (const PenRun& run : penRuns(d))
                for (Vec2 p : run) {
                    // The larger of the x and y distances is used, so the reach is a square: a
                    // trace point 15 across and 20 down counts as 20 and passes, though it is 25
                    // away in a straight line. In a step without trace points best stays at 1e9,
                    // and the first pen position fails.
                    float best = 1e9f;
                    for (Vec2 q : L.tracePoints[s]) best = std::min(best, std::max(std::fabs(q.x - p.x), std::fabs(q.y - p.y)));
                    ASSERT_LE(best, 20.0f) << "step " << s + 1 << ": no trace point near (" << p.x << ", " << p.y << ")";
                }
        // ...and none is a near-duplicate that one touch would always take twice.
        const auto& pts = L.tracePoints[s];
        // Each pair is compared once, and only within its own step; points of different steps may
        // coincide.
        for (size_t i = 0; i < pts.size(); ++i)
            for (size_t j = i + 1; j < pts.size(); ++j)
                EXPECT_GE(pts[i].distance(pts[j]), 1.0f) << "step " << s + 1 << " points " << i << ", " << j;
    }
}

// Works in both directions: each pen position must lie near ink, and each ink pixel must lie
// within the band the pen sweeps. The first finds a pen that strays, the second a line that no
// stroke draws.
TEST_P(LessonFiles, PenFollowsTheLinesAndRevealsThemWhole) {
    ASSERT_EQ(int(L.steps.size()), L.stepCount);
    for (size_t s = 0; s < L.strokes.size(); ++s) {
        const Alpha& pic = L.steps[s];
        // One flag per pixel, shared by all strokes of the step, so a pixel counts as revealed
        // whichever stroke reaches it.
        std::vector<uint8_t> revealed(pic.a.size(), 0);
        // Counts all positions off the line, but only the first five are reported one by one; the
        // total is checked after the strokes.
        int off = 0;
        for (size_t k = 0; k < L.strokes[s].size(); ++k) {
            const MyData& d = L.strokes[s][k];
            for (const PenRun& run : penRuns(d)) {
                for (Vec2 p : run)
                    if (!nearInk(pic, toPixel(pic, p), 3.0f) && off++ < 5)
                        ADD_FAILURE() << "step " << s + 1 << " stroke " << k + 1 << ": pen at (" << p.x << ", " << p.y
                                      << ") is off the line";
                // What the pen's band of radius "size" uncovers, less a pixel
                // of margin for the band's soft edge.
                const float r = d.size - 1.0f;
                for (size_t i = 0; i < run.size(); ++i) {
                    // Each position is joined to the one before it, so fast movement leaves no
                    // gaps between frames. The first is joined to itself, and distanceToSegment
                    // then measures to a single point, which gives a disc.
                    Vec2 a = toPixel(pic, run[i]), b = toPixel(pic, run[i == 0 ? 0 : i - 1]);
                    // Only pixels around the segment are tested. With x from 100 to 110 and r = 5
                    // the columns run from 94 to 116. Clamping keeps the indexes inside the
                    // picture, and a segment wholly outside leaves an empty range.
                    int x0 = std::max(0, int(std::min(a.x, b.x) - r) - 1), x1 = std::min(pic.w - 1, int(std::max(a.x, b.x) + r) + 1);
                    int y0 = std::max(0, int(std::min(a.y, b.y) - r) - 1), y1 = std::min(pic.h - 1, int(std::max(a.y, b.y) + r) + 1);
                    for (int y = y0; y <= y1; ++y)
                        for (int x = x0; x <= x1; ++x)
                            if (distanceToSegment({float(x) + 0.5f, float(y) + 0.5f}, a, b) <= r)
                                revealed[size_t(y) * size_t(pic.w) + size_t(x)] = 1;
                }
            }
        }
        EXPECT_EQ(off, 0) << "step " << s + 1 << ": pen positions off the line";
        int hidden = 0;
        for (size_t i = 0; i < pic.a.size(); ++i)
            if (pic.a[i] && !revealed[i] && hidden++ < 3) {
                // Turns the flat index back into column and row: with a width of 400, index 1203
                // is column 3 of row 3, so its centre is (3.5, 3.5) before the change to design
                // units.
                Vec2 d = toDesign(pic, float(i % size_t(pic.w)) + 0.5f, float(i / size_t(pic.w)) + 0.5f);
                ADD_FAILURE() << "step " << s + 1 << ": line pixel at (" << d.x << ", " << d.y << ") is never revealed";
            }
        EXPECT_EQ(hidden, 0) << "step " << s + 1 << ": line pixels the demonstration never reveals";
    }
}

TEST_P(LessonFiles, StrokesArePlayableAtACalmPace) {
    for (size_t s = 0; s < L.strokes.size(); ++s)
        for (size_t k = 0; k < L.strokes[s].size(); ++k) {
            const MyData& d = L.strokes[s][k];
            SCOPED_TRACE("step " + std::to_string(s + 1) + " stroke " + std::to_string(k + 1));
            EXPECT_GE(d.type, 1);
            EXPECT_LE(d.type, 4);
            // One item on screen: an ellipse, a segment, a curve, or an arc
            // (cut after endTime).
            const float seconds = (d.type == 4 ? d.endTime : d.time) * 0.6f;
            // 0.5 to 3 s; the file keeps times to ten-thousandths (0.8333 x 0.6).
            EXPECT_GE(seconds, 0.4999f);
            // The longest time, 5, gives 5 x 0.6 = 3 s; the extra 0.0001 absorbs float rounding.
            EXPECT_LE(seconds, 3.0001f);
            // A polyline's first point is dropped; a curve needs two points.
            const size_t minPoints = d.type == 2 || d.type == 3 ? 2 : 1;
            EXPECT_GE(d.pointVector.size(), minPoints);
            if (d.type == 4) {
                // An arc's time is that of a full turn and endTime is where it stops: time 4 with
                // endTime 1 draws a quarter turn in 0.6 s. The pace check above used endTime, so
                // time is bounded only from below here.
                EXPECT_GT(d.endTime, 0.0f);
                EXPECT_LE(d.endTime, d.time);
            }
        }
}

// Flood fill over line-free pixels from the picture's edge: the outside.
std::vector<uint8_t> outsideOf(const std::vector<uint8_t>& line, int w, int h) {
    std::vector<uint8_t> out(line.size(), 0);
    std::vector<int> stack;
    // A pixel is marked when it is pushed, not when it is popped, so it enters the stack at most
    // once. The corners, seeded twice below, are ignored the second time.
    auto push = [&](int x, int y) {
        size_t i = size_t(y) * size_t(w) + size_t(x);
        if (!line[i] && !out[i]) {
            out[i] = 1;
            stack.push_back(int(i));
        }
    };
    for (int x = 0; x < w; ++x) push(x, 0), push(x, h - 1);
    for (int y = 0; y < h; ++y) push(0, y), push(w - 1, y);
    while (!stack.empty()) {
        int i = stack.back();
        stack.pop_back();
        int x = i % w, y = i / w;
        // push() indexes without a range check, so the caller tests the bounds. Only the four
        // direct neighbours are visited, so a line whose pixels touch just at their corners still
        // holds the fill back.
        if (x > 0) push(x - 1, y);
        if (x + 1 < w) push(x + 1, y);
        if (y > 0) push(x, y - 1);
        if (y + 1 < h) push(x, y + 1);
    }
    return out;
}

TEST_P(LessonFiles, RegionsAreClosedDisjointAndCoverTheInside) {
    ASSERT_FALSE(L.steps.empty());
    ASSERT_FALSE(L.regions.empty()) << "nothing to colour";
    const int w = L.steps[0].w, h = L.steps[0].h;
    const size_t n = size_t(w) * size_t(h);
    std::vector<uint8_t> line(n, 0);
    // Joins the lines of all steps into one mask, since regions belong to the finished drawing. A
    // picture of another size is skipped, because its indexes would not match.
    for (const Alpha& p : L.steps)
        for (size_t i = 0; i < n && p.a.size() == n; ++i) line[i] |= p.a[i] > 0;
    const std::vector<uint8_t> outside = outsideOf(line, w, h);

    // How many regions cover each pixel: more than 1 shows an overlap, 0 a bare spot.
    std::vector<uint8_t> count(n, 0);
    for (size_t j = 0; j < L.regions.size(); ++j) {
        const Alpha& r = L.regions[j];
        SCOPED_TRACE("region " + std::to_string(j + 1));
        ASSERT_EQ(r.w, w);
        ASSERT_EQ(r.h, h);
        int opaque = 0, partial = 0, onEdge = 0, outsideLines = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t a = r.at(x, y);
                size_t i = size_t(y) * size_t(w) + size_t(x);
                // A half-transparent pixel is counted here and still goes on as covered, because
                // only alpha 0 is skipped.
                if (a != 0 && a != 255) ++partial;
                if (!a) continue;
                ++opaque;
                ++count[i];
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1) ++onEdge;
                if (outside[i]) ++outsideLines;
            }
        EXPECT_EQ(partial, 0) << "a stencil at threshold 0.4 wants a clear edge";
        // The same 150 px as the limit for bare areas below: a space that large has to be a
        // region, and a smaller one must not be.
        EXPECT_GE(opaque, 150);
        EXPECT_EQ(onEdge, 0) << "the region is not closed";
        EXPECT_EQ(outsideLines, 0) << "the region spills outside the outline";
    }
    int overlap = 0;
    // Sharing line pixels is allowed, as the regions on both sides of a line reach under it.
    for (size_t i = 0; i < n; ++i)
        if (count[i] > 1 && !line[i]) ++overlap;
    EXPECT_EQ(overlap, 0) << "regions overlap away from the lines";

    // Inside pixels that neither a region nor a line covers may only form
    // specks too small to colour, and no pocket where lines meet: those
    // belong to the region beside them, or paper would show at a line's end.
    std::vector<uint8_t> bare(n, 0);
    for (size_t i = 0; i < n; ++i) bare[i] = !outside[i] && !line[i] && !count[i];
    std::vector<int> stack;
    // Measures each connected bare patch once: its pixels are cleared from the mask as they are
    // pushed, so the outer scan does not start in the same patch again.
    for (size_t start = 0; start < n; ++start) {
        if (!bare[start]) continue;
        int size = 0;
        stack.assign(1, int(start));
        bare[start] = 0;
        while (!stack.empty()) {
            int i = stack.back();
            stack.pop_back();
            ++size;
            int x = i % w, y = i / w;
            const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int d = 0; d < 4; ++d) {
                if (nx[d] < 0 || ny[d] < 0 || nx[d] >= w || ny[d] >= h) continue;
                size_t j = size_t(ny[d]) * size_t(w) + size_t(nx[d]);
                if (bare[j]) {
                    bare[j] = 0;
                    stack.push_back(int(j));
                }
            }
        }
        // Patches of 20 to 149 px pass: 12 px is reported as a pocket and 150 px as an uncoloured
        // area.
        EXPECT_GE(size, 20) << "a paper pocket of " << size << " px at pixel (" << start % size_t(w) << ", "
                            << start / size_t(w) << ")";
        EXPECT_LT(size, 150) << "an uncoloured area of " << size << " px at pixel (" << start % size_t(w) << ", "
                             << start / size_t(w) << ")";
    }
}

// Paint must reach under the soft edge of the outline, or a thin unpainted
// seam shows between a region's colour and its black lines: every line pixel
// within 2 px of a region's line-free inside belongs to that region.
TEST_P(LessonFiles, RegionsReachUnderTheirLines) {
    ASSERT_FALSE(L.steps.empty());
    const int w = L.steps[0].w, h = L.steps[0].h;
    const size_t n = size_t(w) * size_t(h);
    std::vector<uint8_t> line(n, 0);
    for (const Alpha& p : L.steps)
        for (size_t i = 0; i < n && p.a.size() == n; ++i) line[i] |= p.a[i] > 0;
    constexpr int kReach = 2;
    for (size_t j = 0; j < L.regions.size(); ++j) {
        const Alpha& r = L.regions[j];
        ASSERT_EQ(r.a.size(), n);
        // The region's inside, grown by kReach pixels (a square, in two passes).
        std::vector<uint8_t> inside(n, 0), rows(n, 0), near(n, 0);
        for (size_t i = 0; i < n; ++i) inside[i] = r.a[i] && !line[i];
        // First grows along the rows, then down the columns of that result. A single inside pixel
        // at (10, 10) marks x 8 to 12 in its row, and the second pass spreads this to y 8 to 12, a
        // full 5 x 5 square with its corners.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int d = -kReach; d <= kReach && !rows[size_t(y) * size_t(w) + size_t(x)]; ++d)
                    if (x + d >= 0 && x + d < w && inside[size_t(y) * size_t(w) + size_t(x + d)])
                        rows[size_t(y) * size_t(w) + size_t(x)] = 1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int d = -kReach; d <= kReach && !near[size_t(y) * size_t(w) + size_t(x)]; ++d)
                    if (y + d >= 0 && y + d < h && rows[size_t(y + d) * size_t(w) + size_t(x)])
                        near[size_t(y) * size_t(w) + size_t(x)] = 1;
        // Counts every line pixel left unpainted but describes only the first three for each
        // region.
        int seam = 0;
        for (size_t i = 0; i < n; ++i)
            if (line[i] && near[i] && !r.a[i] && seam++ < 3)
                ADD_FAILURE() << "region " << j + 1 << " leaves the line pixel (" << i % size_t(w) << ", "
                              << i / size_t(w) << ") unpainted beside it";
        EXPECT_EQ(seam, 0) << "region " << j + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(AllLessons, LessonFiles, ::testing::ValuesIn(allLessons()),
                         [](const ::testing::TestParamInfo<LessonId>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so lesson 2/5 becomes "C2L5" and not its path.
                             return "C" + std::to_string(info.param.category) + "L" + std::to_string(info.param.lesson);
                         });

// A plain test, because no single lesson has to use all the types. Comparing whole sets also fails
// on a type outside 1 to 4.
TEST(LessonSet, UsesEveryStrokeType) {
    std::set<int> types;
    for (const LessonId& id : allLessons()) {
        LoadedLesson l = load(id);
        for (const auto& step : l.strokes)
            for (const MyData& d : step) types.insert(d.type);
    }
    EXPECT_EQ(types, (std::set<int>{1, 2, 3, 4}));
}

}  // namespace
