#pragma once
// One picture of many lessons, for people to look at: each lesson's regions
// filled with distinct light colours under its dark outline, labelled C-L.
#include <string>
#include <vector>

#include "engine/render/image.h"
#include "tools/lessonc/compile.h"

namespace lessonc {

struct SheetEntry {
    const Lesson* lesson = nullptr;
    const CompiledLesson* compiled = nullptr;
};

// Lessons are laid out in rows by category and columns by lesson number;
// every picture is shrunk by `shrink` (1 = full size).
eng::Image renderContactSheet(const std::vector<SheetEntry>& entries, int shrink);

}  // namespace lessonc
