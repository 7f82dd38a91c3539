/*
 * These tests build a lesson as nested dictionaries, write it as a plist into a temporary resource
 * folder, and check what DataManager makes of it. Loading happens in the constructor, so a test
 * writes the file and starts its log capture first, then constructs the manager and reads errors
 * straight away. After that getData and getCollisionPointVector consume strokes and trace points
 * through two independent queues, which is why container sizes and individual strokes are
 * inspected before anything is drained. The builders give strokes distinct sizes and steps
 * distinct trace points, so a short list of numbers shows what was kept and in which order.
 */
#include "lessons/data_manager.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/io/file_utils.h"
#include "engine/io/plist.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

using eng::Value;
using eng::ValueMap;
using eng::ValueVector;
using eng::Vec2;
using testsupport::LogCapture;
using testsupport::TempDir;

namespace {

// Negative, so it cannot be confused with a real stroke in an expected list, where sizes are
// positive.
constexpr float kMarker = -1;  // stands for the end-of-step marker in expected sequences

// A stroke with every key; `size` tells strokes apart.
ValueMap stroke(float size, ValueVector points = {Value(1.0), Value(2.0), Value(3.0), Value(4.0)}) {
    // The defaults describe a stroke that loads without complaint: type 2 and an even number of
    // coordinates, here two points. A test then spoils or replaces single keys, so an error it
    // sees comes from that edit and not from the base data.
    return ValueMap{
        {"size", Value(double(size))},   {"time", Value(0.5)},         {"endTime", Value(0.25)},
        {"type", Value(2)},              {"startPointX", Value(10.0)}, {"startPointY", Value(20.0)},
        {"endPointX", Value(30.0)},      {"endPointY", Value(40.0)},   {"centerPointX", Value(50.0)},
        {"centerPointY", Value(60.0)},   {"angle", Value(0.75)},       {"pointVector", Value(points)},
    };
}

// The default trace is one point, (100, 200), because the array holds x and y in turn. A step
// needs a non-empty trace when it is the first of a lesson, so tests about strokes can leave the
// argument out.
ValueMap step(const std::vector<ValueMap>& strokes, ValueVector trace = {Value(100), Value(200)}) {
    ValueMap s{{"collisionValueVector", Value(trace)}};
    // Stroke keys count from 1 without gaps: index 0 becomes "data1". The loader rejects a step
    // whose numbering skips, so this offset matters.
    for (size_t j = 0; j < strokes.size(); ++j) s["data" + std::to_string(j + 1)] = Value(strokes[j]);
    return s;
}

// Step keys are the plain decimal numbers "1", "2" and so on. An empty list gives an empty root
// dictionary, which loads as a lesson of zero steps without an error.
ValueMap lesson(const std::vector<ValueMap>& steps) {
    ValueMap root;
    for (size_t i = 0; i < steps.size(); ++i) root[std::to_string(i + 1)] = Value(steps[i]);
    return root;
}

// Returns a reference into the tree rather than a copy, so calls can be nested to edit a lesson in
// place: at(at(r, "1"), "data2").erase("endPointY") changes r itself. The key must already hold a
// dictionary.
ValueMap& at(ValueMap& m, const std::string& key) { return *m[key].getMap(); }

class DataManagerTest : public testsupport::IoTest {
protected:
    // The base set-up runs first, then the temporary folder becomes a search path. That lets the
    // relative lessonPath resolve to the file written by the test.
    void SetUp() override {
        IoTest::SetUp();
        eng::FileUtils::getInstance()->addSearchPath(tmp / "res");
    }
    // Going through the plist writer means the loader meets real serialised text, so number
    // formatting and parsing are part of what is tested. Malformed files use writeText directly,
    // since a dictionary could not express them.
    void writeLesson(const ValueMap& root) { writeText(eng::plist::write(Value(root))); }
    void writeText(const std::string& text) { tmp.write("res/iearnDrawing/3/2/data.plist", text); }
    TempDir tmp;
    // The folder without the file name; the loader appends "/data.plist" itself. It must match the
    // path in writeText, or the tests would all see a missing file.
    const std::string lessonPath = "iearnDrawing/3/2";
};

// The sizes of the next `n` getData results, kMarker for markers.
std::vector<float> drain(DataManager& dm, int n) {
    // Calling this advances the manager, so two calls in a row continue where the first stopped. A
    // marker is recognised by its type and not by its size, and is also checked to carry no
    // points.
    std::vector<float> out;
    for (int k = 0; k < n; ++k) {
        MyData d = dm.getData();
        if (d.type == int32_t(StrokeType::EndOfStep)) {
            EXPECT_TRUE(d.pointVector.empty());
            out.push_back(kMarker);
        } else {
            out.push_back(d.size);
        }
    }
    return out;
}

TEST_F(DataManagerTest, StrokesComeOutStepByStepWithOneMarkerEach) {
    std::vector<ValueMap> ten;
    // Ten strokes are the smallest number that separates numeric from alphabetical order: as text,
    // "data10" sorts before "data2".
    for (int j = 1; j <= 10; ++j) ten.push_back(stroke(float(j)));
    struct Case {
        const char* name;
        ValueMap root;
        int calls;
        std::vector<float> expected;
    } cases[] = {
        {"two steps of two and one strokes, then markers forever",
         lesson({step({stroke(11), stroke(12)}), step({stroke(21)})}), 8,
         {11, 12, kMarker, 21, kMarker, kMarker, kMarker, kMarker}},
        {"a step without strokes yields only its marker",
         lesson({step({stroke(11)}), step({}), step({stroke(31)})}), 6, {11, kMarker, kMarker, 31, kMarker, kMarker}},
        {"data10 comes after data9", lesson({step(ten)}), 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, kMarker, kMarker}},
        {"no steps at all", lesson({}), 2, {kMarker, kMarker}},
    };
    // Each case asks for more results than the lesson holds. In the first, three strokes and two
    // step markers make five results, and the remaining three of the eight calls must all give
    // markers.
    for (auto& c : cases) {
        writeLesson(c.root);
        // The capture has to exist before the manager, because problems are logged during
        // construction.
        LogCapture log;
        DataManager dm(lessonPath);
        EXPECT_TRUE(log.errors().empty()) << c.name << "\n" << log.dump();
        EXPECT_EQ(drain(dm, c.calls), c.expected) << c.name;
    }
}

