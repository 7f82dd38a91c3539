// lessonc: compiles the lesson sources (content/lessons/C/L.json) into the
// step pictures, thumbnails, stroke data and colouring regions under res/.
//
//   lessonc [--source DIR] [--res DIR] [--contact-sheet FILE] [--shrink K] [--no-write] [--partial]
//   lessonc --check FILE...
//
// Every source is checked before anything is written; one bad or missing
// source means no file is touched and the exit status is 1 (--partial skips
// missing sources, for work in progress).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/image_codec.h"
#include "tools/lessonc/compile.h"
#include "tools/lessonc/contact_sheet.h"
#include "tools/lessonc/source.h"

namespace fs = std::filesystem;
using namespace lessonc;

namespace {

// Lessons are looked for at exactly C = 1..6 and L = 1..6, so other files in the source tree are
// ignored.
constexpr int kCategories = 6, kLessonsPerCategory = 6;

int usage() {
    std::fprintf(stderr,
                 "usage: lessonc [--source DIR] [--res DIR] [--contact-sheet FILE] [--shrink K] [--no-write] [--partial]\n"
                 "       lessonc --check FILE...\n");
    return 2;
}

// Goes on after a bad file, so one run reports the errors of all of them. The parsed lesson is
// discarded; only the status matters.
int checkOnly(const std::vector<std::string>& files) {
    int status = 0;
    for (const std::string& f : files) {
        Lesson lesson;
        std::string error;
        if (!loadLesson(f, "", lesson, error)) {
            std::fprintf(stderr, "lessonc: %s\n", error.c_str());
            status = 1;
        }
    }
    return status;
}

}  // namespace

// Works in strict phases: parse options, load every source, compile in parallel, then write on
// this thread in lesson order. A load error ends the run before compiling starts, but a write
// error comes later and leaves the files of earlier lessons in place.
int main(int argc, char** argv) {
    std::string sourceDir = "content/lessons", resDir = "res", sheet;
    int shrink = 2;
    bool write = true, partial = false;
    std::vector<std::string> checkFiles;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Steps i past the option's value, so the main loop does not read the value as an option.
        // Fails when the option is the last argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (a == "--check") {
            check = true;
        } else if (check) {
            // Once --check is seen, what follows is a file name even if it looks like another
            // option; only a repeated --check is not.
            checkFiles.push_back(a);
        } else if (a == "--source") {
            if (!value(sourceDir)) return usage();
        } else if (a == "--res") {
            if (!value(resDir)) return usage();
        } else if (a == "--contact-sheet") {
            if (!value(sheet)) return usage();
        } else if (a == "--shrink") {
            std::string k;
            if (!value(k)) return usage();
            shrink = std::atoi(k.c_str());
            if (shrink < 1 || shrink > 8) return usage();
        } else if (a == "--no-write") {
            write = false;
        } else if (a == "--partial") {
            partial = true;
        } else {
            return usage();
        }
    }
    if (check) return checkFiles.empty() ? usage() : checkOnly(checkFiles);

    // Read and check every source first.
    std::vector<Lesson> lessons;
    int status = 0;
    for (int c = 1; c <= kCategories; ++c)
        for (int l = 1; l <= kLessonsPerCategory; ++l) {
            std::string path = "iearnDrawing/" + std::to_string(c) + "/" + std::to_string(l);
            fs::path file = fs::path(sourceDir) / std::to_string(c) / (std::to_string(l) + ".json");
            Lesson lesson;
            std::string error;
            // Each problem only sets status and moves on, so one run lists every missing or bad
            // source.
            if (!fs::exists(file)) {
                if (partial) continue;
                std::fprintf(stderr, "lessonc: %s: lesson %s: no source\n", file.string().c_str(), path.c_str());
                status = 1;
                continue;
            }
            if (!loadLesson(file.string(), path, lesson, error)) {
                std::fprintf(stderr, "lessonc: %s\n", error.c_str());
                status = 1;
                continue;
            }
            // The numbers come from the file's place in the tree, and writeLesson builds its
            // output directories from them.
            lesson.category = c;
            lesson.number = l;
            lessons.push_back(std::move(lesson));
        }
    // Reached with --partial when nothing was found; otherwise each missing file has already set
    // status.
    if (lessons.empty() && status == 0) {
        std::fprintf(stderr, "lessonc: no lesson sources in %s\n", sourceDir.c_str());
        status = 1;
    }
    if (status != 0) {
        std::fprintf(stderr, "lessonc: nothing written\n");
        return status;
    }

    // Lessons are independent; compile them side by side.
    std::vector<CompiledLesson> compiled(lessons.size());
    {
        std::vector<std::thread> workers;
        // hardware_concurrency may return 0 when the count is unknown, hence the minimum of 1.
        unsigned n = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
        for (unsigned w = 0; w < n; ++w)
            workers.emplace_back([&, w] {
                // Worker w takes lessons w, w + n, w + 2n and so on: with 36 lessons and 8
                // workers, worker 0 takes 0, 8, 16, 24 and 32. No two write the same element and
                // compiled already has its full size, so no lock is needed.
                for (size_t i = w; i < lessons.size(); i += n) compiled[i] = compileLesson(lessons[i]);
            });
        // Must finish before compiled is read, and a thread still joinable when destroyed would
        // end the program.
        for (auto& t : workers) t.join();
    }

    int steps = 0, strokes = 0, regions = 0, points = 0;
    for (size_t i = 0; i < lessons.size(); ++i) {
        const CompiledLesson& c = compiled[i];
        int tp = 0;
        for (const auto& t : c.tracePoints) tp += int(t.size());
        const eng::Vec2 off = offCentre(lessons[i]);
        // Adding 0.0 turns a rounded -0 into 0, so -0.03 prints as +0.0 and not -0.0.
        std::printf("%s  %-16s %d steps, %2d strokes, %2d regions, %3d trace points, %dx%d, off centre %+.1f %+.1f\n",
                    lessons[i].lessonPath.c_str(), lessons[i].title.c_str(), int(lessons[i].steps.size()),
                    c.strokeCount, int(c.regions.size()), tp, c.picture.width, c.picture.height, std::round(off.x * 10) / 10 + 0.0,
                    std::round(off.y * 10) / 10 + 0.0);
        steps += int(lessons[i].steps.size());
        strokes += c.strokeCount;
        regions += int(c.regions.size());
        points += tp;
        if (write) {
            std::string error;
            if (!writeLesson(lessons[i], c, resDir, error)) {
                std::fprintf(stderr, "lessonc: %s: %s\n", lessons[i].lessonPath.c_str(), error.c_str());
                return 1;
            }
        }
    }
    std::printf("%d lessons: %d steps, %d strokes, %d regions, %d trace points\n", int(lessons.size()), steps,
                strokes, regions, points);

    if (!sheet.empty()) {
        std::vector<SheetEntry> entries;
        // The entries only point into lessons and compiled, so neither vector may change until the
        // sheet is drawn. This runs with --no-write too.
        for (size_t i = 0; i < lessons.size(); ++i) entries.push_back({&lessons[i], &compiled[i]});
        if (!eng::codec::savePng(renderContactSheet(entries, shrink), sheet)) {
            std::fprintf(stderr, "lessonc: cannot write %s\n", sheet.c_str());
            return 1;
        }
        std::printf("contact sheet: %s\n", sheet.c_str());
    }
    return 0;
}
