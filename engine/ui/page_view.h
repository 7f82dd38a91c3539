#pragma once
// Panels and a horizontal pager of panels.
//
// A Panel is a plain container widget (anchor bottom left, touches off by
// default). A PageView shows one page (a Panel) at a time over its background
// picture: page i sits i view-widths to the right of page 0. The pages are its
// direct children, so getChildByTag finds a page by its tag. Dragging the
// pager sideways turns pages; scrollToPage turns them in code. Pages are not
// clipped to the view (the view is meant to fill the screen).
#include <string>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/ui/picture.h"
#include "engine/ui/widget.h"

namespace eng {

class Panel : public Widget {
public:
    static RefPtr<Panel> create();
    Panel();
    bool init() override;
};

class PageView : public Widget {
public:
    static constexpr float kScrollSeconds = 0.3f;
    // Part of the view's width a drag must cover to turn the page.
    static constexpr float kTurnFraction = 0.15f;

    static RefPtr<PageView> create();
    PageView();
    bool init() override;

    // Drawn at its own size, centred in the view; false (logged) when it cannot be loaded.
    bool setBackGroundImage(const std::string& file, bool fromSpriteFrame = false);
    Sprite* getBackGroundImage() const { return background_.get(); }

    void addPage(const RefPtr<Panel>& page);
    // The page view closes the gap; the current index stays on a valid page.
    void removePage(Panel* page);
    void removePageAtIndex(int index);
    void removeAllPages();
    const std::vector<RefPtr<Panel>>& getPages() const { return pages_; }
    Panel* getPage(int index) const;
    int getPageCount() const { return int(pages_.size()); }

    // 0 when there are no pages.
    int getCurrentPageIndex() const { return current_; }
    // Turns to the page over kScrollSeconds; an index outside the pages is ignored.
    void scrollToPage(int index);
    // Turns at once.
    void setCurrentPageIndex(int index);
    // Horizontal scroll in points (page i is fully shown at i x width).
    float getScrollOffset() const { return offset_; }
    // The first and last index of the pages showing at least in part now (at
    // most two, while turning); first > last when there are no pages.
    void getPagesInView(int& first, int& last) const;

    void setContentSize(const Size& s) override;
    void draw(DrawContext& ctx, const Affine& nodeToWorld) override;
    // Not followed: a frame with one is drawn whole.
    bool getDrawDamage(const DrawContext&, const Affine&, DrawDamage&) override { return false; }

protected:
    bool onTouchBegan(Touch* touch) override;
    void onTouchMoved(Touch* touch) override;
    void onTouchEnded(Touch* touch) override;
    void onTouchCancelled(Touch* touch) override;

private:
    void layoutPages();
    void animateTo(float offset);
    void settle();
    float maxOffset() const;

    RefPtr<Sprite> background_;
    std::vector<RefPtr<Panel>> pages_;
    int current_ = 0;
    float offset_ = 0;
    float animFrom_ = 0, animTo_ = 0, animElapsed_ = 0;
    bool animating_ = false;
    float dragStartX_ = 0, dragStartOffset_ = 0;
};

}  // namespace eng
