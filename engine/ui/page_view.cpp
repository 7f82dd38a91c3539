/*
 * Lays panels side by side and slides the whole row by one horizontal offset. Drags, the timed
 * scroll, jumps, resizing and removing a page change offset_ and then call layoutPages, which
 * derives each page's position from it. The index current_ names the page the row rests on or is
 * heading for, so it changes before a scroll arrives. One scheduled callback under kScrollKey
 * drives the scroll, and a touch or a jump removes it. Pages must leave through the remove methods
 * here: removeFromParent alone would leave them in pages_.
 */
#include "engine/ui/page_view.h"

#include <algorithm>
#include <cmath>

#include "engine/base/log.h"

namespace eng {

namespace {
const char* kScrollKey = "PageView.scroll";
}

// --- Panel ---

RefPtr<Panel> Panel::create() { return createNode<Panel>(); }

Panel::Panel() { anchor_ = {0, 0}; }

bool Panel::init() {
    if (!Widget::init()) return false;
    // A panel is a container: its children take touches, it does not.
    setTouchEnabled(false);
    return true;
}

// --- PageView ---

RefPtr<PageView> PageView::create() { return createNode<PageView>(); }

PageView::PageView() { anchor_ = {0, 0}; }

// Buttons on the pages are drawn in front of the view and so take their
// touches first; a touch on the rest of the view drags the pager.
bool PageView::init() { return Widget::init(); }

bool PageView::setBackGroundImage(const std::string& file, bool fromSpriteFrame) {
    PictureRef p = PictureRef::named(file, fromSpriteFrame);
    // The old background goes even when the new one cannot be loaded. An empty name just clears it
    // and counts as success.
    background_ = makePictureSprite(p);
    if (!background_ && !file.empty())
        logError("PageView", "page view \"%s\": no background picture \"%s\"", name_.c_str(), file.c_str());
    if (background_) {
        background_->setAnchorPoint({0.5f, 0.5f});
        background_->setPosition(contentSize_.width / 2, contentSize_.height / 2);
    }
    return background_ || file.empty();
}

void PageView::setContentSize(const Size& s) {
    Node::setContentSize(s);
    if (background_) background_->setPosition(s.width / 2, s.height / 2);
    // The offset is in points, so it depends on the width: page 2 rests at 200 when the view is
    // 100 wide and at 300 when it is 150 wide.
    offset_ = current_ * s.width;
    layoutPages();
}

void PageView::addPage(const RefPtr<Panel>& page) {
    if (!page) {
        logError("PageView", "addPage: no page given");
        return;
    }
    if (page->getParent()) {
        logError("PageView", "addPage: the page already has a parent");
        return;
    }
    pages_.push_back(page);
    addChild(page);
    layoutPages();
}

void PageView::removePage(Panel* page) {
    auto it = std::find_if(pages_.begin(), pages_.end(), [page](const RefPtr<Panel>& p) { return p.get() == page; });
    if (it == pages_.end()) return;
    const int index = int(it - pages_.begin());
    RefPtr<Panel> keep = *it;  // removal must not free it under the caller
    pages_.erase(it);
    keep->removeFromParent();
    // The gap closes: the page shown stays in view when an earlier one goes;
    // when the shown one goes, the page after it (or the new last page) shows.
    if (index < current_) --current_;
    // Removing page 0 of four while page 2 shows gives index 1; removing page 3 while it shows
    // gives 2. The inner max keeps the upper bound at 0 when no page is left, since clamp needs
    // ordered bounds.
    current_ = std::clamp(current_, 0, std::max(0, int(pages_.size()) - 1));
    unschedule(kScrollKey);
    animating_ = false;
    offset_ = current_ * contentSize_.width;
    layoutPages();
}

void PageView::removePageAtIndex(int index) {
    if (Panel* p = getPage(index)) removePage(p);
}

void PageView::removeAllPages() {
    // The list is emptied before the panels are detached, so code run by the removal sees no
    // pages, while the local references keep the panels alive through the loop.
    std::vector<RefPtr<Panel>> pages = std::move(pages_);
    pages_.clear();
    for (auto& p : pages) p->removeFromParent();
    current_ = 0;
    offset_ = 0;
    animating_ = false;
    unschedule(kScrollKey);
}

Panel* PageView::getPage(int index) const {
    if (index < 0 || index >= int(pages_.size())) return nullptr;
    return pages_[size_t(index)].get();
}

void PageView::getPagesInView(int& first, int& last) const {
    const float w = contentSize_.width;
    const int n = int(pages_.size());
    if (n == 0 || w <= 0) {
        first = 0;
        last = -1;
        return;
    }
    // At width 100 an offset of 250 gives pages 2 and 3, and 200 gives page 2 for both.
    first = std::clamp(int(std::floor(offset_ / w)), 0, n - 1);
    last = std::clamp(int(std::ceil(offset_ / w)), 0, n - 1);
}

float PageView::maxOffset() const { return std::max(0, int(pages_.size()) - 1) * contentSize_.width; }

void PageView::layoutPages() {
    for (size_t i = 0; i < pages_.size(); ++i) {
        Panel* p = pages_[i].get();
        // Adding the anchor's share of the size puts the bottom left corner of an unscaled page at
        // i x width - offset, whatever its anchor. At width 320 and offset 320, page 0 starts at
        // -320 and page 1 at 0.
        Vec2 ap(p->getAnchorPoint().x * p->getContentSize().width, p->getAnchorPoint().y * p->getContentSize().height);
        p->setPosition(Vec2(float(i) * contentSize_.width - offset_, 0) + ap);
    }
}

void PageView::setCurrentPageIndex(int index) {
    if (index < 0 || index >= int(pages_.size())) return;
    current_ = index;
    unschedule(kScrollKey);
    animating_ = false;
    offset_ = index * contentSize_.width;
    layoutPages();
}

void PageView::scrollToPage(int index) {
    if (index < 0 || index >= int(pages_.size())) return;
    current_ = index;
    animateTo(index * contentSize_.width);
}

void PageView::animateTo(float target) {
    // Starts from where the row is now, so a new target in mid-scroll causes no jump. The callback
    // reads these members afresh, so one already scheduled just follows the new values.
    animFrom_ = offset_;
    animTo_ = target;
    animElapsed_ = 0;
    animating_ = true;
    if (isScheduled(kScrollKey)) return;
    schedule(
        [this](float dt) {
            animElapsed_ += dt;
            float t = std::min(1.0f, animElapsed_ / kScrollSeconds);
            // Eased out: fast start, gentle arrival.
            float e = 1.0f - (1.0f - t) * (1.0f - t);
            // Halfway through the time e is 1 - 0.5 x 0.5 = 0.75, so three quarters of the way is
            // done.
            offset_ = animFrom_ + (animTo_ - animFrom_) * e;
            layoutPages();
            if (t >= 1.0f) {
                animating_ = false;
                unschedule(kScrollKey);
            }
        },
        0, kScrollKey);
}

bool PageView::onTouchBegan(Touch* touch) {
    if (pages_.empty() || !Widget::onTouchBegan(touch)) return false;
    unschedule(kScrollKey);
    animating_ = false;
    dragStartX_ = touch->getLocation().x;
    dragStartOffset_ = offset_;
    return true;
}

void PageView::onTouchMoved(Touch* touch) {
    // Measured from where the touch began, not from the last move. A finger going left makes dx
    // negative and the offset grow; the clamp stops the row at the first and last page.
    float dx = touch->getLocation().x - dragStartX_;
    offset_ = std::clamp(dragStartOffset_ - dx, 0.0f, maxOffset());
    layoutPages();
    report(TouchEventType::Moved);
}

void PageView::onTouchEnded(Touch* touch) {
    onTouchMoved(touch);
    // Settling comes before the report, so a listener told of the end already reads the new page
    // index.
    settle();
    setHighlighted(false);
    report(TouchEventType::Ended);
}

void PageView::onTouchCancelled(Touch*) {
    settle();
    setHighlighted(false);
    report(TouchEventType::Cancelled);
}

// After a drag: a drag of more than kTurnFraction of the width turns one page
// that way, a shorter one springs back.
void PageView::settle() {
    float w = contentSize_.width;
    // Measured from the rest position of current_. At width 320 the threshold is 48 points: from
    // page 1 at 320, an offset of 370 turns to page 2 and 360 springs back.
    float moved = offset_ - current_ * w;
    int target = current_;
    if (w > 0 && moved > w * kTurnFraction) target = current_ + 1;
    else if (w > 0 && moved < -w * kTurnFraction) target = current_ - 1;
    target = std::clamp(target, 0, std::max(0, int(pages_.size()) - 1));
    current_ = target;
    animateTo(target * w);
}

void PageView::draw(DrawContext& ctx, const Affine& nodeToWorld) { drawPart(background_.get(), ctx, nodeToWorld); }

}  // namespace eng
