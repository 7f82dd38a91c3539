// The gallery: its furniture, one page per saved drawing in number order,
// paging, deleting with the blink, damaged files, and the pictures decoded
// only near the screen.
#include <gtest/gtest.h>

#include "engine/scene/sprite.h"
#include "engine/ui/button.h"
#include "gallery/photo_scene.h"
#include "tests/gallery/gallery_fixture.h"
#include "tests/support/log_capture.h"

using namespace gallerytest;

namespace {

// Opens the gallery over a folder of drawings that each test writes, then checks its pages,
// paging, deletion and decoding. store writes the pictures and the counter, open builds the scene
// and draws its first frame, and press taps a control at its centre. The tests fill the folder
// before they call open. Turning a page, blinking and background decoding all take frames, so the
// tests step time by hand with tick or settle before they look at the result.
class PhotoSceneTest : public GalleryTest {
protected:
    // Opens the gallery over the store as it is now.
    PhotoScene* open() {
        RefPtr<Scene> scene = PhotoScene::createScene();
        if (!scene) return nullptr;
        EXPECT_EQ(scene->getChildrenCount(), 1u);
        auto* gallery = dynamic_cast<PhotoScene*>(scene->getChildren().front().get());
        show(scene);
        // Null when the scene's first child is not a PhotoScene, which is why callers assert it.
        // The scene is kept alive by running, so the pointer is good until another scene replaces
        // it.
        return gallery;
    }
    // The counter is given apart from the numbers, so a test can leave gaps below it or put files
    // past it.
    void store(std::initializer_list<int> numbers, int counter) {
        // Red is n * 40 cut to 8 bits, so the drawings differ in colour: 4 gives 160, and 9 gives
        // 360 - 256 = 104.
        for (int n : numbers) storeDrawing(n, solidPicture(1136, 640, {uint8_t(n * 40), 90, 200, 255}));
        UserDefault::getInstance()->setIntegerForKey(kSaveCounterKey, counter);
    }
    static std::vector<int> tags(PhotoScene* g) {
        std::vector<int> out;
        for (const auto& p : g->pageView->getPages()) out.push_back(p->getTag());
        return out;
    }
    static Node* button(PhotoScene* g, const char* name) { return g->getChildByName(name); }
    // tap runs one frame after each of its two phases, so a press moves time on by 2/60 s.
    void press(Node* b) { tap(centreOf(b)); }
    // Lets the background decodes arrive.
    void settle(int frames = 30) {
        // Waits before each frame and not just once, because a frame may itself ask for further
        // pictures.
        for (int i = 0; i < frames; ++i) {
            TextureCache::getInstance()->waitForBackgroundLoads();
            tick();
        }
    }
    static Sprite* pictureOf(Panel* page) { return page->getChildByName<Sprite>(PhotoScene::kPictureName); }
};

TEST_F(PhotoSceneTest, EmptyStoreShowsOnlyTheBackgroundAndTheButtonsAndClearsNew) {
    // Set beforehand, so that the check after opening shows the gallery cleared it.
    UserDefault::getInstance()->setBoolForKey(kNewDrawingKey, true);
    PhotoScene* g = open();
    ASSERT_TRUE(g);
    EXPECT_FALSE(newMarker());
    EXPECT_EQ(g->screenSize, Size(1136, 640));
    ASSERT_TRUE(g->pageView);
    EXPECT_EQ(g->pageView->getParent(), g);
    EXPECT_EQ(g->pageView->getContentSize(), Size(1136, 640));
    EXPECT_EQ(g->pageView->getPosition(), Vec2(0, 0));
    EXPECT_EQ(g->pageView->getAnchorPoint(), Vec2(0, 0));
    ASSERT_TRUE(g->pageView->getBackGroundImage());
    EXPECT_NE(g->pageView->getBackGroundImage()->getTexture()->getPath().find("bg.png"), std::string::npos);
    EXPECT_EQ(g->pageView->getPageCount(), 0);

    // After the page view, so above the pages.
    const std::vector<std::string> order = {"", "return", "prev", "next"};
    ASSERT_EQ(g->getChildrenCount(), order.size());
    for (size_t i = 1; i < order.size(); ++i) EXPECT_EQ(g->getChildren()[i]->getName(), order[i]);
    auto* back = dynamic_cast<Button*>(button(g, "return"));
    auto* prev = dynamic_cast<Button*>(button(g, "prev"));
    auto* next = dynamic_cast<Button*>(button(g, "next"));
    ASSERT_TRUE(back && prev && next);
    EXPECT_EQ(back->getPosition(), Vec2(80, 510));
    const float w = prev->getContentSize().width;
    EXPECT_GT(w, 0);
    // The two page buttons are laid out as mirror images: each stands its own width plus 30 points
    // in from its edge, and the scale of -1 flips prev.
    EXPECT_EQ(prev->getPosition(), Vec2(w + 30, 300));
    EXPECT_EQ(prev->getScaleX(), -1.0f);
    EXPECT_EQ(next->getPosition(), Vec2(1136 - next->getContentSize().width - 30, 300));
    EXPECT_EQ(next->getScaleX(), 1.0f);
    EXPECT_NE(back->getNormalPicture()->getTexture()->getPath().find("return_1.png"), std::string::npos);
    EXPECT_NE(back->getPressedPicture()->getTexture()->getPath().find("return_2.png"), std::string::npos);
    EXPECT_NE(next->getNormalPicture()->getTexture()->getPath().find("select_1/btn_1.png"), std::string::npos);
    EXPECT_NE(next->getPressedPicture()->getTexture()->getPath().find("select_1/btn_2.png"), std::string::npos);

    // With no pages, neither button has anywhere to go, and the index must stay at 0.
    press(prev);
    press(next);
    tick(30);
    EXPECT_EQ(g->pageView->getCurrentPageIndex(), 0);
}

// Files 1, 2 and 4 with "saveDraw" 4: three pages tagged 1, 2, 4 in that
// order; a file past the counter or not named as the store names files is not a drawing.
TEST_F(PhotoSceneTest, OnePagePerSavedDrawingInNumberOrder) {
    // Written out of order, so the pages have to be sorted by number. 3 has no file, and 9 lies
    // past the counter of 4.
    store({4, 1, 2, 9}, 4);
    // Near misses that must not become pages: a leading zero, an unfinished save of drawing 3, and
    // a folder with a picture's name.
    storeBytes("01.png", "x");
    storeBytes("3.png.tmpAbC123", "half a picture");
    fs::create_directories(dir / "5.png");
    PhotoScene* g = open();
    ASSERT_TRUE(g);
    EXPECT_EQ(tags(g), (std::vector<int>{1, 2, 4}));
    for (const auto& page : g->pageView->getPages()) {
        SCOPED_TRACE(page->getTag());
        EXPECT_EQ(page->getContentSize(), Size(1136, 640));
        // The name stays empty until a delete marks the page with "1".
        EXPECT_EQ(page->getName(), "");
        ASSERT_EQ(page->getChildrenCount(), 2u);
        Sprite* picture = pictureOf(page.get());
        ASSERT_TRUE(picture);
        // The picture comes first, so the delete button is drawn above it.
        EXPECT_EQ(page->getChildren()[0].get(), picture);
        EXPECT_EQ(picture->getAnchorPoint(), Vec2(0, 0));
        EXPECT_EQ(picture->getPosition(), Vec2(0, 0));
        auto* del = dynamic_cast<Button*>(page->getChildren()[1].get());
        ASSERT_TRUE(del);
        EXPECT_EQ(del->getName(), "delete");
        EXPECT_EQ(del->getPosition(), Vec2(1050, 510));
        EXPECT_NE(del->getNormalPicture()->getTexture()->getPath().find("photo/delete_1.png"), std::string::npos);
        EXPECT_NE(del->getPressedPicture()->getTexture()->getPath().find("photo/delete_2.png"), std::string::npos);
    }
    // Each page shows its own drawing when it comes.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) press(button(g, "next"));
        // Gives the turn its frames as well as waiting for the picture.
        settle();
        ASSERT_EQ(g->pageView->getCurrentPageIndex(), i);
        Sprite* picture = pictureOf(g->pageView->getPage(i));
        ASSERT_TRUE(picture->getTexture());
        EXPECT_EQ(picture->getTexture()->getPath(), savedDrawingPath(g->pageView->getPage(i)->getTag()));
        EXPECT_EQ(picture->getContentSize(), Size(1136, 640));
    }
}