TEST_F(DataManagerTest, StepCountStaysWhileStepsShrink) {
    writeLesson(lesson({step({stroke(1)}), step({}), step({stroke(2)})}));
    DataManager dm(lessonPath);
    EXPECT_EQ(dm.path, lessonPath);
    EXPECT_EQ(dm.stepCount, 3);
    EXPECT_EQ(dm.steps.size(), 3u);
    // Three results are stroke 1, its marker, and the marker of the empty second step, so two
    // steps are used up and one is left.
    drain(dm, 3);
    EXPECT_EQ(dm.steps.size(), 1u);
    // One call takes one step's trace, leaving two of three, although the strokes are already two
    // steps further on.
    dm.getCollisionPointVector();
    EXPECT_EQ(dm.collisionSteps.size(), 2u);
    // Stroke 2 and its marker finish the lesson; the other three calls run past the end and must
    // leave stepCount as it was.
    drain(dm, 5);
    EXPECT_TRUE(dm.steps.empty());
    EXPECT_EQ(dm.stepCount, 3);
}

TEST_F(DataManagerTest, EveryFieldLandsInItsPlace) {
    // The mix of integers, a real, a negative and a numeric string checks that array elements are
    // converted one by one like the named fields.
    ValueMap s = stroke(7.5, {Value(1), Value(2), Value(3.5), Value(-4), Value("5"), Value(6)});
    s["type"] = Value(4);
    writeLesson(lesson({step({s})}));
    DataManager dm(lessonPath);
    MyData d = dm.getData();
    EXPECT_EQ(d.size, 7.5f);
    EXPECT_EQ(d.time, 0.5f);
    EXPECT_EQ(d.endTime, 0.25f);
    EXPECT_EQ(d.angle, 0.75f);
    EXPECT_EQ(d.type, 4);
    EXPECT_EQ(d.startPoint, Vec2(10, 20));
    EXPECT_EQ(d.endPoint, Vec2(30, 40));
    EXPECT_EQ(d.centerPoint, Vec2(50, 60));
    // The stroke dictionary has no colour key, so green is supplied by the loader.
    EXPECT_EQ(d.color, eng::Color4F::green());
    // six numbers, three points, in array order
    EXPECT_EQ(d.pointVector, (std::vector<Vec2>{{1, 2}, {3.5f, -4}, {5, 6}}));
}

