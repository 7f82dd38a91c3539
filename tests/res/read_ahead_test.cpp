// Reading ahead over the real lessons: what a scene reads ahead for the next
// one is everything that one shows when it opens (a list that drifted from
// what the scene loads would bring back the stalled frame), and the texture
// cache keeps to its budget when every lesson is opened in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "catalogue/select_scene_1.h"
#include "catalogue/select_scene_2.h"
#include "colouring/colour_and_free_drawing_scene.h"
#include "engine/audio/audio_engine.h"
#include "engine/io/file_utils.h"
#include "engine/io/texture_cache.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"
#include "lessons/iearn_drawing_scene.h"
#include "shell/hello_world.h"
#include "tests/support/engine_fixture.h"

namespace {

using eng::TextureCache;

class ReadAheadTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        eng::FileUtils::getInstance()->addSearchPath(std::string(DS_SOURCE_DIR) + "/res");
    }
    static TextureCache* cache() { return TextureCache::getInstance(); }
    static size_t onDemand() { return cache()->getStats().decodedOnDemand; }

    // Reads ahead, lets the worker finish, delivers: as the frames before the
    // scene opens would.
    static void readAhead(const std::vector<std::string>& pictures) {
        cache()->prefetch(pictures);
        cache()->waitForBackgroundLoads();
        cache()->processCompletions();
    }
    // The scene replaces the running one, and runs one frame.
    static void open(const eng::RefPtr<eng::Scene>& scene) {
        ASSERT_TRUE(scene);
        eng::Director::getInstance()->replaceScene(scene);
        eng::Director::getInstance()->tick(1.0f / 60);
    }
};

TEST_F(ReadAheadTest, EveryLessonsHubAndColouringSceneFindTheirPicturesReadAndTheCacheKeepsItsBudget) {
    runScene();
    size_t lessons = 0, inUsePeak = 0;
    for (int c = 1; c <= 6; ++c)
        for (int l = 1; l <= 6; ++l) {
            const std::string lesson = "iearnDrawing/" + std::to_string(c) + "/" + std::to_string(l);
            SCOPED_TRACE(lesson);
            readAhead(IearnDrawingScene::picturesToOpen(lesson));
            size_t before = onDemand();
            open(IearnDrawingScene::createScene(c, lesson));
            EXPECT_EQ(onDemand(), before) << "the hub decoded a picture it was not given to read ahead";

            readAhead(ColourAndFreeDrawingScene::picturesToOpen(lesson));
            before = onDemand();
            open(ColourAndFreeDrawingScene::createScene("ColourScene", lesson));
            EXPECT_EQ(onDemand(), before) << "the colouring scene decoded a picture it was not given to read ahead";
            inUsePeak = std::max(inUsePeak, cache()->getStats().inUseBytes);
            ++lessons;
        }
    EXPECT_EQ(lessons, 36u);
    const eng::TextureCacheStats st = cache()->getStats();
    EXPECT_LE(st.peakBytes, st.budget);
    std::printf("texture cache over 36 lessons (hub and colouring scene each): peak %.1f MB, budget %.1f MB, "
                "%zu pictures held at the end (%.1f MB); pictures in use by the scenes at most %.1f MB\n",
                st.peakBytes / 1048576.0, st.budget / 1048576.0, st.count, st.bytes / 1048576.0,
                inUsePeak / 1048576.0);
    RecordProperty("peakBytes", std::to_string(st.peakBytes));
}

TEST_F(ReadAheadTest, EveryCategorysLessonListFindsItsPicturesRead) {
    runScene();
    for (int c = 1; c <= 6; ++c) {
        SCOPED_TRACE("category " + std::to_string(c));
        cache()->removeAllTextures();
        readAhead(SelectScene_2::picturesToOpen(c));
        const size_t before = onDemand();
        open(SelectScene_2::createScene(c));
        EXPECT_EQ(onDemand(), before) << "the list decoded a picture it was not given to read ahead";
    }
}

TEST_F(ReadAheadTest, TheMenuFindsItsPicturesReadWithTheBadgeAndEitherSoundState) {
    runScene();
    for (const bool badge : {false, true})
        for (const float volume : {1.0f, 0.0f}) {
            SCOPED_TRACE(std::string(badge ? "with" : "without") + " the badge, music volume " + std::to_string(volume));
            cache()->removeAllTextures();
            eng::UserDefault::getInstance()->setBoolForKey("new", badge);
            eng::AudioEngine::getInstance()->setBackgroundMusicVolume(volume);
            // The splash's own sheet is there before the menu opens: the splash loads it.
            std::vector<std::string> pictures = HelloWorld::picturesToOpen();
            pictures.push_back("moregame/moregame.png");
            readAhead(pictures);
            const size_t before = onDemand();
            open(HelloWorld::createScene());
            EXPECT_EQ(onDemand(), before) << "the menu decoded a picture it was not given to read ahead";
        }
}

// The menu reads the wheel ahead while it shows: "Learn" opens it without a
// picture decoded in that frame.
TEST_F(ReadAheadTest, TheWheelOpenedFromTheMenuFindsItsPicturesRead) {
    runScene();
    std::vector<std::string> menu = HelloWorld::picturesToOpen();
    menu.push_back("moregame/moregame.png");
    readAhead(menu);
    open(HelloWorld::createScene());
    eng::Director::getInstance()->tick(1.0f / 60);  // the menu's read-ahead is asked for
    readAhead({});
    const size_t before = onDemand();
    open(SelectScene_1::createScene());
    EXPECT_EQ(onDemand(), before) << "the wheel decoded a picture the menu had not read ahead";
}

}  // namespace
