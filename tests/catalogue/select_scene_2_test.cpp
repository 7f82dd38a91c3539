// The lesson list: its buttons, title and previews, the date line, the rating
// prompt's rule and its two buttons, and where each touch leads.
#include "catalogue/select_scene_2.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "engine/io/texture_cache.h"
#include "engine/io/user_default.h"
#include "engine/scene/sprite.h"
#include "engine/studio/scene_file.h"
#include "lessons/iearn_drawing_scene.h"

#include "tests/catalogue/catalogue_fixture.h"

namespace cataloguetest {
namespace {

// For example (3, 2) gives "iearnDrawing/3/2". The tests expect this one string as a lesson
// button's name, as the hub's lessonPath and as the picture folder under res/.
std::string lessonPath(int category, int lesson) {
    return "iearnDrawing/" + std::to_string(category) + "/" + std::to_string(lesson);
}

// The length test must come first: with a shorter s the unsigned subtraction would wrap round and
// compare would throw for a position past the end.
bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Empty for null, for a node that is no sprite and for a sprite without a texture, so a caller can
// pass any child and the comparison of its path just fails.
std::string pictureOf(const eng::Node* n) {
    auto* s = dynamic_cast<const eng::Sprite*>(n);
    return s && s->getTexture() ? s->getTexture()->getPath() : std::string();
}

// Unless a test sets another date, the clock stands at the base fixture's 17 May 2020. That is
// past 18 November 2016, so lessons 2, 5 and 6 prompt by default as long as "isDone" is false.
class ListTest : public CatalogueTest {
protected:
    // Stores the new list in `list`, which the helpers below read, so it has to run before them.
    // Calling it again replaces the running scene; pointers taken from the earlier list must not
    // be used after that.
    SelectScene_2* open(int32_t category) {
        list = enterList(category);
        EXPECT_TRUE(list);
        return list;
    }
    // The buttons carry the tags 1 to 6; null when the tag is missing or its node is no button.
    eng::Button* lesson(int i) const { return dynamic_cast<eng::Button*>(list->rootNode->getChildByTag(i)); }
    eng::Button* returnButton() const { return dynamic_cast<eng::Button*>(list->rootNode->getChildByName("return")); }
    // Takes the sprites among the button's direct children in child order. The tests rely on that
    // order: entry 0 has to be 1.png, entry 1 has to be 2.png.
    std::vector<eng::Sprite*> previews(int i) const {
        std::vector<eng::Sprite*> out;
        for (const auto& c : lesson(i)->getChildren())
            if (auto* s = dynamic_cast<eng::Sprite*>(c.get())) out.push_back(s);
        return out;
    }
    // Reads the list itself, so ask only while the list is still the running scene, not after a
    // hub has replaced it.
    bool prompting() const { return list->commentsLayer != nullptr; }
    // Goes through commentsLayer without a check: call it only once prompting() is known to be
    // true.
    eng::Node* promptButton(const std::string& name) const { return list->commentsLayer->getChildByName(name); }
    bool isDone() { return eng::UserDefault::getInstance()->getBoolForKey("isDone", false); }

    // Touches lesson i and runs a frame; the hub that opened, or null.
    IearnDrawingScene* touchLesson(int i) {
        // The tap only asks for the new scene; the replacement happens in the tick, so the running
        // layer can be looked at only afterwards.
        tapNode(lesson(i));
        tick();
        return runningLayer<IearnDrawingScene>();
    }
    void expectHub(int32_t category, const std::string& path) {
        // Looks at the running scene anew, so it works without a pointer from touchLesson. A
        // failed ASSERT here leaves this helper only, and the calling test goes on.
        auto* hub = runningLayer<IearnDrawingScene>();
        ASSERT_TRUE(hub) << "the hub of " << path << " opens";
        EXPECT_EQ(hub->categoryNumber, category);
        EXPECT_EQ(hub->lessonPath, path);
    }