TEST_F(DataManagerTest, NumbersMayBeRealsIntegersOrDecimalStrings) {
    ValueMap s = stroke(0);
    s["size"] = Value("12.5");
    // Leading white space in a numeric string is accepted.
    s["time"] = Value(" 3");
    s["angle"] = Value(int64_t(2));
    s["type"] = Value("3");
    // One third has no exact decimal form, so this shows that writing and reading the file keeps
    // enough digits to arrive at the same float.
    s["startPointX"] = Value(1.0 / 3.0);
    s["note"] = Value("strokes may carry keys the loader does not use");
    ValueMap second = stroke(1);
    // A real with no fractional part passes as an integer type, in contrast to 2.5, which is
    // refused further down.
    second["type"] = Value(1.0);
    writeLesson(lesson({step({s, second}, {Value("1.5"), Value(2)})}));
    LogCapture log;
    DataManager dm(lessonPath);
    EXPECT_TRUE(log.errors().empty()) << log.dump();
    MyData d = dm.getData();
    EXPECT_EQ(d.size, 12.5f);
    EXPECT_EQ(d.time, 3.0f);
    EXPECT_EQ(d.angle, 2.0f);
    EXPECT_EQ(d.type, int32_t(StrokeType::Curve));
    EXPECT_EQ(d.startPoint.x, float(1.0 / 3.0));
    EXPECT_EQ(dm.getData().type, int32_t(StrokeType::Ellipse));
    EXPECT_EQ(dm.getCollisionPointVector(), (std::vector<Vec2>{{1.5f, 2}}));
}

TEST_F(DataManagerTest, TracePointsComeOutInStepOrderThenEmpty) {
    writeLesson(lesson({step({}, {Value(1), Value(2), Value(3), Value(4)}), step({stroke(1)}, {Value(5), Value(6)})}));
    DataManager dm(lessonPath);
    EXPECT_EQ(dm.getCollisionPointVector(), (std::vector<Vec2>{{1, 2}, {3, 4}}));
    EXPECT_EQ(dm.getCollisionPointVector(), (std::vector<Vec2>{{5, 6}}));
    EXPECT_TRUE(dm.getCollisionPointVector().empty());
    EXPECT_TRUE(dm.getCollisionPointVector().empty());
    // Both traces are already consumed here, yet the strokes start from the beginning: the marker
    // of the strokeless first step, then stroke 1.
    EXPECT_EQ(drain(dm, 2), (std::vector<float>{kMarker, 1})) << "strokes are consumed independently";
}

