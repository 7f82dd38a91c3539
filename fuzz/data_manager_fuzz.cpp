// DataManager over any "data.plist" (written to a lesson folder in a scratch
// folder in /tmp, found through the search path as the game finds it). The
// loader must keep only sound steps and sensible strokes, hand them out in a
// bounded number of calls, and log a line whenever it keeps less than the
// file has.
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/io/file_utils.h"
#include "engine/io/plist.h"
#include "fuzz_common.h"
#include "lessons/data_manager.h"

namespace {
bool finite(eng::Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::installQuietLog();
    eng::FileUtils* fu = eng::FileUtils::getInstance();
    static bool once = (fu->setSearchPaths({fuzz::Scratch::get().path()}), true);
    (void)once;
    fuzz::Scratch::get().write("iearnDrawing/1/1/data.plist", data, size);

    eng::Value root;
    std::string why;
    const bool parsed = eng::plist::parse(std::string(reinterpret_cast<const char*>(data), size), root, &why);
    const size_t fileSteps = parsed && root.getMap() ? root.getMap()->size() : 0;

    fuzz::takeErrors();
    DataManager dm("iearnDrawing/1/1");
    const long errors = fuzz::takeErrors();

    FUZZ_CHECK(dm.path == "iearnDrawing/1/1");
    FUZZ_CHECK(dm.stepCount >= 0);
    FUZZ_CHECK(size_t(dm.stepCount) == dm.steps.size());
    FUZZ_CHECK(dm.steps.size() == dm.collisionSteps.size());
    FUZZ_CHECK(size_t(dm.stepCount) <= fileSteps);
    // Keeping less than the file holds (or a file that is not a dictionary) is said.
    if (size_t(dm.stepCount) < fileSteps || !parsed || !root.getMap()) FUZZ_CHECK(errors > 0);

    size_t strokes = 0;
    for (const auto& step : dm.steps) {
        for (const MyData& d : step) {
            ++strokes;
            FUZZ_CHECK(d.type >= 1 && d.type <= 4);
            FUZZ_CHECK(std::isfinite(d.size) && std::isfinite(d.time) && std::isfinite(d.endTime) &&
                       std::isfinite(d.angle));
            FUZZ_CHECK(finite(d.startPoint) && finite(d.endPoint) && finite(d.centerPoint));
            for (const auto& p : d.pointVector) FUZZ_CHECK(finite(p));
            // Nothing a demonstration could stall on or drown in.
            FUZZ_CHECK(d.time >= 0 && d.time <= 600);
            FUZZ_CHECK(d.size >= 0 && d.size <= 1000);
            for (const auto& p : d.pointVector) FUZZ_CHECK(std::fabs(p.x) <= 10000 && std::fabs(p.y) <= 10000);
        }
    }
    for (const auto& pts : dm.collisionSteps) {
        for (const auto& p : pts) FUZZ_CHECK(finite(p));
    }
    // Step 1 must have a point to touch; a later step without any is done at its first touch.
    if (!dm.collisionSteps.empty()) FUZZ_CHECK(!dm.collisionSteps.front().empty());

    // The demonstration's view: each stroke, a marker per step, then markers.
    const int32_t count = dm.stepCount;
    size_t gotStrokes = 0, markers = 0;
    for (size_t calls = 0; calls < strokes + size_t(count) + 3; ++calls) {
        MyData d = dm.getData();
        if (d.type == int32_t(StrokeType::EndOfStep)) {
            FUZZ_CHECK(d.pointVector.empty());
            ++markers;
        } else {
            ++gotStrokes;
        }
    }
    FUZZ_CHECK(gotStrokes == strokes);
    FUZZ_CHECK(markers == size_t(count) + 3);
    FUZZ_CHECK(dm.steps.empty());
    FUZZ_CHECK(dm.stepCount == count);
    // The tracing's view: one list per step, then empty ones.
    for (int32_t i = 0; i < count; ++i) dm.getCollisionPointVector();
    FUZZ_CHECK(dm.collisionSteps.empty());
    FUZZ_CHECK(dm.getCollisionPointVector().empty());
    return 0;
}