    SelectScene_2* list = nullptr;
};

// The consecutive line pictures 1.png, 2.png, ... of a lesson in res/.
int picturesInRes(int category, int lesson) {
    // Tries n + 1 each time and stops at the first gap, the same rule the previews follow: a
    // folder with 1, 2 and 4 would count as 2.
    int n = 0;
    while (std::filesystem::exists(std::string(DS_SOURCE_DIR) + "/res/" + lessonPath(category, lesson) + "/" +
                                   std::to_string(n + 1) + ".png"))
        ++n;
    return n;
}

TEST_F(ListTest, CategoryThreeNamesItsButtonsShowsItsTitleAndBlackPreviews) {
    ASSERT_TRUE(open(3));
    EXPECT_EQ(list->categoryNumber, 3);
    EXPECT_EQ(list->rootNode->getName(), "SelectScene_2") << "the root of select_2/SelectScene_2.csb";
    EXPECT_EQ(list->rootNode->getParent(), list);
    EXPECT_EQ(list->commentsLayer, nullptr);

    eng::Node* title = nullptr;
    // The title is looked up by its picture, whose number is the category's; the position check
    // below then applies to that node.
    for (const auto& c : list->rootNode->getChildren())
        if (endsWith(pictureOf(c.get()), "select_1/text_3.png")) title = c.get();
    ASSERT_TRUE(title) << "the category title";
    EXPECT_EQ(title->getPosition(), Vec2(559.99f, 449.2f));

    // Pins one known count, so that the comparison in the loop cannot pass with every folder empty
    // or not found.
    ASSERT_EQ(picturesInRes(3, 2), 4) << "lesson 3/2 is the folder with 1.png to 4.png";
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE("lesson " + std::to_string(i));
        ASSERT_TRUE(lesson(i));
        EXPECT_EQ(lesson(i)->getName(), lessonPath(3, i));
        const std::vector<eng::Sprite*> shown = previews(i);
        ASSERT_EQ(int(shown.size()), picturesInRes(3, i));
        const eng::Size box = lesson(i)->getBoundingBox().size;
        for (size_t k = 0; k < shown.size(); ++k) {
            // k counts from 0 and the pictures from 1, so shown[0] must be 1.png and shown[3] must
            // be 4.png.
            EXPECT_TRUE(endsWith(pictureOf(shown[k]), lessonPath(3, i) + "/" + std::to_string(k + 1) + ".png"))
                << pictureOf(shown[k]);
            EXPECT_EQ(shown[k]->getPosition(), Vec2(box.width / 2, box.height / 2)) << "stacked at the centre";
            EXPECT_FLOAT_EQ(shown[k]->getScale(), 0.4f);
            EXPECT_EQ(shown[k]->getColor(), eng::Color3B::black());
        }
    }
    EXPECT_EQ(list->rootNode->getChildByName("bg_1")->getLocalZOrder(), -2);
    // Exactly one child sits at order -1, between the background at -2 and the nodes at the
    // default order 0.
    size_t clouds = 0;
    for (const auto& c : list->rootNode->getChildren()) clouds += c->getLocalZOrder() == -1;
    EXPECT_EQ(clouds, 1u);
}

// Lesson folders of our own, alone on the search path with the list's assets:
// the previews end at the first missing picture.
TEST_F(ListTest, PreviewsEndAtTheFirstMissingPicture) {
    namespace fs = std::filesystem;
    // Only the shared assets are linked into this folder. The real iearnDrawing folders stay out
    // of reach, otherwise their pictures would fill the gaps left on purpose.
    const fs::path res = fs::path(DS_SOURCE_DIR) / "res", own = fs::path(tmp.path()) / "res";
    fs::create_directories(own);
    for (const char* shared : {"select_1", "select_2", "commentsWindow", "sounds", "bg.png", "cloud.png", "return_1.png",
                               "return_2.png"})
        fs::create_directory_symlink(res / shared, own / shared);  // works for files too on Linux
    eng::Image picture(40, 30);
    // Lesson 2 lacks 3.png, so it ends at 2 previews although 4 and 5 exist; lesson 3 lacks 1.png
    // and shows none; lesson 4 has a folder with nothing in it.
    struct Folder {
        int lesson;
        std::vector<int> pictures;
        size_t previews;
    } folders[] = {{1, {1, 2, 3, 4}, 4}, {2, {1, 2, 4, 5}, 2}, {3, {2, 3}, 0}, {4, {}, 0}};
    for (const Folder& f : folders) {
        fs::create_directories(own / lessonPath(2, f.lesson));
        for (int k : f.pictures)
            ASSERT_TRUE(eng::codec::savePng(picture, (own / lessonPath(2, f.lesson) / (std::to_string(k) + ".png")).string()));
    }
    // Has to come before open(), because the previews are found while the list is built.
    eng::FileUtils::getInstance()->setSearchPaths({own.string()});
    ASSERT_TRUE(open(2));
    for (const Folder& f : folders) EXPECT_EQ(previews(f.lesson).size(), f.previews) << "lesson " << f.lesson;
    EXPECT_EQ(previews(5).size(), 0u) << "no folder at all";
}

TEST_F(ListTest, ACategoryOutsideOneToSixShowsCategoryOne) {
    // 0 and 7 are the nearest values on either side of the valid range; -3 and 13 lie further out.
    for (int bad : {0, 7, -3, 13}) {
        SCOPED_TRACE(bad);
        // Clears what the previous value logged, so the counts below belong to this pass alone.
        logs.clear();
        ASSERT_TRUE(open(bad));
        EXPECT_EQ(list->categoryNumber, 1);
        for (int i = 1; i <= 6; ++i) EXPECT_EQ(lesson(i)->getName(), lessonPath(1, i));
        bool titled = false;
        for (const auto& c : list->rootNode->getChildren()) titled = titled || endsWith(pictureOf(c.get()), "select_1/text_1.png");
        EXPECT_TRUE(titled);
        EXPECT_EQ(logs.errors().size(), 1u) << logs.dump();
        EXPECT_EQ(logs.count({"category " + std::to_string(bad), "showing category 1"}), 1u) << logs.dump();
    }
}

TEST_F(ListTest, ReturnOpensTheCategoryWheel) {
    ASSERT_TRUE(open(4));
    tapNode(returnButton());
    EXPECT_EQ(clicks(), 1u);
    tick();
    EXPECT_TRUE(runningLayer<SelectScene_1>());
}

// Each lesson touch writes the local date and time on standard output and
// logs the date number.
TEST_F(ListTest, ALessonTouchWritesTheDateLineAndLogsTheDateNumber) {
    ASSERT_TRUE(open(3));
    // The clock is set after the list is open, which shows that the time is read at the touch.
    // Month aside, the parts are single digits, so the expected line also checks the leading
    // zeros.
    setDate(2016, 11, 8, 9, 5, 3);
    testing::internal::CaptureStdout();
    tapNode(lesson(1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "2016-11-08 09:05:03\n");
    // The date number is year, month and day written together: 2016 * 10000 + 11 * 100 + 8 =
    // 20161108.
    EXPECT_EQ(logs.count({"SelectScene_2", "20161108"}), 1u) << logs.dump();
    EXPECT_EQ(clicks(), 1u);
}

TEST_F(ListTest, LessonsOneThreeAndFourOpenAtOnceWhateverTheDateAndSetting) {
    setDate(2021, 3, 4);  // a date that prompts, with "isDone" false
    for (int i : {1, 3, 4}) {
        SCOPED_TRACE("lesson " + std::to_string(i));
        // Every pass ends in a hub, so the list has to be opened afresh for the next lesson.
        ASSERT_TRUE(open(5));
        touchLesson(i);
        expectHub(5, lessonPath(5, i));
    }
}

TEST_F(ListTest, PromptLessonsPromptFromTheEighteenthOfNovember2016) {
    // The dates tell a comparison of whole dates from one made part by part: 31 December 2015 has
    // a later month and day but an earlier year, 30 October 2016 a later day but an earlier month,
    // and 1 January 2017 prompts although its month and day are both smaller.
    struct Case {
        int lesson, year, month, day;
        bool prompts;
    } cases[] = {
        {2, 2016, 11, 17, false}, {2, 2016, 11, 18, true}, {2, 2016, 12, 1, true}, {2, 2015, 12, 31, false},
        {2, 2016, 10, 30, false}, {2, 2017, 1, 1, true},   {5, 2024, 6, 1, true},  {6, 2024, 6, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("lesson " + std::to_string(c.lesson) + " on " + std::to_string(c.year) + "-" +
                     std::to_string(c.month) + "-" + std::to_string(c.day));
        ASSERT_TRUE(open(3));
        setDate(c.year, c.month, c.day);
        // Keeps the date line that each lesson touch prints out of the test's own output.
        testing::internal::CaptureStdout();
        IearnDrawingScene* hub = touchLesson(c.lesson);
        testing::internal::GetCapturedStdout();
        if (!c.prompts) {
            expectHub(3, lessonPath(3, c.lesson));
            continue;
        }
        ASSERT_FALSE(hub) << "the prompt comes first";
        // The same list object is still running: the prompt is a layer on it, not a scene of its
        // own.
        ASSERT_EQ(runningLayer<SelectScene_2>(), list);
        ASSERT_TRUE(prompting());
        EXPECT_EQ(list->commentsLayer->getParent(), list);
        EXPECT_EQ(list->commentsLayer->getName(), "CommentsLayer");
        EXPECT_EQ(list->getChildren().back().get(), list->commentsLayer) << "above the list";
        EXPECT_TRUE(endsWith(pictureOf(list->commentsLayer->getChildByName("title_1")), "commentsWindow/title.jpg"));
        EXPECT_TRUE(dynamic_cast<eng::Button*>(promptButton("cancel")) && dynamic_cast<eng::Button*>(promptButton("rate")));
        EXPECT_FALSE(returnButton()->isTouchEnabled());
        // Only the lesson that was touched keeps its button on; the other five are off while the
        // prompt is up.
        for (int i = 1; i <= 6; ++i) EXPECT_EQ(lesson(i)->isTouchEnabled(), i == c.lesson) << "lesson " << i;
    }
}

// The prompt's pictures are read ahead while it can come, and the prompt is
// built once they are in, so that the frame that opens it decodes, reads and
// builds nothing: it shows the prompt built ahead. Once rated nothing of it
// is read or built; a child quicker than the read-ahead gets a prompt built
// there and then, and no second one is built behind it. A prompt built
// ahead and never shown goes with the list.
TEST_F(ListTest, ThePromptIsReadAndBuiltAheadUntilRated) {
    const std::vector<std::string> pictures = eng::sceneFilePictures(SelectScene_2::kPromptSceneFile);
    // With no pictures listed, the loop over them further down would pass without checking
    // anything.
    ASSERT_FALSE(pictures.empty());
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    struct Case {
        const char* name;
        bool rated, tapFirst;
        int lessonTapped;
    } cases[] = {{"not rated", false, false, 2},
                 {"rated", true, false, 2},
                 {"tapped before the read-ahead", false, true, 2},
                 {"a lesson without the prompt", false, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pictures left from an earlier case or test would look like the work of this list's
        // read-ahead.
        cache->removeAllTextures();
        // Written before the list opens, so that the list finds the setting in place from its
        // first frame.
        eng::UserDefault::getInstance()->setBoolForKey("isDone", c.rated);
        setDate(2024, 6, 1);
        ASSERT_TRUE(open(3));
        // Touching before the read-ahead has run makes the list build its prompt on the spot. The
        // pictures are then in the cache all the same, but promptAhead must stay null.
        if (c.tapFirst) {
            testing::internal::CaptureStdout();
            touchLesson(2);
            testing::internal::GetCapturedStdout();
            ASSERT_TRUE(prompting());
        }
        tick();  // the read-ahead is asked for from the second frame on
        // Waiting here makes the result independent of how fast the background loads run.
        cache->waitForBackgroundLoads();
        ticks(2);  // its pictures delivered, then the prompt built
        for (const std::string& p : pictures)
            EXPECT_EQ(cache->getTextureForKey(p) != nullptr, !c.rated) << p;
        EXPECT_EQ(list->promptAhead != nullptr, !c.rated && !c.tapFirst);
        if (c.rated || c.tapFirst) continue;
        // This second reference keeps the node alive when the list goes, so its count can still be
        // read: 2 while the list holds it, 1 afterwards.
        const eng::RefPtr<eng::Node> ahead = list->promptAhead;
        EXPECT_EQ(ahead->getParent(), nullptr) << "not shown before the tap";
        EXPECT_EQ(ahead->getReferenceCount(), 2) << "held by the list alone (and this test)";
        // Taken just before the tap; an equal number after the tap's frame shows that no picture
        // had to be decoded in it.
        const size_t before = cache->getStats().decodedOnDemand;
        testing::internal::CaptureStdout();
        IearnDrawingScene* hub = touchLesson(c.lessonTapped);
        testing::internal::GetCapturedStdout();
        if (c.lessonTapped == 1) {
            ASSERT_TRUE(hub);
            EXPECT_EQ(ahead->getReferenceCount(), 1) << "released with the list";
            continue;
        }
        ASSERT_TRUE(prompting());
        EXPECT_EQ(list->commentsLayer, ahead.get()) << "the prompt shown is the one built ahead";
        EXPECT_TRUE(list->promptAhead == nullptr);
        EXPECT_EQ(cache->getStats().decodedOnDemand, before) << "the prompt's frame decoded a picture";
    }
}

TEST_F(ListTest, WhilePromptingReturnAndTheOtherLessonsDoNotReact) {
    ASSERT_TRUE(open(3));
    testing::internal::CaptureStdout();
    touchLesson(2);
    ASSERT_TRUE(prompting());
    // Read after the touch on lesson 2, whose own click is already counted, so any further click
    // comes from the taps below.
    const size_t before = clicks();
    const std::string printed = testing::internal::GetCapturedStdout();
    tapNode(returnButton());
    for (int i : {1, 3, 4, 5, 6}) tapNode(lesson(i));
    tick();
    EXPECT_EQ(runningLayer<SelectScene_2>(), list);
    EXPECT_TRUE(prompting());
    EXPECT_EQ(clicks(), before);
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << "one date line, for lesson 2 only";
}

TEST_F(ListTest, CancelOpensTheLessonAndKeepsIsDoneFalseSoThePromptComesBack) {
    ASSERT_TRUE(open(4));
    touchLesson(6);
    ASSERT_TRUE(prompting());
    const size_t before = clicks();
    tapNode(promptButton("cancel"));
    EXPECT_EQ(clicks(), before) << "the prompt's buttons play no click";
    // Checked before the next tick, while the list still exists: closing the prompt and turning
    // the buttons back on happen within the tap itself, and the tick then brings the hub.
    EXPECT_FALSE(prompting());
    EXPECT_TRUE(returnButton()->isTouchEnabled());
    for (int i = 1; i <= 6; ++i) EXPECT_TRUE(lesson(i)->isTouchEnabled()) << i;
    tick();
    expectHub(4, lessonPath(4, 6));
    EXPECT_FALSE(isDone());
    EXPECT_TRUE(hostCalls.empty());

    // The hub has replaced the first list, so a new one is opened; another prompt lesson is used
    // to show that cancelling lesson 6 silenced neither it nor the rest.
    ASSERT_TRUE(open(4));
    touchLesson(5);
    EXPECT_TRUE(prompting()) << "the next prompt lesson asks again";
}

TEST_F(ListTest, RateRequestsTheStorePageSetsIsDoneAndThePromptNeverComesBack) {
    ASSERT_TRUE(open(2));
    touchLesson(2);
    ASSERT_TRUE(prompting());
    tapNode(promptButton("rate"));
    // The whole record is compared, so one call and no other must have reached the host by the end
    // of the tap.
    EXPECT_EQ(hostCalls, std::vector<std::string>{"openPlayStroreUrl"});
    EXPECT_TRUE(isDone());
    tick();
    expectHub(2, lessonPath(2, 2));

    // A new run: the setting is read back from the settings file.
    eng::UserDefault::reset();
    EXPECT_TRUE(isDone());
    // The date still lies in the prompting range, so "isDone" alone is what lets these three
    // lessons open at once.
    for (int i : {2, 5, 6}) {
        SCOPED_TRACE("lesson " + std::to_string(i));
        ASSERT_TRUE(open(2));
        touchLesson(i);
        expectHub(2, lessonPath(2, i));
    }
    // Still the single call from the tap on "rate": opening the later lessons asked nothing of the
    // host.
    EXPECT_EQ(hostCalls.size(), 1u);
}

}  // namespace
}  // namespace cataloguetest