// Bad files keep the steps before the first broken one and say so in one line.
TEST_F(DataManagerTest, BrokenFilesKeepTheSoundStepsAndLogOneLine) {
    // Three sound steps: strokes sized 11, 12 | 21 | 31, trace x = 1 | 2 | 3.
    auto good = [] {
        // Strokes and traces both identify their step, so the checks can tell which steps survived
        // and not merely how many.
        return lesson({step({stroke(11), stroke(12)}, {Value(1), Value(0)}), step({stroke(21)}, {Value(2), Value(0)}),
                       step({stroke(31)}, {Value(3), Value(0)})});
    };
    using Edit = std::function<void(ValueMap&)>;
    struct Case {
        const char* name;
        Edit edit;             // applied to the good lesson; null with `text`
        const char* text;      // raw file content instead; null with `edit`
        bool noFile;
        // Counts the steps before the first broken one. Erasing "2" keeps 1, since "3" no longer
        // follows; an extra root key keeps all 3, since the numbered run is complete; renaming "1"
        // to "01" keeps 0, since nothing starts the run.
        int kept;
        // A fragment, so the rest of the wording may change freely. Two rows test narrowing: 1e40
        // is above the float maximum of about 3.4e38, and (1 << 32) | 2 would turn into the valid
        // type 2 if cut to 32 bits, so ranges must be checked before conversion.
        const char* problem;  // part of the line
    } cases[] = {
        {"missing file", nullptr, nullptr, true, 0, "not found"},
        {"malformed xml", nullptr, "<plist><dict><key>1</key><dict>", false, 0, "malformed"},
        {"root is an array", nullptr, "<plist><array/></plist>", false, 0, "not a dictionary"},
        {"missing step key", [](ValueMap& r) { r.erase("2"); }, nullptr, false, 1, "root key \"3\" is out of sequence"},
        {"extra root key", [](ValueMap& r) { r["extra"] = Value(ValueMap{}); }, nullptr, false, 3, "\"extra\""},
        {"leading zero", [](ValueMap& r) { r["01"] = r["1"]; r.erase("1"); }, nullptr, false, 0, "\"01\""},
        {"step is not a dictionary", [](ValueMap& r) { r["3"] = Value(5); }, nullptr, false, 2, "not a dictionary"},
        {"stroke key out of sequence",
         [](ValueMap& r) { at(r, "1")["data3"] = at(r, "1")["data2"]; at(r, "1").erase("data2"); }, nullptr, false, 0,
         "unexpected key \"data3\""},
        {"extra step key", [](ValueMap& r) { at(r, "2")["note"] = Value("x"); }, nullptr, false, 1,
         "unexpected key \"note\""},
        {"stroke not a dictionary", [](ValueMap& r) { at(r, "2")["data1"] = Value(1); }, nullptr, false, 1,
         "\"data1\" is not a dictionary"},
        {"missing stroke key", [](ValueMap& r) { at(at(r, "1"), "data2").erase("endPointY"); }, nullptr, false, 0,
         "no \"endPointY\""},
        {"missing type", [](ValueMap& r) { at(at(r, "3"), "data1").erase("type"); }, nullptr, false, 2, "no \"type\""},
        {"missing point array", [](ValueMap& r) { at(at(r, "2"), "data1").erase("pointVector"); }, nullptr, false, 1,
         "no \"pointVector\""},
        {"odd point array", [](ValueMap& r) { at(at(r, "2"), "data1")["pointVector"] = Value(ValueVector{1, 2, 3}); },
         nullptr, false, 1, "odd number of elements (3)"},
        {"odd trace array", [](ValueMap& r) { at(r, "3")["collisionValueVector"] = Value(ValueVector{1}); }, nullptr,
         false, 2, "odd number"},
        {"no trace points in step 1", [](ValueMap& r) { at(r, "1")["collisionValueVector"] = Value(ValueVector{}); },
         nullptr, false, 0, "\"collisionValueVector\" is empty"},
        {"missing trace array", [](ValueMap& r) { at(r, "2").erase("collisionValueVector"); }, nullptr, false, 1,
         "no \"collisionValueVector\""},
        {"non-numeric value", [](ValueMap& r) { at(at(r, "3"), "data1")["time"] = Value("fast"); }, nullptr, false, 2,
         "\"time\" is not a number"},
        {"non-numeric point",
         [](ValueMap& r) { at(at(r, "1"), "data1")["pointVector"] = Value(ValueVector{1, 2, Value("x"), 4}); },
         nullptr, false, 0, "not a number at point 1"},
        {"number beyond float", [](ValueMap& r) { at(at(r, "2"), "data1")["size"] = Value(1e40); }, nullptr, false, 1,
         "\"size\" is not a number"},
        {"fractional type", [](ValueMap& r) { at(at(r, "2"), "data1")["type"] = Value(2.5); }, nullptr, false, 1,
         "\"type\" is not an integer"},
        {"type beyond 32 bits", [](ValueMap& r) { at(at(r, "2"), "data1")["type"] = Value(int64_t(1) << 32 | 2); },
         nullptr, false, 1, "\"type\" is not an integer"},
    };
    const std::vector<std::vector<float>> strokesOf = {{11, 12}, {21}, {31}};
    for (const auto& c : cases) {
        // The cases share one path, so the previous file has to go; otherwise the missing-file
        // case would load its predecessor's lesson.
        std::filesystem::remove(tmp / "res/iearnDrawing/3/2/data.plist");
        if (c.text) {
            // The missing-file row has neither text nor edit. Its noFile flag keeps the code from
            // reaching c.edit, and calling an empty std::function throws.
            writeText(c.text);
        } else if (!c.noFile) {
            ValueMap root = good();
            c.edit(root);
            writeLesson(root);
        }
        LogCapture log;
        DataManager dm(lessonPath);
        auto errors = log.errors();
        // Fatal, because the lines below index errors[0].
        ASSERT_EQ(errors.size(), 1u) << c.name << "\n" << log.dump();
        EXPECT_EQ(errors[0].tag, "DataManager") << c.name;
        EXPECT_NE(errors[0].text.find("iearnDrawing/3/2/data.plist"), std::string::npos) << errors[0].text;
        EXPECT_NE(errors[0].text.find(c.problem), std::string::npos) << c.name << ": " << errors[0].text;

        EXPECT_EQ(dm.stepCount, c.kept) << c.name;
        std::vector<float> expected;
        // With kept = 1 this builds 11, 12, marker, and the push after the loop adds another
        // marker. That last one proves that no stroke of a broken or later step leaks out.
        for (int s = 0; s < c.kept; ++s) {
            expected.insert(expected.end(), strokesOf[size_t(s)].begin(), strokesOf[size_t(s)].end());
            expected.push_back(kMarker);
        }
        expected.push_back(kMarker);
        EXPECT_EQ(drain(dm, int(expected.size())), expected) << c.name;
        for (int s = 0; s < c.kept; ++s) {
            auto pts = dm.getCollisionPointVector();
            ASSERT_EQ(pts.size(), 1u) << c.name;
            EXPECT_EQ(pts[0].x, float(s + 1)) << c.name;
        }
        EXPECT_TRUE(dm.getCollisionPointVector().empty()) << c.name << ": beyond the kept steps";
    }
}

