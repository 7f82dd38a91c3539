// The lesson compiler as a program: it rejects bad sources without writing
// anything, and the committed lesson files are exactly what it makes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/io/image_codec.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// Runs the lessonc program through the shell and judges it by its exit status, its messages and
// the files it leaves. Most tests write small sources into a temporary folder and send the results
// to another, so the repository is not touched. The last two compile the real lessons, once to
// compare them with the committed res folder and once to compare two runs with each other. The
// program has to be built beforehand, which the fixture checks.
struct Result {
    // Stays -1 when the program could not be started or was ended by a signal. A real exit status
    // is 0 to 255, so the two cannot be confused.
    int status = -1;
    std::string output;
};

std::string lessonc() { return std::string(DS_BINARY_DIR) + "/lessonc"; }

// The arguments go into a shell command as they are, so callers put quotes around their paths.
// Error output is joined to standard output, and tests can search one string for messages from
// either.
Result run(const std::string& args) {
    Result r;
    std::string cmd = "'" + lessonc() + "' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    // The output has been read to its end by now, so the program is not left blocked on a full
    // pipe while pclose waits for it.
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

class Lessonc : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a missing program gives
        // this one hint instead of a row of confusing failures.
        ASSERT_TRUE(fs::exists(lessonc())) << "build the lessonc target first: " << lessonc();
    }
};

