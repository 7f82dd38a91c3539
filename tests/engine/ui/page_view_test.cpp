// The pager of the gallery: pages side by side, turning by code and by drag,
// removal closing the gap, and buttons on pages still taking their touches.
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/page_view.h"
#include "tests/engine/input/furniture_fixture.h"

using namespace eng;
using namespace furniture_test;

namespace {

// Checks how the pager places its pages, turns between them and shares touches with a button on a
// page. The view and its pages are 1136 points wide, so page i lies at i * 1136 minus the scroll
// offset, and the tests read either the positions or the offset. scrollToPage changes the current
// index at once while the offset needs several frames to follow, so tests run frames(30) before
// they check where a turn has ended.
class PageViewTest : public FurnitureTest {
protected:
    void SetUp() override {
        FurnitureTest::SetUp();
        assets.picture("bg.png", 1136, 640);
        view = PageView::create();
        ASSERT_TRUE(view->setBackGroundImage("bg.png"));
        view->setContentSize(Size(1136, 640));
        scene->addChild(view);
    }
    Panel* addPage(int tag) {
        RefPtr<Panel> p = Panel::create();
        p->setContentSize(Size(1136, 640));
        p->setTag(tag);
        view->addPage(p);
        // p lets go of the page here, so the pointer is good only as long as the view holds it.
        return p.get();
    }
    std::vector<float> pageXs() const {
        std::vector<float> xs;
        for (const auto& p : view->getPages()) xs.push_back(p->getPositionX());
        return xs;
    }
    RefPtr<PageView> view;
};

TEST_F(PageViewTest, PagesLieSideBySideAndAreFoundByTag) {
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
    view->scrollToPage(0);  // nothing to show: ignored
    // Tag 3 is left out so that tag and index differ: tag 4 is found at index 2.
    for (int tag : {1, 2, 4}) addPage(tag);
    EXPECT_EQ(view->getPageCount(), 3);
    EXPECT_EQ(pageXs(), (std::vector<float>{0, 1136, 2272}));
    EXPECT_EQ(view->getChildByTag(4), view->getPage(2));
    EXPECT_EQ(view->getPage(3), nullptr);
}

TEST_F(PageViewTest, ScrollToPageTurnsOverAFewFramesAndIgnoresBadIndexes) {
    for (int tag : {1, 2, 3}) addPage(tag);
    view->scrollToPage(2);
    EXPECT_EQ(view->getCurrentPageIndex(), 2);
    // Three frames must leave the turn under way, strictly between the start at 0 and the goal at
    // 2 * 1136 = 2272.
    frames(3);
    EXPECT_GT(view->getScrollOffset(), 0.0f);
    EXPECT_LT(view->getScrollOffset(), 2272.0f);
    frames(30);
    EXPECT_FLOAT_EQ(view->getScrollOffset(), 2272.0f);
    EXPECT_EQ(pageXs(), (std::vector<float>{-2272, -1136, 0}));
    // One past the last page and one before the first. The frames that follow would show a turn
    // started by mistake.
    view->scrollToPage(3);
    view->scrollToPage(-1);
    frames(30);
    EXPECT_EQ(view->getCurrentPageIndex(), 2);
    EXPECT_FLOAT_EQ(view->getScrollOffset(), 2272.0f);
}

TEST_F(PageViewTest, RemovingAPageClosesTheGap) {
    Panel* a = addPage(1);
    addPage(2);
    Panel* c = addPage(4);
    // Jumps without a turn, so positions can be checked with no frames in between.
    view->setCurrentPageIndex(2);
    view->removePage(c);  // the last page: its left neighbour shows
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
    EXPECT_EQ(pageXs(), (std::vector<float>{-1136, 0}));
    EXPECT_EQ(view->getChildByTag(4), nullptr);
    view->setCurrentPageIndex(0);
    view->removePage(a);  // the first page: the next one moves into view
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
    EXPECT_EQ(pageXs(), (std::vector<float>{0}));
    EXPECT_EQ(view->getPage(0)->getTag(), 2);
    view->removeAllPages();
    EXPECT_EQ(view->getPageCount(), 0);
    // The background picture set in SetUp does not count as a child.
    EXPECT_EQ(view->getChildrenCount(), 0u);
}

// A page removed before the one shown (a gallery drops a page it cannot
// show) must not move the view on to another page.
TEST_F(PageViewTest, RemovingAnEarlierPageKeepsTheShownPageInView) {
    Panel* first = addPage(1);
    for (int tag : {2, 3, 4}) addPage(tag);
    view->setCurrentPageIndex(2);
    view->removePage(first);
    // The page tagged 3 was at index 2 and now has index 1. An index left at 2 would show tag 4.
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
    EXPECT_EQ(view->getPage(view->getCurrentPageIndex())->getTag(), 3);
    EXPECT_EQ(pageXs(), (std::vector<float>{-1136, 0, 1136}));
}

TEST_F(PageViewTest, PagesInViewFollowTheTurn) {
    // Both ends are inclusive, so {0, -1} is an empty range and a loop from first to last does
    // nothing. last starts at 0 here, so the -1 has to come from the pager.
    auto inView = [&] {
        int first = 0, last = 0;
        view->getPagesInView(first, last);
        return std::pair{first, last};
    };
    EXPECT_EQ(inView(), (std::pair{0, -1})) << "no pages";
    for (int tag : {1, 2, 3}) addPage(tag);
    EXPECT_EQ(inView(), (std::pair{0, 0}));
    view->scrollToPage(1);
    frames(3);
    EXPECT_EQ(inView(), (std::pair{0, 1})) << "while turning, both show";
    frames(30);
    EXPECT_EQ(inView(), (std::pair{1, 1}));
    touch(TouchPhase::Began, 800, 300);
    // Moving right by 100 pulls the right edge of page 0 into view beside page 1.
    touch(TouchPhase::Moved, 900, 300);
    EXPECT_EQ(inView(), (std::pair{0, 1})) << "dragged back a little";
    touch(TouchPhase::Ended, 900, 300);
}

TEST_F(PageViewTest, DragTurnsAPageAShortDragSpringsBack) {
    for (int tag : {1, 2, 3}) addPage(tag);
    struct Case {
        float fromX, toX;
        int expectedPage;
    };
    // The cases run one after another on the same view, each from the page the last one left: 0,
    // 1, 1, 0, 1, 2, 2. Adding or reordering a case changes what the later ones expect.
    const std::vector<Case> cases = {
        {800, 300, 1},   // long drag left: next page
        {800, 750, 1},   // short drag: stays
        {300, 900, 0},   // long drag right: previous page
        {800, 300, 1},
        {800, 100, 2},
        {800, 100, 2},   // past the last page: stays on it
    };
    for (const auto& c : cases) {
        touch(TouchPhase::Began, c.fromX, 300);
        // One move halfway, at x = 550 for 800 -> 300, so the pager sees a drag before the release
        // at toX.
        touch(TouchPhase::Moved, (c.fromX + c.toX) / 2, 300);
        touch(TouchPhase::Ended, c.toX, 300);
        frames(30);
        EXPECT_EQ(view->getCurrentPageIndex(), c.expectedPage) << c.fromX << " -> " << c.toX;
        EXPECT_FLOAT_EQ(view->getScrollOffset(), 1136.0f * c.expectedPage);
    }
}

TEST_F(PageViewTest, AButtonOnAPageTakesItsTouchBeforeThePager) {
    assets.picture("del.png", 60, 60);
    Panel* page = addPage(1);
    // Gives the pager a page to turn to; with one page alone, staying at index 0 would prove
    // nothing.
    addPage(2);
    RefPtr<Button> del = Button::create("del.png");
    del->setPosition(1050, 510);
    page->addChild(del);
    int ended = 0;
    del->addTouchEventListener([&](Ref*, TouchEventType t) { ended += t == TouchEventType::Ended; });
    touch(TouchPhase::Began, 1050, 510);
    // Goes 350 points left and comes back, so the release lands on the button and counts as one
    // Ended.
    touch(TouchPhase::Moved, 700, 510);
    touch(TouchPhase::Moved, 1050, 510);
    touch(TouchPhase::Ended, 1050, 510);
    frames(30);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(view->getCurrentPageIndex(), 0) << "the pager did not see the drag";
}

}  // namespace
