// Saving a drawing: the numbered file with the logo and without the controls,
// the counter and the "new" marker, the return to the menu once the file is
// complete, and writes that fail without leaving anything behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <future>

#include "colouring/colour_and_free_drawing_scene.h"
#include "engine/audio/headless_audio.h"
#include "engine/io/sprite_frame_cache.h"
#include "engine/scene/sprite.h"
#include "tests/gallery/gallery_fixture.h"
#include "tests/support/log_capture.h"

using namespace gallerytest;

namespace {

const char* const kControls[] = {"return", "save", "shade", "crayon", "brush",
                                 "paintBucket", "eraser", "chartlet", "sizeBar"};

struct Mode {
    const char* mode;
    const char* lesson;
    bool stickers;
};
const Mode kModes[] = {
    {"FreeDrawingScene", "freeDrawing", true},
    {"ColourScene", "iearnDrawing/2/1", false},
};

class SaveDrawingTest : public GalleryTest {
protected:
    ColourAndFreeDrawingScene* open(const Mode& m) {
        RefPtr<Scene> scene = ColourAndFreeDrawingScene::createScene(m.mode, m.lesson);
        if (!scene) return nullptr;
        auto* layer = dynamic_cast<ColourAndFreeDrawingScene*>(scene->getChildren().front().get());
        show(scene);
        return layer;
    }
    // Lets the writer finish and the scene run until it has gone to the menu (at most 2 s).
    void finishSave() {
        for (int i = 0; i < 120 && !inMenu(); ++i) {
            BackgroundWriter::getInstance()->waitForIdle();
            tick();
        }
    }
    static Image load(const fs::path& path) {
        Image img;
        std::string error;
        EXPECT_TRUE(codec::loadFile(path.string(), img, &error)) << error;
        return img;
    }
    static int colourTypeOf(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        char head[26] = {};
        in.read(head, 26);
        return head[25];
    }
    HeadlessAudioBackend* audio() const {
        return dynamic_cast<HeadlessAudioBackend*>(AudioEngine::getInstance()->getBackend());
    }
};

// Pixel rectangle of a world box in a 1136 x 640 picture (row 0 at the top).
struct PixelBox {
    int x0, y0, x1, y1;  // x1, y1 exclusive
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};
PixelBox pixelsOf(const Rect& world, int height) {
    return {int(std::floor(world.getMinX())), int(std::floor(height - world.getMaxY())),
            int(std::ceil(world.getMaxX())), int(std::ceil(height - world.getMinY()))};
}
Rect worldBox(Node* node) { return node->getParent()->getNodeToWorldTransform().applyRect(node->getBoundingBox()); }

// The file against the scene as it shows right after the save: the same
// everywhere except where a control is (shown on screen, left out of the file)
// and where the logo is (in the file only, at 70 % centred on (200, 100)).
TEST_F(SaveDrawingTest, ThePictureLeavesOutTheControlsThatExistAndCarriesTheLogo) {
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.mode);
        restartEngine();
        fs::remove_all(dir);
        fs::create_directories(dir);
        UserDefault::reset();
        ColourAndFreeDrawingScene* layer = open(m);
        ASSERT_TRUE(layer);
        Node* root = layer->rootNode;
        EXPECT_EQ(root->getChildByName("chartlet") != nullptr, m.stickers);
        std::vector<std::pair<Node*, bool>> visibleBefore;
        for (const auto& child : root->getChildren()) visibleBefore.emplace_back(child.get(), child->isVisible());
        const size_t childrenBefore = root->getChildrenCount();

        saveDrawing(layer);

        // Restored at once, logo gone: the next frame shows the scene as before.
        EXPECT_EQ(root->getChildrenCount(), childrenBefore) << "the logo is removed again";
        for (auto [node, visible] : visibleBefore) EXPECT_EQ(node->isVisible(), visible) << node->getName();
        Director::getInstance()->drawScene();
        const Image screen = Director::getInstance()->getFrame();
        BackgroundWriter::getInstance()->waitForIdle();