// What saves cut short by a kill left under temporary names goes when the
// gallery opens; nothing else in the folder is touched.
TEST_F(PhotoSceneTest, OpeningRemovesWhatInterruptedSavesLeft) {
    store({1}, 3);
    const std::vector<std::string> leftovers = {"2.png.tmpAbC123", "3.png.tmp9xYz_0"};
    // Each of the last four differs from a leftover in one way: a leading zero, a name that is no
    // number, five characters after tmp where the leftovers have six, and none at all. 1.png is a
    // real drawing that store has already written, so the loop below skips it.
    const std::vector<std::string> kept = {"1.png", "01.png.tmpAbC123", "notes.png.tmpAbC123", "2.png.tmpAbC12",
                                           "2.png.tmp"};
    for (const auto& name : leftovers) storeBytes(name, "half a picture");
    for (const auto& name : kept)
        if (name != "1.png") storeBytes(name, "kept");
    ASSERT_TRUE(open());
    // Work queued on the background writer has to be done before the folder is listed.
    BackgroundWriter::getInstance()->waitForIdle();
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(storedNames(), expected);
}

TEST_F(PhotoSceneTest, PageButtonsStopAtEitherEnd) {
    store({1, 2, 3}, 3);
    PhotoScene* g = open();
    ASSERT_TRUE(g);
    struct Step {
        const char* button;
        int page;
    };
    // Each step starts from the page the one before it left. The repeated next on page 2 and prev
    // on page 0 must change nothing.
    const Step steps[] = {{"prev", 0}, {"next", 1}, {"next", 2}, {"next", 2}, {"prev", 1}, {"prev", 0}, {"prev", 0}};
    for (const Step& s : steps) {
        press(button(g, s.button));
        // The turn must finish, or the offset would not yet be a whole number of pages.
        tick(30);
        EXPECT_EQ(g->pageView->getCurrentPageIndex(), s.page) << "after " << s.button;
        EXPECT_FLOAT_EQ(g->pageView->getScrollOffset(), 1136.0f * s.page);
    }
}

