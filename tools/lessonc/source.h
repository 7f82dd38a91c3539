#pragma once
// Reading and checking a lesson source (JSON, see docs/lesson-format.md).
#include <string>

#include "tools/lessonc/lesson.h"

namespace lessonc {

// Reads the source file. lessonPath names the lesson in messages and output
// ("iearnDrawing/C/L"); it may be empty for a file checked on its own.
// On a bad source returns false with one message naming the lesson, the step
// and the stroke at fault.
bool loadLesson(const std::string& file, const std::string& lessonPath, Lesson& out, std::string& error);

// How far the middle of the lesson's whole drawing (the box of all its lines)
// lies from the board's centre kPictureCentre; (0, 0) for a lesson without lines.
eng::Vec2 offCentre(const Lesson& lesson);

// The same checks on a source already in memory (file is only used in messages).
bool parseLesson(const std::string& text, const std::string& file, const std::string& lessonPath, Lesson& out,
                 std::string& error);

}  // namespace lessonc