        const fs::path file = dir / "1.png";
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(colourTypeOf(file), 6) << "RGBA";
        const Image picture = load(file);
        if (const char* out = std::getenv("DS_FRAME_DIR")) {
            codec::savePng(picture, std::string(out) + "/saved-" + m.mode + ".png");
            codec::savePng(screen, std::string(out) + "/screen-" + m.mode + ".png");
        }
        ASSERT_EQ(picture.width, 1136);
        ASSERT_EQ(picture.height, 640);

        std::vector<PixelBox> controls;
        for (const char* name : kControls)
            if (Node* n = root->getChildByName(name)) controls.push_back(pixelsOf(worldBox(n), 640));
        RefPtr<Sprite> logo = Sprite::create(kSaveLogo);
        ASSERT_TRUE(logo);
        const Size logoSize = logo->getContentSize() * kSaveLogoScale;
        const PixelBox logoBox = pixelsOf(Rect(kSaveLogoX - logoSize.width / 2, kSaveLogoY - logoSize.height / 2,
                                               logoSize.width, logoSize.height), 640);

        std::vector<int> differing(controls.size(), 0);
        PixelBox logoDiff{1136, 640, 0, 0};
        int strayDiffs = 0;
        for (int y = 0; y < 640; ++y)
            for (int x = 0; x < 1136; ++x) {
                if (picture.at(x, y) == screen.at(x, y)) continue;
                bool explained = false;
                for (size_t i = 0; i < controls.size(); ++i)
                    if (controls[i].contains(x, y)) {
                        differing[i] += !logoBox.contains(x, y);  // there the logo alone would differ
                        explained = true;
                    }
                if (logoBox.contains(x, y)) {
                    logoDiff = {std::min(logoDiff.x0, x), std::min(logoDiff.y0, y), std::max(logoDiff.x1, x + 1),
                                std::max(logoDiff.y1, y + 1)};
                    explained = true;
                }
                strayDiffs += !explained;
            }
        EXPECT_EQ(strayDiffs, 0) << "nothing but the controls and the logo differs from the screen";
        for (size_t i = 0; i < controls.size(); ++i)
            EXPECT_GT(differing[i], 50) << "control " << i << " is not in the picture";
        EXPECT_GT(logoDiff.x1 - logoDiff.x0, (logoBox.x1 - logoBox.x0) / 2) << "the logo shows at 70 %";
        EXPECT_GT(logoDiff.y1 - logoDiff.y0, (logoBox.y1 - logoBox.y0) / 3);
        EXPECT_NEAR((logoDiff.x0 + logoDiff.x1) / 2.0, kSaveLogoX, 3) << "centred on (200, 100)";
        EXPECT_NEAR((logoDiff.y0 + logoDiff.y1) / 2.0, 640 - kSaveLogoY, 3);

        finishSave();
        EXPECT_TRUE(inMenu());
    }
}

// Where nothing is drawn the picture stays transparent (here with the
// background taken away, the scene leaves most of the screen uncovered).
TEST_F(SaveDrawingTest, WhatNothingCoversStaysTransparent) {
    ColourAndFreeDrawingScene* layer = open(kModes[0]);
    ASSERT_TRUE(layer);
    layer->rootNode->getChildByName("bg_1")->setVisible(false);
    saveDrawing(layer);
    BackgroundWriter::getInstance()->waitForIdle();
    const Image picture = load(dir / "1.png");
    ASSERT_FALSE(picture.empty());
    size_t clear = 0, solid = 0;
    for (size_t i = 3; i < picture.pixels.size(); i += 4) {
        clear += picture.pixels[i] == 0;
        solid += picture.pixels[i] == 255;
    }
    EXPECT_GT(clear, picture.pixels.size() / 4 / 20) << "transparent pixels where nothing is drawn";
    EXPECT_GT(solid, 0u);
    tick();
}

