#pragma once
// Turning a checked lesson into the files the game reads.
#include <string>
#include <vector>

#include "engine/base/value.h"
#include "engine/render/image.h"
#include "tools/lessonc/lesson.h"
#include "tools/lessonc/raster.h"

namespace lessonc {

struct CompiledLesson {
    Frame picture;                                  // step pictures and regions
    Frame thumbnail;                                // tracing-window thumbnails
    std::vector<eng::Image> stepPictures;           // N.png, N = 1..steps
    std::vector<eng::Image> thumbnails;             // drawing/.../N.png
    std::vector<float> outline;                     // coverage of all steps together
    std::vector<std::vector<uint8_t>> regions;      // masks, J = 1..regions
    std::vector<std::vector<eng::Vec2>> tracePoints;  // per step
    eng::ValueMap data;                             // data.plist root
    int strokeCount = 0;
};

CompiledLesson compileLesson(const Lesson& lesson);

// Trace points along lines: the ends of every piece and points at most
// `spacing` apart along it, without near-duplicates.
std::vector<eng::Vec2> sampleAlong(const std::vector<Piece>& pieces, float spacing);

// Writes the lesson's files under resDir (step pictures, thumbnails,
// data.plist, regions) and removes numbered pictures left from an older,
// longer version of it. False with a message when a file cannot be written.
bool writeLesson(const Lesson& lesson, const CompiledLesson& c, const std::string& resDir, std::string& error);

}  // namespace lessonc