TEST_F(PhotoSceneTest, ReturnGoesToTheMainMenu) {
    store({1}, 1);
    PhotoScene* g = open();
    ASSERT_TRUE(g);
    // Replaces the running scene, so g is not used after this.
    press(button(g, "return"));
    EXPECT_TRUE(inMenu());
    EXPECT_EQ(menuShown, 1);
}

// Two presses within the blink delete once; the page blinks, then goes with
// its texture and its file; the counter keeps its value.
TEST_F(PhotoSceneTest, DeleteBlinksThenRemovesPageTextureAndFileOnce) {
    store({1, 2, 3}, 3);
    PhotoScene* g = open();
    ASSERT_TRUE(g);
    // The middle page has a neighbour on both sides, so both can be checked to survive.
    press(button(g, "next"));
    tick(30);
    Panel* page = g->pageView->getPage(1);
    ASSERT_EQ(page->getTag(), 2);
    Texture2D* texture = pictureOf(page)->getTexture();
    ASSERT_TRUE(texture);
    // A copy, because the texture goes with its page while the cache is still asked for this key
    // afterwards.
    const std::string path = texture->getPath();
    Node* del = page->getChildByName("delete");

    press(del);
    EXPECT_EQ(page->getName(), "1") << "marked as being deleted";
    // A blinking page is visible part of the time, so it is sampled at three moments and one
    // hidden sample is enough.
    bool blinked = !page->isVisible();
    press(del);  // within the 0.2 s: ignored
    blinked = blinked || !page->isVisible();
    // Two presses and these four ticks make 8 frames, about 0.13 s, still inside the 0.2 s blink.
    tick(4);
    blinked = blinked || !page->isVisible();
    EXPECT_TRUE(fs::exists(dir / "2.png")) << "not before the blink has ended";
    // 18 frames in all, 0.3 s, so the blink has ended. The page is gone from here on, and page,
    // del and texture are no longer used.
    tick(10);
    EXPECT_TRUE(blinked);
    EXPECT_EQ(tags(g), (std::vector<int>{1, 3}));
    EXPECT_FALSE(fs::exists(dir / "2.png"));
    EXPECT_TRUE(fs::exists(dir / "1.png"));
    EXPECT_TRUE(fs::exists(dir / "3.png"));
    EXPECT_EQ(TextureCache::getInstance()->getTextureForKey(path), nullptr);
    EXPECT_EQ(counter(), 3);
    // The index stays at 1, where drawing 3 has moved up into the gap.
    EXPECT_EQ(g->pageView->getPage(g->pageView->getCurrentPageIndex())->getTag(), 3) << "a neighbour shows";
}

