// The gallery through the real program: saved drawings in the data folder
// show as pages, a delete takes the drawing off the screen and off the disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"

namespace fs = std::filesystem;

namespace {

// A drawing as the store holds it: 1136 x 640, one colour with a white square in the middle.
eng::Image drawing(eng::Color4B colour) {
    eng::Image img(1136, 640);
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 1136; ++x) {
            const bool square = x >= 468 && x < 668 && y >= 220 && y < 420;
            uint8_t* p = img.row(y) + 4 * x;
            p[0] = square ? 255 : colour.r;
            p[1] = square ? 255 : colour.g;
            p[2] = square ? 255 : colour.b;
            p[3] = 255;
        }
    return img;
}

eng::Color4B pixelAt(const fs::path& shot, int x, int yUp) {
    eng::Image img;
    std::string why;
    EXPECT_TRUE(eng::codec::loadFile(shot.string(), img, &why)) << why;
    if (img.empty()) return {};
    return img.at(x, img.height - 1 - yUp);
}

class GalleryEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("ds-e2e-gallery-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }
    testsupport::ProgramRun runScript(const std::string& script) {
        testsupport::writeFile(dir / "script.txt", script);
        return testsupport::runProgram({(fs::path(DS_BINARY_DIR) / "drawing-school").string(), "--headless", "--script",
                                        (dir / "script.txt").string(), "--out", (dir / "out").string(), "--data-dir",
                                        (dir / "data").string()},
                                       dir);
    }
    void settings(int saveDraw) {
        testsupport::writeFile(dir / "data" / "settings.plist",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                               "<key>new</key><true/>\n<key>saveDraw</key><integer>" +
                                   std::to_string(saveDraw) + "</integer>\n</dict>\n</plist>\n");
    }
    fs::path dir;
};

TEST_F(GalleryEndToEnd, ShowsTheDrawingsAndDeletesOne) {
    const eng::Color4B red{220, 40, 40, 255}, green{40, 180, 60, 255};
    ASSERT_TRUE(eng::codec::savePng(drawing(red), (dir / "data" / "1.png").string()));
    ASSERT_TRUE(eng::codec::savePng(drawing(green), (dir / "data" / "3.png").string()));
    settings(3);
    const testsupport::ProgramRun r = runScript(
        "open-gallery\n"
        "shot first.png\n"
        "tap 1050 510\n"  // "delete" on the page shown
        "wait 0.05\n"
        "shot blink.png\n"
        "wait 0.45\n"
        "shot after.png\n"
        "tap-node return\n"
        "wait 0.2\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("scene: PhotoScene\nscene: HelloWorld\n"), std::string::npos) << r.out;
    EXPECT_EQ(pixelAt(dir / "out" / "first.png", 300, 200), red) << "the oldest drawing shows first";
    EXPECT_EQ(pixelAt(dir / "out" / "first.png", 568, 320), (eng::Color4B{255, 255, 255, 255}));
    EXPECT_EQ(pixelAt(dir / "out" / "after.png", 300, 200), green) << "the next drawing has moved in";
    EXPECT_NE(pixelAt(dir / "out" / "blink.png", 300, 200), red) << "the page blinks before it goes";
    EXPECT_FALSE(fs::exists(dir / "data" / "1.png"));
    EXPECT_TRUE(fs::exists(dir / "data" / "3.png"));
    eng::ValueMap stored;
    std::string why;
    ASSERT_TRUE(eng::FileUtils::getInstance()->readValueMap((dir / "data" / "settings.plist").string(), stored, &why))
        << why;
    bool isNew = true;
    int64_t counter = 0;
    EXPECT_TRUE(stored["new"].asBool(isNew));
    EXPECT_FALSE(isNew) << "opening the gallery clears the marker";
    EXPECT_TRUE(stored["saveDraw"].asInt(counter));
    EXPECT_EQ(counter, 3) << "a deletion leaves the counter";
}

// The child's whole road: paint in free drawing, save, find the drawing in
// the gallery, delete it. The frames of the run stay under
// build/<preset>/test-frames/gallery-e2e for a person to look at.
TEST_F(GalleryEndToEnd, PaintSaveFindAndDeleteADrawing) {
    const fs::path frames = fs::path(DS_BINARY_DIR) / "test-frames" / "gallery-e2e";
    fs::remove_all(frames);
    const testsupport::ProgramRun r = runScript(
        "open-menu\n"
        "tap-node freeDrawing\n"
        "wait 0.5\n"
        "tap 1052 440\n"   // the brush
        "wait 0.5\n"
        "tap 806 380\n"    // red, in the brush window
        "wait 0.5\n"
        "drag 300 250 800 450 0.5\n"
        "drag 400 150 700 500 0.5\n"
        "wait 0.5\n"
        "shot painted.png\n"
        "tap-node save\n"
        "wait 0.4\n"
        "shot menu.png\n"
        "open-gallery\n"
        "shot gallery.png\n"
        "tap 1050 510\n"   // "delete" on the page
        "wait 0.5\n"
        "shot deleted.png\n");
    ASSERT_EQ(r.status, 0) << r.err;
    fs::create_directories(frames);
    for (const char* name : {"painted.png", "menu.png", "gallery.png", "deleted.png"})
        fs::copy_file(dir / "out" / name, frames / name, fs::copy_options::overwrite_existing);
    EXPECT_NE(r.out.find("scene: ColourAndFreeDrawingScene\nscene: HelloWorld\nscene: PhotoScene\n"), std::string::npos)
        << r.out;

    // The saved drawing: the red strokes without the controls, with the logo.
    auto isRed = [](eng::Color4B c) { return c.r > 220 && c.g < 40 && c.b < 40; };
    eng::Image painted, shown;
    std::string why;
    ASSERT_TRUE(eng::codec::loadFile((dir / "out" / "painted.png").string(), painted, &why)) << why;
    ASSERT_TRUE(eng::codec::loadFile((dir / "out" / "gallery.png").string(), shown, &why)) << why;
    auto at = [](const eng::Image& img, int x, int yUp) { return img.at(x, img.height - 1 - yUp); };
    EXPECT_TRUE(isRed(at(painted, 550, 350))) << "the stroke was painted";
    EXPECT_TRUE(isRed(at(shown, 550, 350))) << "and shows in the gallery";
    EXPECT_NE(at(painted, 70, 570), at(shown, 70, 570)) << "the return button is not in the picture";
    EXPECT_NE(at(painted, 110, 95), at(shown, 110, 95)) << "the logo is";
    // The gallery's own buttons lie over the picture.
    EXPECT_EQ(at(shown, 80, 510), pixelAt(dir / "out" / "deleted.png", 80, 510));

    // Deleted: the pager is empty and the file is gone; the number stays used.
    EXPECT_FALSE(fs::exists(dir / "data" / "1.png"));
    EXPECT_FALSE(isRed(pixelAt(dir / "out" / "deleted.png", 550, 350)));
    eng::ValueMap stored;
    ASSERT_TRUE(eng::FileUtils::getInstance()->readValueMap((dir / "data" / "settings.plist").string(), stored, &why))
        << why;
    int64_t counter = 0;
    EXPECT_TRUE(stored["saveDraw"].asInt(counter));
    EXPECT_EQ(counter, 1);
}

}  // namespace