// A two-step lesson whose second step holds the stroke under test after a
// sound first stroke, so messages must point at step 2, stroke 2.
std::string lessonWith(const std::string& stroke) {
    // The stroke is inserted after a comma, so it has to be one complete JSON object. The ellipse
    // is centred on (568, 260), the board's centre, and reaches from y 200 to 320; the line from x
    // 500 to 636 lies along its top. A test stroke within these bounds therefore leaves the
    // drawing centred and adds no second error.
    return R"({ "title": "Test",
  "steps": [
    { "strokes": [ { "type": 1, "start": [568, 260], "points": [[80, 60]], "angle": 0.25, "time": 3 } ] },
    { "strokes": [ { "type": 2, "start": [500, 200], "points": [[636, 200]], "time": 1 }, )" +
           stroke + R"( ] } ] })";
}

struct BadSource {
    const char* name;
    std::string source;
    const char* why;  // part of the message
    // False for faults that belong to a step, the file or the drawing as a whole, where no stroke
    // can be named.
    bool inStroke = true;
};

TEST_F(Lessonc, RejectsBadSourcesNamingLessonStepAndStroke) {
    // Each case should break one rule. Type 4294967297 is 2^32 + 1, which would turn into the
    // valid type 1 if cut to 32 bits. The ellipse at x 60 with radius 80 would reach x = -20. A
    // time of 0.8 lasts 0.8 x 0.6 = 0.48 s, just short of half a second, although the number
    // itself looks close to the limit. The low drawing has its centre at (570, 200), which is 2
    // and -60 from (568, 260).
    const BadSource cases[] = {
        {"unknown type", lessonWith(R"({ "type": 7, "start": [500, 200], "points": [[600, 200]], "time": 1 })"),
         "unknown stroke type 7"},
        {"type beyond any integer the game reads", lessonWith(R"({ "type": 4294967297, "start": [500, 200], "points": [[600, 200]], "time": 1 })"),
         "unknown stroke type 4294967297"},
        {"missing time", lessonWith(R"({ "type": 2, "start": [500, 200], "points": [[600, 200]] })"),
         "missing field \"time\""},
        {"missing start", lessonWith(R"({ "type": 1, "points": [[40, 40]], "angle": 0, "time": 2 })"),
         "missing field \"start\""},
        {"missing points", lessonWith(R"({ "type": 3, "time": 2 })"), "missing field \"points\""},
        {"missing angle", lessonWith(R"({ "type": 4, "start": [568, 260], "points": [[40, 40]], "time": 2, "endTime": 1 })"),
         "missing field \"angle\""},
        {"missing endTime", lessonWith(R"({ "type": 4, "start": [568, 260], "points": [[40, 40]], "angle": 0, "time": 2 })"),
         "missing field \"endTime\""},
        {"misspelt field", lessonWith(R"({ "type": 2, "start": [500, 200], "points": [[600, 200]], "time": 1, "endtime": 1 })"),
         "unknown field \"endtime\""},
        {"point out of the canvas", lessonWith(R"({ "type": 2, "start": [500, 200], "points": [[1200, 200]], "time": 1 })"),
         "point 1 (1200, 200) is out of the canvas"},
        {"start out of the canvas", lessonWith(R"({ "type": 2, "start": [500, -5], "points": [[600, 200]], "time": 1 })"),
         "start (500, -5) is out of the canvas"},
        {"ellipse out of the canvas", lessonWith(R"({ "type": 1, "start": [60, 300], "points": [[80, 80]], "angle": 0, "time": 2 })"),
         "reaches out of the canvas"},
        {"curve of one point", lessonWith(R"({ "type": 3, "points": [[500, 200]], "time": 2 })"), "at least 2 points"},
        {"polyline without a point", lessonWith(R"({ "type": 2, "start": [500, 200], "points": [], "time": 1 })"),
         "at least one point"},
        {"line under the tracing window", lessonWith(R"({ "type": 2, "start": [700, 300], "points": [[950, 420]], "time": 2 })"),
         "outside the drawing area"},
        {"hurried pen", lessonWith(R"({ "type": 2, "start": [500, 200], "points": [[600, 200]], "time": 0.2 })"),
         "time 0.2 is outside"},
        {"arc longer than its turn", lessonWith(R"({ "type": 4, "start": [568, 260], "points": [[40, 40]], "angle": 0, "time": 2, "endTime": 3 })"),
         "endTime 3 must be less than time 2"},
        {"just under half a second on screen", lessonWith(R"({ "type": 2, "start": [500, 200], "points": [[600, 200]], "time": 0.8 })"),
         "time 0.8 is outside 0.8333..5"},
        {"hurried arc", lessonWith(R"({ "type": 4, "start": [568, 260], "points": [[40, 40]], "angle": 0, "time": 2, "endTime": 0.3 })"),
         "endTime 0.3 is outside"},
        {"empty step", R"({ "title": "Test", "steps": [ { "strokes": [ { "type": 3, "points": [[500, 200], [600, 200]], "time": 2 } ] }, { "strokes": [] } ] })",
         "step 2: field \"strokes\" must be a non-empty list", false},
        {"not JSON", "{ \"title\": \"Test\", \"steps\": [ ", "not valid JSON", false},
        // It would sit low on the lesson board, with empty board above it.
        {"drawing low on the board",
         R"({ "title": "Test", "steps": [ { "strokes": [ { "type": 1, "start": [570, 200], "points": [[80, 60]], "angle": 0, "time": 3 } ] } ] })",
         "the drawing's middle is 2, -60 away from the board's centre (568, 260) (at most 4 on each axis): move every "
         "point and ellipse centre by -2, 60",
         false},
    };
    for (const BadSource& c : cases) {
        SCOPED_TRACE(c.name);
        // New folders for every case, so files left by one cannot hide or cause a failure in the
        // next.
        TempDir src, res;
        // Folder and file name give the lesson its identity: 2/3.json has to be reported as
        // iearnDrawing/2/3.
        writeFile(src / "2/3.json", c.source);
        Result r = run("--partial --source '" + src.path() + "' --res '" + res.path() + "'");
        // Exactly 1 is expected, so a crash (-1) or a command the shell cannot find (127) does not
        // pass as a rejection.
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("lesson iearnDrawing/2/3"), std::string::npos) << r.output;
        if (c.inStroke) {
            EXPECT_NE(r.output.find("step 2, stroke 2: "), std::string::npos) << r.output;
        }
        EXPECT_NE(r.output.find(c.why), std::string::npos) << r.output;
        EXPECT_TRUE(fs::is_empty(res.path())) << "a rejected source wrote files";

        // The same with the checker alone.
        Result check = run("--check '" + (src / "2/3.json") + "'");
        // --check takes the file itself and no output folder, and has to give the same reason as
        // the build.
        EXPECT_EQ(check.status, 1) << check.output;
        EXPECT_NE(check.output.find(c.why), std::string::npos) << check.output;
    }
}

TEST_F(Lessonc, OneBadLessonStopsTheWholeBuild) {
    TempDir src, res;
    writeFile(src / "1/1.json", lessonWith(R"({ "type": 3, "points": [[500, 220], [636, 220]], "time": 2 })"));
    // A curve of one point, which is invalid, beside a sound lesson 1/1. All sources have to be
    // checked before the first file is written, or 1/1 would already be in the output.
    writeFile(src / "1/2.json", lessonWith(R"({ "type": 3, "points": [[500, 220]], "time": 2 })"));
    Result r = run("--partial --source '" + src.path() + "' --res '" + res.path() + "'");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("lesson iearnDrawing/1/2"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_empty(res.path())) << "the good lesson was written although the build failed";

    // Without --partial a missing lesson is an error too.
    fs::remove(src / "1/2.json");
    r = run("--source '" + src.path() + "' --res '" + res.path() + "'");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("lesson iearnDrawing/1/3: no source"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_empty(res.path()));
}

TEST_F(Lessonc, WritesEveryFileOfALessonAndDropsLeftoversOfALongerVersion) {
    TempDir src, res;
    // At y = 220 the ellipse spans about x 508 to 628, so a curve from 500 to 636 crosses it from
    // side to side and closes off two areas.
    writeFile(src / "4/5.json", lessonWith(R"({ "type": 3, "points": [[500, 220], [636, 220]], "time": 2 })"));
    // Leftovers from an older version with more steps and regions.
    writeFile(res / "iearnDrawing/4/5/3.png", "old");
    // Numbers beyond what this lesson makes, so they are not simply overwritten: with two steps,
    // 3.png can vanish only if it is deleted.
    writeFile(res / "iearnDrawing/drawing/4/5/3.png", "old");
    writeFile(res / "colourAndFreeDrawing/4/5/9.png", "old");
    Result r = run("--partial --source '" + src.path() + "' --res '" + res.path() + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* f : {"iearnDrawing/4/5/1.png", "iearnDrawing/4/5/2.png", "iearnDrawing/4/5/data.plist",
                          "iearnDrawing/drawing/4/5/1.png", "iearnDrawing/drawing/4/5/2.png"})
        EXPECT_TRUE(fs::exists(fs::path(res.path()) / f)) << f;
    // The curve cuts the ellipse in two: two regions.
    EXPECT_TRUE(fs::exists(res / "colourAndFreeDrawing/4/5/2.png"));
    EXPECT_FALSE(fs::exists(res / "iearnDrawing/4/5/3.png"));
    EXPECT_FALSE(fs::exists(res / "iearnDrawing/drawing/4/5/3.png"));
    EXPECT_FALSE(fs::exists(res / "colourAndFreeDrawing/4/5/9.png"));
    std::string plist = readFile(res / "iearnDrawing/4/5/data.plist");
    // The sound line in step 2 has type 2, so this entry has to be there. The search includes line
    // break and tabs, so a change in the plist's layout fails here too. On failure only the first
    // 400 characters are printed.
    EXPECT_NE(plist.find("<key>type</key>\n\t\t\t<integer>2</integer>"), std::string::npos) << plist.substr(0, 400);
}

// Pictures compare by their pixels, so a change in the PNG encoder's bytes
// alone does not count as stale content.
bool sameContent(const fs::path& a, const fs::path& b) {
    if (a.extension() != ".png") return readFile(a) == readFile(b);
    eng::Image ia, ib;
    std::string err;
    // A picture that cannot be decoded counts as different, so a damaged file fails the comparison
    // instead of passing unnoticed.
    if (!eng::codec::loadFile(a.string(), ia, &err) || !eng::codec::loadFile(b.string(), ib, &err)) return false;
    return ia.width == ib.width && ia.height == ib.height && ia.pixels == ib.pixels;
}

// Paths are relative to the root, so lists from two folders can be compared directly. Sorting is
// needed because directory iteration has no fixed order.
std::vector<fs::path> filesUnder(const fs::path& root) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root));
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(Lessonc, CommittedLessonFilesAreWhatTheSourcesMake) {
    TempDir res;
    Result r = run("--source '" + std::string(DS_SOURCE_DIR) + "/content/lessons' --res '" + res.path() + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    const fs::path committed = fs::path(DS_SOURCE_DIR) / "res";
    const std::vector<fs::path> made = filesUnder(res.path());
    // Even a two-step lesson makes two pictures, two thumbnails, a plist and at least one region,
    // 6 files, so 36 lessons pass 180 easily. Without this check a run that wrote nothing would
    // leave the loop below with nothing to compare.
    EXPECT_GT(made.size(), 36u * 5);
    for (const fs::path& rel : made) {
        ASSERT_TRUE(fs::exists(committed / rel)) << rel << " is not committed: run scripts/build-lessons.sh";
        EXPECT_TRUE(sameContent(fs::path(res.path()) / rel, committed / rel)) << rel << " differs: run scripts/build-lessons.sh";
    }
    // Nothing in the lesson folders that the sources no longer make.
    for (int c = 1; c <= 6; ++c)
        for (int l = 1; l <= 6; ++l)
            for (std::string dir : {"iearnDrawing/", "iearnDrawing/drawing/", "colourAndFreeDrawing/"}) {
                // The opposite direction: committed files are looked up in the fresh output, so
                // the picture of a removed step is found. Only the lessons' own folders are
                // searched, as other content under res is not made by lessonc.
                fs::path d = committed / (dir + std::to_string(c) + "/" + std::to_string(l));
                // A missing folder needs no report here, since the loop above already fails for
                // each file it should hold.
                if (!fs::exists(d)) continue;
                for (const auto& e : fs::directory_iterator(d)) {
                    fs::path rel = fs::relative(e.path(), committed);
                    EXPECT_TRUE(fs::exists(fs::path(res.path()) / rel)) << rel << " is stale: run scripts/build-lessons.sh";
                }
            }
}

TEST_F(Lessonc, TwoRunsGiveByteIdenticalFiles) {
    TempDir a, b;
    // Ends inside an open quote; each call adds its output folder and the closing quote.
    const std::string src = "--source '" + std::string(DS_SOURCE_DIR) + "/content/lessons' --res '";
    ASSERT_EQ(run(src + a.path() + "'").status, 0);
    ASSERT_EQ(run(src + b.path() + "'").status, 0);
    const std::vector<fs::path> files = filesUnder(a.path());
    // Checked before any contents, so every path read below exists in both folders.
    ASSERT_EQ(files, filesUnder(b.path()));
    // Pictures are compared by their bytes here, more strictly than in sameContent, as both runs
    // use the same encoder. The comparison sits inside EXPECT_TRUE so that a failure prints the
    // path and not the whole file.
    for (const fs::path& rel : files) EXPECT_TRUE(readFile(fs::path(a.path()) / rel) == readFile(fs::path(b.path()) / rel)) << rel;
}

}  // namespace
