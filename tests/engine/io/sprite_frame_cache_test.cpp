/*
 * Checks how property lists become named sprite frames, by writing small sheets into a temporary
 * folder and loading them through the real frame cache. The helpers build the plist text, which
 * the loader turns into frames that are then looked up by name. The fixture has one 40 x 20
 * picture on disk, and the limits tested for most sheets follow from that size. The frame and
 * texture caches are shared singletons, so a picture loaded for a sheet can also be found through
 * the texture cache. Log lines count as results too: a sound sheet logs no error, a bad one
 * exactly one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "engine/io/sprite_frame.h"
#include "engine/io/sprite_frame_cache.h"
#include "engine/io/texture_cache.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

using eng::FileUtils;
using eng::SpriteFrame;
using eng::SpriteFrameCache;
using eng::TextureCache;
using testsupport::LogCapture;
using testsupport::TempDir;

namespace {

// The four values are raw plist text, tags included, so a caller can pass a real, a string or
// something that is no number at all; nothing is escaped or checked here.
std::string frameEntry(const std::string& name, const std::string& x, const std::string& y, const std::string& w,
                       const std::string& h) {
    return "<key>" + name + "</key><dict><key>x</key>" + x + "<key>y</key>" + y + "<key>width</key>" + w +
           "<key>height</key>" + h + "</dict>";
}
std::string i(int v) { return "<integer>" + std::to_string(v) + "</integer>"; }
// A frame entry with packing keys appended (raw plist text).
std::string packedEntry(const std::string& name, int w, int h, const std::string& packing) {
    // The entry already ends in a closing dict tag of 7 characters; cutting it off lets the
    // packing keys land inside the same dictionary before it is closed again.
    std::string e = frameEntry(name, i(0), i(0), i(w), i(h));
    return e.substr(0, e.size() - 7) + packing + "</dict>";
}

std::string sheet(const std::string& frames, const std::string& texture) {
    return "<plist version=\"1.0\"><dict><key>frames</key><dict>" + frames +
           "</dict><key>metadata</key><dict><key>texture</key><string>" + texture +
           "</string></dict></dict></plist>";
}

class SpriteFrameCacheTest : public testsupport::IoTest {
protected:
    // The base set-up runs first. The 40 x 20 size is what the edge cases below are computed from,
    // so changing it means recomputing their rectangles.
    void SetUp() override {
        IoTest::SetUp();
        FileUtils::getInstance()->addSearchPath(tmp / "res");
        eng::Image img(40, 20);
        std::filesystem::create_directories(tmp / "res/sheets/pics");
        ASSERT_TRUE(eng::codec::savePng(img, tmp / "res/sheets/pics/sheet.png"));
    }
    // Asked for on each call instead of being kept, because one test resets the cache between its
    // cases and a stored pointer would date from before the reset.
    SpriteFrameCache* frames() { return SpriteFrameCache::getInstance(); }
    TempDir tmp;
};

TEST_F(SpriteFrameCacheTest, AddsTheFramesOfASheetAndRemovesThemAgain) {
    // The second frame mixes a real and a string for its origin; both hold whole numbers and must
    // read like integers. It also ends exactly on the picture's edges, 10 + 30 = 40 and 5 + 15 =
    // 20, which is still inside.
    tmp.write("res/sheets/a.plist",
              sheet(frameEntry("one.png", i(0), i(0), i(10), i(20)) +
                        frameEntry("two.png", "<real>10</real>", "<string>5</string>", i(30), i(15)),
                    "pics/sheet.png"));
    // The last pixel of the picture, 39 + 1 = 40 and 19 + 1 = 20: the smallest frame in the far
    // corner is accepted.
    tmp.write("res/sheets/b.plist", sheet(frameEntry("three.png", i(39), i(19), i(1), i(1)), "pics/sheet.png"));
    LogCapture log;
    frames()->addSpriteFramesWithFile("sheets/a.plist");
    frames()->addSpriteFramesWithFile("sheets/b.plist");
    EXPECT_TRUE(log.errors().empty()) << log.dump();

    SpriteFrame* two = frames()->getSpriteFrameByName("two.png");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->getRect().x, 10);
    EXPECT_EQ(two->getRect().y, 5);
    EXPECT_EQ(two->getRect().w, 30);
    EXPECT_EQ(two->getRect().h, 15);
    EXPECT_EQ(two->getTexture(), TextureCache::getInstance()->getTextureForKey("sheets/pics/sheet.png"))
        << "the picture is found next to the property list and shared through the texture cache";
    ASSERT_TRUE(frames()->getSpriteFrameByName("one.png"));
    EXPECT_EQ(frames()->getSpriteFrameByName("one.png")->getTexture(), two->getTexture());
    EXPECT_EQ(frames()->getSpriteFrameByName("nothing.png"), nullptr);

    EXPECT_FALSE(two->isRotated());
    EXPECT_EQ(two->getPlacement().width, 30) << "untrimmed: the picture is the stored area";
    EXPECT_EQ(two->getPlacement().height, 15);

    // Everything read through the plain pointer to the second frame comes before this removal;
    // afterwards frames are only looked up by name. The third frame uses the same picture and must
    // survive.
    frames()->removeSpriteFramesFromFile("sheets/a.plist");
    EXPECT_EQ(frames()->getSpriteFrameByName("one.png"), nullptr);
    EXPECT_EQ(frames()->getSpriteFrameByName("two.png"), nullptr);
    EXPECT_TRUE(frames()->getSpriteFrameByName("three.png")) << "frames of other sheets stay";
}

TEST_F(SpriteFrameCacheTest, ReadsHowAFrameWasPacked) {
    // Stored 10 wide and 20 high turned clockwise: a 20 x 10 picture, trimmed
    // out of a 25 x 14 one at (3, 1).
    tmp.write("res/sheets/p.plist",
              sheet(packedEntry("turned.png", 10, 20,
                                "<key>rotated</key><true/><key>offsetX</key>" + i(3) + "<key>offsetY</key>" + i(1) +
                                    "<key>sourceWidth</key>" + i(25) + "<key>sourceHeight</key>" + i(14)) +
                        packedEntry("left.png", 10, 20, "<key>offsetX</key>" + i(4) + "<key>offsetY</key>" + i(0)),
                    "pics/sheet.png"));
    LogCapture log;
    frames()->addSpriteFramesWithFile("sheets/p.plist");
    EXPECT_TRUE(log.errors().empty()) << log.dump();
    SpriteFrame* turned = frames()->getSpriteFrameByName("turned.png");
    ASSERT_TRUE(turned);
    EXPECT_TRUE(turned->isRotated());
    EXPECT_EQ(turned->getRect().w, 10) << "the area as stored";
    EXPECT_EQ(turned->getPlacement().offsetX, 3);
    EXPECT_EQ(turned->getPlacement().offsetY, 1);
    EXPECT_EQ(turned->getPlacement().width, 25);
    EXPECT_EQ(turned->getPlacement().height, 14);
    // This entry has offsets but no source size, so the size is worked out as offset plus upright
    // part: 4 + 10 = 14 wide, 0 + 20 = 20 high.
    SpriteFrame* left = frames()->getSpriteFrameByName("left.png");
    ASSERT_TRUE(left);
    EXPECT_EQ(left->getPlacement().width, 14) << "without a source size only the offset was cut";
    EXPECT_EQ(left->getPlacement().height, 20);
}

// The packed example of docs/sprite-sheet.md reads as it says.
TEST_F(SpriteFrameCacheTest, ThePackedExampleOfTheFormatDocumentLoads) {
    const std::string doc = testsupport::readFile(std::string(DS_SOURCE_DIR) + "/docs/sprite-sheet.md");
    const size_t at = doc.find("<key>badge.png</key>");
    ASSERT_NE(at, std::string::npos);
    // The example is the fenced block around the badge entry: the last opening fence before it and
    // the first closing one after it. The opening fence with its line break is 7 characters, which
    // the cut below skips.
    const size_t from = doc.rfind("```xml\n", at), to = doc.find("```", at);
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
    tmp.write("res/doc/sheet.plist", doc.substr(from + 7, to - from - 7));
    // The picture has to lie beside the plist under the name the example gives, and be big enough
    // for its frames, or loading would log an error.
    ASSERT_TRUE(eng::codec::savePng(eng::Image(256, 128), tmp / "res/doc/moregame.png"));
    LogCapture log;
    frames()->addSpriteFramesWithFile("doc/sheet.plist");
    EXPECT_TRUE(log.errors().empty()) << log.dump();
    SpriteFrame* f = frames()->getSpriteFrameByName("badge.png");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->isRotated());
    // The rectangle stays as stored, 30 x 50. Turned upright the part is 50 x 30, and with its
    // offset it fits the source size: 4 + 50 = 54 of 60 and 6 + 30 = 36 of 40.
    EXPECT_EQ(f->getRect().w, 30);
    EXPECT_EQ(f->getRect().h, 50);
    EXPECT_EQ(f->getPlacement().offsetX, 4);
    EXPECT_EQ(f->getPlacement().offsetY, 6);
    EXPECT_EQ(f->getPlacement().width, 60);
    EXPECT_EQ(f->getPlacement().height, 40);
}

// Removal goes by the frame names in the given list, not by which file they were loaded from. So a
// list with empty entries and no texture, which could not be loaded as a sheet, is enough.
TEST_F(SpriteFrameCacheTest, ANameListRemovesFramesWithoutAPicture) {
    tmp.write("res/sheets/a.plist", sheet(frameEntry("one.png", i(0), i(0), i(1), i(1)), "pics/sheet.png"));
    tmp.write("res/list.plist", "<plist><dict><key>frames</key><dict><key>one.png</key><dict/></dict></dict></plist>");
    frames()->addSpriteFramesWithFile("sheets/a.plist");
    ASSERT_TRUE(frames()->getSpriteFrameByName("one.png"));
    frames()->removeSpriteFramesFromFile("list.plist");
    EXPECT_EQ(frames()->getSpriteFrameByName("one.png"), nullptr);
}

// A fault in the sheet as a whole leaves no frames, while a fault in one entry costs only that
// entry and the good one stays.
TEST_F(SpriteFrameCacheTest, BadSheetsLogAndKeepWhatIsSound) {
    const std::string good = frameEntry("good.png", i(0), i(0), i(4), i(4));
    // Each case breaks one rule. The wide frame ends at 30 + 11 = 41 of 40, the tall one at 10 +
    // 11 = 21 of 20. The huge one has an origin and width whose sum would wrap to -2 in 32 bits
    // and so seem to fit. The texture that climbs out does lead to the real picture, so its path
    // is what is refused. The turned part is stored 4 x 8 and stands 8 x 4 upright, too wide for a
    // 4 x 8 source, though it would fit if the turn were ignored.
    struct Case {
        const char* what;
        bool present;
        std::string text;
        std::vector<std::string> kept;
        size_t errorLines;
    } cases[] = {
        {"missing file", false, "", {}, 1},
        {"malformed", true, "<plist><dict><key>frames</key>", {}, 1},
        {"no frames", true, "<plist><dict><key>metadata</key><dict/></dict></plist>", {}, 1},
        {"empty dictionary", true, "<plist><dict/></plist>", {}, 1},
        {"frames not a dict", true,
         "<plist><dict><key>frames</key><array/><key>metadata</key><dict><key>texture</key>"
         "<string>pics/sheet.png</string></dict></dict></plist>",
         {}, 1},
        {"no texture", true, "<plist><dict><key>frames</key><dict>" + good + "</dict></dict></plist>", {}, 1},
        {"texture missing", true, sheet(good, "pics/none.png"), {}, 1},
        {"texture climbs out", true, sheet(good, "../sheets/pics/sheet.png"), {}, 1},
        {"texture absolute", true, sheet(good, "/etc/passwd"), {}, 1},
        {"frame past the right edge", true, sheet(good + frameEntry("wide.png", i(30), i(0), i(11), i(5)), "pics/sheet.png"),
         {"good.png"}, 1},
        {"frame past the bottom", true, sheet(good + frameEntry("tall.png", i(0), i(10), i(5), i(11)), "pics/sheet.png"),
         {"good.png"}, 1},
        {"negative origin", true, sheet(good + frameEntry("neg.png", i(-1), i(0), i(5), i(5)), "pics/sheet.png"),
         {"good.png"}, 1},
        {"zero width", true, sheet(good + frameEntry("thin.png", i(0), i(0), i(0), i(5)), "pics/sheet.png"),
         {"good.png"}, 1},
        {"huge numbers", true,
         sheet(good + frameEntry("huge.png", i(2147483647), i(0), i(2147483647), i(5)), "pics/sheet.png"),
         {"good.png"}, 1},
        {"non-numeric", true, sheet(good + frameEntry("text.png", "<string>a</string>", i(0), i(5), i(5)), "pics/sheet.png"),
         {"good.png"}, 1},
        {"fractional", true, sheet(good + frameEntry("frac.png", "<real>1.5</real>", i(0), i(5), i(5)), "pics/sheet.png"),
         {"good.png"}, 1},
        {"frame not a dict", true, sheet(good + "<key>odd.png</key><true/>", "pics/sheet.png"), {"good.png"}, 1},
        {"rotated not a boolean", true,
         sheet(good + packedEntry("odd.png", 5, 5, "<key>rotated</key><string>yes</string>"), "pics/sheet.png"),
         {"good.png"}, 1},
        {"offset x without y", true, sheet(good + packedEntry("odd.png", 5, 5, "<key>offsetX</key>" + i(1)), "pics/sheet.png"),
         {"good.png"}, 1},
        {"source size too small for the turned part", true,
         sheet(good + packedEntry("odd.png", 4, 8,
                                  "<key>rotated</key><true/><key>sourceWidth</key>" + i(4) + "<key>sourceHeight</key>" +
                                      i(8)),
               "pics/sheet.png"),
         {"good.png"}, 1},
        {"negative offset", true,
         sheet(good + packedEntry("odd.png", 5, 5, "<key>offsetX</key>" + i(-1) + "<key>offsetY</key>" + i(0)),
               "pics/sheet.png"),
         {"good.png"}, 1},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty cache, so a frame found below was loaded by this case and
        // not left by an earlier one.
        SpriteFrameCache::reset();
        // Lets a case with no file stand anywhere in the table; removing a file that does not
        // exist is not an error.
        std::filesystem::remove(tmp / "res/sheets/bad.plist");
        if (c.present) tmp.write("res/sheets/bad.plist", c.text);
        LogCapture log;
        frames()->addSpriteFramesWithFile("sheets/bad.plist");
        // Taken before the lookups and the removal below, so that only lines logged by loading are
        // counted.
        auto errors = log.errors();
        EXPECT_EQ(errors.size(), c.errorLines) << c.what << "\n" << log.dump();
        for (const auto& e : errors) {
            // The line may name the sheet or, when the picture is missing, the picture.
            bool namesFile = e.text.find("bad.plist") != std::string::npos ||
                             e.text.find("none.png") != std::string::npos;
            EXPECT_TRUE(namesFile) << c.what << ": the line names no file: " << e.text;
        }
        // Lists the frame names used in the table. A new case with another name must add it here,
        // or nothing checks that its bad frame was left out.
        for (const char* name : {"good.png", "wide.png", "tall.png", "neg.png", "thin.png", "huge.png", "text.png",
                                 "frac.png", "odd.png"}) {
            bool expected = std::find(c.kept.begin(), c.kept.end(), name) != c.kept.end();
            EXPECT_EQ(frames()->getSpriteFrameByName(name) != nullptr, expected) << c.what << ": " << name;
        }
        // The file is still broken or absent at this point, so removal meets the same texts as
        // loading did; it only has to return.
        frames()->removeSpriteFramesFromFile("sheets/bad.plist");  // never a crash either
    }
}

}  // namespace