TEST_F(SaveDrawingTest, NumbersGoOnFromTheHighestEverGiven) {
    struct Case {
        const char* what;
        int storedCounter;  // -1: absent
        std::vector<int> files;
        int expected;
    };
    const Case cases[] = {
        {"first save on a fresh install", -1, {}, 1},
        {"after drawing 3 of three was deleted", 3, {1, 2}, 4},
        {"gaps stay gaps", 9, {2, 7}, 10},
        // The settings lost or behind while the drawings stayed: no drawing is
        // written over, the numbers go on after the highest file.
        {"settings lost, drawings kept", -1, {1, 2, 5}, 6},
        {"counter behind the files", 1, {1, 2}, 3},
    };
    testsupport::expectErrorLine("is behind the saved drawings", 2);  // the last two, one line each
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartEngine();
        fs::remove_all(dir);
        fs::create_directories(dir);
        useWritableFolder(dir.string());
        if (c.storedCounter >= 0) UserDefault::getInstance()->setIntegerForKey(kSaveCounterKey, c.storedCounter);
        for (int n : c.files) storeDrawing(n, solidPicture(4, 4, {0, 0, 255, 255}));
        ColourAndFreeDrawingScene* layer = open(kModes[0]);
        ASSERT_TRUE(layer);

        saveDrawing(layer);
        EXPECT_EQ(counter(), c.expected) << "advanced before anything is written";
        EXPECT_FALSE(newMarker()) << "not before the file is in place";
        finishSave();
        EXPECT_TRUE(newMarker());
        EXPECT_TRUE(inMenu());
        std::vector<std::string> expectedNames;
        for (int n : c.files) expectedNames.push_back(std::to_string(n) + ".png");
        expectedNames.push_back(std::to_string(c.expected) + ".png");
        std::sort(expectedNames.begin(), expectedNames.end());
        EXPECT_EQ(storedNames(), expectedNames);
        for (int n : c.files) EXPECT_EQ(load(dir / (std::to_string(n) + ".png")).width, 4) << n << ".png kept as it was";
    }
}

// The shutter plays once; 0.2 s later every effect (the looping drawing sound
// too) stops and the main menu replaces the scene, not before.
TEST_F(SaveDrawingTest, ShutterThenTheMenuAfterAFifthOfASecond) {
    ColourAndFreeDrawingScene* layer = open(kModes[1]);
    ASSERT_TRUE(layer);
    const size_t effectsBefore = audio()->effects().size();
    saveDrawing(layer);
    ASSERT_EQ(audio()->effects().size(), effectsBefore + 1);
    const HeadlessAudioBackend::Effect shutter = audio()->effects().back();
    EXPECT_NE(shutter.path.find("sounds/photo.mp3"), std::string::npos);
    EXPECT_FALSE(shutter.loop);
    EXPECT_FLOAT_EQ(shutter.pitch, 1.0f);
    EXPECT_FLOAT_EQ(shutter.pan, 0.0f);
    EXPECT_FLOAT_EQ(shutter.volume, 1.0f);
    BackgroundWriter::getInstance()->waitForIdle();
    tick(11);
    EXPECT_FALSE(inMenu()) << "still in the scene during the delay";
    EXPECT_EQ(menuShown, 0);
    tick(2);
    EXPECT_TRUE(inMenu());
    EXPECT_EQ(menuShown, 1);
    for (const auto& e : audio()->effects()) EXPECT_FALSE(e.active) << e.path;
}

// The menu comes only once the file is complete and "new" is set, also when
// the write takes longer than the delay (here the writer is held up).
TEST_F(SaveDrawingTest, TheSceneChangeWaitsForTheFile) {
    bool completeAtMenu = false, newAtMenu = false;
    onMenuShown = [&] {
        Image img;
        std::string error;
        completeAtMenu = codec::loadFile((dir / "1.png").string(), img, &error) && img.width == 1136;
        newAtMenu = newMarker();
    };
    ColourAndFreeDrawingScene* layer = open(kModes[0]);
    ASSERT_TRUE(layer);
    std::promise<void> release;
    BackgroundWriter::getInstance()->post([go = release.get_future().share()] {
        go.wait();
        return true;
    });
    saveDrawing(layer);
    tick(60);
    EXPECT_FALSE(inMenu()) << "a second on, the file is not written yet: still here";
    EXPECT_FALSE(newMarker());
    release.set_value();
    for (int i = 0; i < 10 && !inMenu(); ++i) {
        BackgroundWriter::getInstance()->waitForIdle();
        tick();
    }
    ASSERT_TRUE(inMenu());
    EXPECT_TRUE(completeAtMenu);
    EXPECT_TRUE(newAtMenu);
}