// Only step 1 must have trace points (the loader's first log line reads one);
// a later step without any is sound: tracing counts it done at its first touch.
TEST_F(DataManagerTest, ALaterStepWithoutTracePointsKeepsTheRestOfTheLesson) {
    // Covers a gap in the middle and one at the end, as an empty trace must neither shift nor drop
    // its neighbours.
    for (const char* emptied : {"2", "3"}) {
        SCOPED_TRACE(emptied);
        ValueMap root = lesson({step({stroke(11)}, {Value(1), Value(0)}), step({stroke(21)}, {Value(2), Value(0)}),
                                step({stroke(31)}, {Value(3), Value(0)})});
        at(root, emptied)["collisionValueVector"] = Value(ValueVector{});
        writeLesson(root);
        LogCapture log;
        DataManager dm(lessonPath);
        EXPECT_TRUE(log.errors().empty()) << log.dump();
        EXPECT_EQ(dm.stepCount, 3);
        EXPECT_EQ(drain(dm, 7), (std::vector<float>{11, kMarker, 21, kMarker, 31, kMarker, kMarker}));
        for (const char* n : {"1", "2", "3"}) {
            auto pts = dm.getCollisionPointVector();
            // The emptied step still takes its turn and returns an empty vector, so trace calls
            // stay aligned with step numbers.
            EXPECT_EQ(pts.size(), std::string(n) == emptied ? 0u : 1u) << "step " << n;
        }
    }
}

// Values no lesson could mean: an absurd size or a point far off screen
// leaves the stroke out alone (drawing it could only cost time and memory);
// an absurd time is taken as 0 rather than stalling the demonstration. Each
// kind is one line for the file, however many strokes have it.
TEST_F(DataManagerTest, ImplausibleStrokesAreOneLineForTheFileAndTheRestIsKept) {
    using Edit = std::function<void(ValueMap&)>;
    struct Case {
        const char* name;
        Edit edit;            // applied to stroke 12 (and, with `all`, to 13 too)
        bool kept;            // stroke 12 stays in the lesson
        // Whichever of the two the edit leaves alone keeps the builder's value, 0.5 or 0.25, which
        // shows that only the bad time is reset to 0.
        float time, endTime;  // stroke 12's, when kept
        const char* problem;  // part of the line
    } cases[] = {
        {"time 1e30", [](ValueMap& m) { m["time"] = Value(1e30); }, true, 0, 0.25f, "\"time\" 1e+30 is not a sensible"},
        {"negative time", [](ValueMap& m) { m["time"] = Value(-1.0); }, true, 0, 0.25f, "\"time\" -1 is not a sensible"},
        {"negative end time of a partial ellipse",
         [](ValueMap& m) {
             m["type"] = Value(4);
             m["endTime"] = Value(-2.0);
         },
         true, 0.5f, 0, "\"endTime\" -2 is not a time"},
        {"size 1e20", [](ValueMap& m) { m["size"] = Value(1e20); }, false, 0, 0, "\"size\" 1e+20 is not a sensible radius"},
        {"negative size", [](ValueMap& m) { m["size"] = Value(-3.0); }, false, 0, 0, "\"size\" -3"},
        {"start far off", [](ValueMap& m) { m["startPointX"] = Value(1e7); }, false, 0, 0, "far outside the screen"},
        {"point far off",
         [](ValueMap& m) { m["pointVector"] = Value(ValueVector{1, 2, Value(-2e6), 4}); }, false, 0, 0,
         "(-2e+06, 4) is far outside the screen"},
    };
    // The second pass spoils stroke 13 the same way, to check that a repeated problem is counted
    // in the existing line instead of logged again.
    for (bool all : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (all ? ", in two strokes" : ""));
            ValueMap odd = stroke(12), odd2 = stroke(13);
            c.edit(odd);
            if (all) c.edit(odd2);
            writeLesson(lesson({step({stroke(11), odd, odd2}), step({stroke(21)})}));
            LogCapture log;
            DataManager dm(lessonPath);
            auto errors = log.errors();
            ASSERT_EQ(errors.size(), 1u) << log.dump();
            // The line names the first stroke affected, "data2", in both passes.
            EXPECT_NE(errors[0].text.find("iearnDrawing/3/2/data.plist': step 1: \"data2\""), std::string::npos)
                << errors[0].text;
            EXPECT_NE(errors[0].text.find(c.problem), std::string::npos) << errors[0].text;
            EXPECT_EQ(errors[0].text.find("1 more like it") != std::string::npos, all) << errors[0].text;
            EXPECT_EQ(dm.stepCount, 2);
            std::vector<float> sizes{11};
            if (c.kept) sizes.push_back(12);
            // Stroke 13 disappears only if it was spoiled too and the problem is one that drops
            // strokes.
            if (c.kept || !all) sizes.push_back(13);
            sizes.insert(sizes.end(), {kMarker, 21, kMarker});
            // The last three entries are the marker of step 1, stroke 21 and its marker, so the
            // rest is step 1. With a kept stroke, the list has six entries and three strokes. This
            // must come before drain, which consumes the steps.
            ASSERT_EQ(dm.steps.front().size(), sizes.size() - 3) << "the strokes of step 1";
            if (c.kept) {
                EXPECT_EQ(dm.steps.front()[1].time, c.time);
                EXPECT_EQ(dm.steps.front()[1].endTime, c.endTime);
            }
            EXPECT_EQ(drain(dm, int(sizes.size())), sizes);
        }
    }
}