TEST_F(PhotoSceneTest, DeletingTheLastPageLeavesAnEmptyPager) {
    store({5}, 5);
    PhotoScene* g = open();
    ASSERT_TRUE(g);
    press(g->pageView->getPage(0)->getChildByName("delete"));
    // With the two frames of the press this makes 17, about 0.28 s, enough for the blink to end.
    tick(15);
    EXPECT_EQ(g->pageView->getPageCount(), 0);
    EXPECT_EQ(g->pageView->getCurrentPageIndex(), 0);
    EXPECT_TRUE(storedNames().empty());
    EXPECT_EQ(counter(), 5);
    // The buttons stay on screen with no page left and must still be harmless to press.
    press(button(g, "prev"));
    press(button(g, "next"));
    tick(30);
    EXPECT_EQ(g->pageView->getPageCount(), 0);
}

// A damaged file gets no page and one line naming it: found by its header
// when the gallery opens, or by its picture when its page comes near.
TEST_F(PhotoSceneTest, DamagedFilesGetNoPageAndOneLineEach) {
    // The counter of 5 covers all five numbers, so what is left out below is left out for its
    // content.
    store({1, 4}, 5);
    storeBytes("2.png", "");                     // empty
    storeBytes("3.png", "not a picture at all");  // not a PNG
    std::vector<uint8_t> png;
    ASSERT_TRUE(codec::encodePng(solidPicture(1136, 640, {9, 9, 9, 255}), png));
    storeBytes("5.png", std::string(png.begin(), png.begin() + long(png.size() / 2)));  // torn
    // Has to exist before open, because the files with a bad header are logged while the gallery
    // opens.
    testsupport::LogCapture log;
    PhotoScene* g = open();
    ASSERT_TRUE(g);
    EXPECT_EQ(tags(g), (std::vector<int>{1, 4, 5})) << "the torn one's header is whole";
    // Shows drawing 4 and so brings its right neighbour, the torn 5, near enough to be decoded.
    press(button(g, "next"));
    settle();
    EXPECT_EQ(tags(g), (std::vector<int>{1, 4})) << "dropped when it came near the screen";
    for (const char* name : {"2.png", "3.png", "5.png"}) EXPECT_EQ(log.count({name}), 1u) << name << log.dump();
    // Three errors in all, one per damaged file, so the good drawings caused none.
    EXPECT_EQ(log.errors().size(), 3u) << log.dump();
    // With 5 dropped, drawing 4 is the last page, and next must stay on it.
    press(button(g, "next"));
    settle();
    EXPECT_EQ(g->pageView->getPage(g->pageView->getCurrentPageIndex())->getTag(), 4);
    EXPECT_TRUE(pictureOf(g->pageView->getPage(1))->getTexture());
}