// The menu that follows a save shows the badge of the new drawing: its
// pictures, the badge's too, are read in the frames before it opens, so the
// frame that opens it decodes none.
TEST_F(SaveDrawingTest, TheMenuAfterASaveFindsItsPicturesReadWithTheBadge) {
    // The sheet the splash loads for the menu's buttons, as in the game.
    ASSERT_TRUE(TextureCache::getInstance()->addImage("moregame/moregame.png"));
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("moregame/moregame.plist");
    ColourAndFreeDrawingScene* layer = open(kModes[1]);
    ASSERT_TRUE(layer);
    TextureCache* cache = TextureCache::getInstance();
    size_t beforeMenu = 0;
    saveDrawing(layer);
    for (int i = 0; i < 30 && !inMenu(); ++i) {
        BackgroundWriter::getInstance()->waitForIdle();
        cache->waitForBackgroundLoads();
        beforeMenu = cache->getStats().decodedOnDemand;
        tick();  // the last one opens the menu and draws it
    }
    ASSERT_TRUE(inMenu());
    ASSERT_TRUE(newMarker());
    EXPECT_EQ(cache->getStats().decodedOnDemand, beforeMenu)
        << "the menu decoded a picture on demand in the frame that opened it";
}

// While the limit is set, files may grow to `bytes` at most; a longer write
// fails with EFBIG, as on a full disk (root is not exempt, unlike permissions).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::signal(SIGXFSZ, previousHandler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit previous_{};
    sighandler_t previousHandler_;
    bool ok_ = false;
};

// A write that fails leaves no file and no half file, says why in one line
// naming the file, does not announce a new drawing, and the child still gets
// back to the menu. The number stays used.
TEST_F(SaveDrawingTest, AFailedWriteLeavesNothingAndAnnouncesNothing) {
    enum class Fault { StorageFull, FolderCannotBeMade };
    struct Case {
        const char* what;
        Fault fault;
        const char* reason;
    };
    const Case cases[] = {
        {"storage full", Fault::StorageFull, "File too large"},
        {"the folder cannot be made (its path runs through a file)", Fault::FolderCannotBeMade, "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartEngine();
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::path store = dir;
        if (c.fault == Fault::FolderCannotBeMade) {
            std::ofstream(dir / "file") << "x";
            store = dir / "file" / "drawings";
        }
        useWritableFolder(store.string());
        ColourAndFreeDrawingScene* layer = open(kModes[0]);
        ASSERT_TRUE(layer);
        testsupport::LogCapture log;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.fault == Fault::StorageFull) {
                limit = std::make_unique<FileSizeLimit>(16 * 1024);
                ASSERT_TRUE(limit->ok());
            }
            saveDrawing(layer);
            BackgroundWriter::getInstance()->waitForIdle();
        }
        finishSave();
        EXPECT_TRUE(inMenu());
        EXPECT_FALSE(newMarker());
        if (c.fault == Fault::StorageFull) {
            EXPECT_EQ(counter(), 1) << "the number stays used";
            EXPECT_TRUE(storedNames().empty()) << ::testing::PrintToString(storedNames());
        } else {
            EXPECT_EQ(storedNames(), std::vector<std::string>{"file"});
        }
        std::vector<std::string> naming;
        for (const auto& line : log.errors())
            if (line.text.find("1.png") != std::string::npos) naming.push_back(line.tag + ": " + line.text);
        ASSERT_EQ(naming.size(), 1u) << log.dump();
        EXPECT_NE(naming[0].find(c.reason), std::string::npos) << naming[0];
    }
}

}  // namespace