// The lesson format allows strokes that draw nothing; thousands of them are
// one debug line, not one each.
TEST_F(DataManagerTest, StrokesWithoutPointsAreKeptWithOneLine) {
    std::vector<ValueMap> empties;
    for (int j = 0; j < 300; ++j) {
        ValueMap e = stroke(float(j), {});
        // Cycles through types 1 to 4, so the single line has to cover different stroke types
        // together.
        e["type"] = Value(1 + j % 4);
        empties.push_back(e);
    }
    writeLesson(lesson({step(empties)}));
    LogCapture log;
    DataManager dm(lessonPath);
    EXPECT_TRUE(log.errors().empty()) << log.dump();
    // The first stroke is named and the other 299 are counted. The text is looked up in the whole
    // dump because it is not an error, as the check above confirms.
    EXPECT_NE(log.dump().find("'iearnDrawing/3/2/data.plist': step 1: \"data1\": no points to draw; it draws "
                              "nothing (and 299 more like it)"),
              std::string::npos)
        << log.dump();
    EXPECT_EQ(dm.steps.front().size(), 300u);
}

// A stroke nobody can draw is sound data: it alone is left out (10 would read
// as an end-of-step marker inside the step), and the lesson goes on.
TEST_F(DataManagerTest, StrokesOfATypeNoOneDrawsArePassedOver) {
    // 0 and 5 lie just outside the accepted 1 to 4. INT32_MAX still fits in 32 bits, so it gets
    // past the integer check and is refused as a stroke type, which drops one stroke instead of
    // ending the lesson there.
    for (int64_t type : {int64_t(0), int64_t(5), int64_t(7), int64_t(10), int64_t(-3), int64_t(INT32_MAX)}) {
        SCOPED_TRACE(type);
        ValueMap odd = stroke(12);
        odd["type"] = Value(type);
        writeLesson(lesson({step({stroke(11), odd, stroke(13)}), step({stroke(21)})}));
        LogCapture log;
        DataManager dm(lessonPath);
        auto errors = log.errors();
        ASSERT_EQ(errors.size(), 1u) << log.dump();
        EXPECT_EQ(errors[0].tag, "DataManager");
        EXPECT_NE(errors[0].text.find("iearnDrawing/3/2/data.plist"), std::string::npos) << errors[0].text;
        EXPECT_NE(errors[0].text.find("\"data2\""), std::string::npos) << errors[0].text;
        EXPECT_NE(errors[0].text.find("not a stroke type"), std::string::npos) << errors[0].text;
        EXPECT_EQ(dm.stepCount, 2);
        EXPECT_EQ(drain(dm, 6), (std::vector<float>{11, 13, kMarker, 21, kMarker, kMarker}));
        // Leaving out a stroke must not disturb the traces: both steps still return their one
        // default point.
        EXPECT_EQ(dm.getCollisionPointVector().size(), 1u);
        EXPECT_EQ(dm.getCollisionPointVector().size(), 1u);
    }
}

}  // namespace