// Many drawings: only the pages on or next to the screen hold a picture, at
// most four at any time, whatever the paging does; the page on screen is
// never blank.
TEST_F(PhotoSceneTest, PicturesAreDecodedOnlyNearTheScreen) {
    const int kDrawings = 40;
    // Small pictures keep writing forty of them cheap. Red reaches 40 * 5 = 200 at most, so it
    // does not wrap.
    for (int n = 1; n <= kDrawings; ++n) storeDrawing(n, solidPicture(64, 36, {uint8_t(n * 5), 0, 0, 255}));
    UserDefault::getInstance()->setIntegerForKey(kSaveCounterKey, kDrawings);
    PhotoScene* g = open();
    ASSERT_TRUE(g);
    ASSERT_EQ(g->pageView->getPageCount(), kDrawings);
    // Run after each frame of the paging below, to catch a blank page or a picture too many that
    // lasts a single frame. It counts the textures the pages hold and also checks the gallery's
    // own figure, so the two cannot drift apart unnoticed.
    auto checkFrame = [&](const char* what) {
        int first = 0, last = -1;
        g->pageView->getPagesInView(first, last);
        for (int i = first; i <= last; ++i)
            EXPECT_TRUE(pictureOf(g->pageView->getPage(i))->getTexture()) << what << ": page " << i << " is blank";
        int held = 0;
        for (const auto& p : g->pageView->getPages()) held += pictureOf(p.get())->getTexture() != nullptr;
        EXPECT_LE(held, PhotoScene::kMaxDecodedPictures) << what;
        EXPECT_LE(g->getDecodedCount(), PhotoScene::kMaxDecodedPictures) << what;
    };
    // Comes before any settle: the first page must have its picture without the test waiting for
    // background work.
    checkFrame("first frame");
    settle(5);
    EXPECT_TRUE(pictureOf(g->pageView->getPage(1))->getTexture()) << "the next page is ready before it is asked for";
    // Quick presses, one a frame, then a drag back, then slow paging.
    Node* next = button(g, "next");
    for (int i = 0; i < 12; ++i) {
        // Both phases go out within one frame, where press would take two. Nothing here waits for
        // the decodes, so the paging can run ahead of them.
        Director::getInstance()->getEventDispatcher()->dispatchTouch(TouchPhase::Began, centreOf(next), 0);
        Director::getInstance()->getEventDispatcher()->dispatchTouch(TouchPhase::Ended, centreOf(next), 0);
        tick();
        checkFrame("fast paging");
    }
    for (int i = 0; i < 20; ++i) {
        TextureCache::getInstance()->waitForBackgroundLoads();
        tick();
        checkFrame("settling");
    }
    auto* events = Director::getInstance()->getEventDispatcher();
    events->dispatchTouch(TouchPhase::Began, {300, 300}, 0);
    // Thirteen moves, 50 points to the right each, with a frame drawn and checked after every one.
    for (int x = 300; x <= 900; x += 50) {
        events->dispatchTouch(TouchPhase::Moved, {float(x), 300}, 0);
        tick();
        checkFrame("dragging");
    }
    events->dispatchTouch(TouchPhase::Ended, {900, 300}, 0);
    for (int i = 0; i < 40; ++i) {
        // Four presses in forty frames, at i = 0, 10, 20 and 30.
        if (i % 10 == 0) {
            events->dispatchTouch(TouchPhase::Began, centreOf(next), 0);
            events->dispatchTouch(TouchPhase::Ended, centreOf(next), 0);
        }
        TextureCache::getInstance()->waitForBackgroundLoads();
        tick();
        checkFrame("slow paging");
    }
    // Twelve quick presses, one drag back and four slow presses come to page 15 if each one
    // counts. The check asks for less, but enough to show that the paging really moved.
    EXPECT_GT(g->pageView->getCurrentPageIndex(), 10);
    EXPECT_LE(g->getDecodedPeak(), PhotoScene::kMaxDecodedPictures);
    // Three is the page on screen and one neighbour on each side.
    EXPECT_GE(g->getDecodedPeak(), 3) << "the neighbours are decoded too";
    // The cache holds the pictures near the screen and the furniture, not the store.
    EXPECT_LE(TextureCache::getInstance()->getTextureCount(), size_t(PhotoScene::kMaxDecodedPictures + 6));
}

}  // namespace
