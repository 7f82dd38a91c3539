#pragma once
// The gallery: a full-screen pager with one page per saved drawing, oldest
// first, page buttons left and right, a delete button on each page and the
// way back to the main menu. Opening it clears the "new" marker.
//
// A page is a panel the size of the screen, tagged with the drawing number,
// holding the picture sprite "namePathPng" and the button "delete"; its name
// becomes "1" once its deletion has started (it blinks for 0.2 s, then the
// drawing is gone: texture, page and file).
//
// Pictures are decoded only for the pages on or next to the screen (at most
// kMaxDecodedPictures at any time) and released when the pages move away, so
// the memory does not grow with the number of drawings. The page in view is
// decoded at once, its neighbours in the background. A saved file that
// cannot be read gets no page (one log line), never a crash.
#include <cstdint>
#include <memory>
#include <set>

#include "engine/base/math.h"
#include "engine/scene/scene.h"
#include "engine/ui/page_view.h"
#include "engine/ui/widget.h"

class PhotoScene : public eng::Layer {
public:
    static eng::RefPtr<eng::Scene> createScene();
    static eng::RefPtr<PhotoScene> create();

    PhotoScene();
    ~PhotoScene() override;
    bool init() override;
    void visit(eng::DrawContext& ctx, const eng::Affine& parentToWorld) override;

    // Adds a page for every saved drawing numbered 1 to count, in that order.
    void allShow(int32_t count);
    void btnCallback(eng::Ref* sender, eng::TouchEventType phase);

    static constexpr const char* kPictureName = "namePathPng";
    static constexpr const char* kDeleteName = "delete";
    static constexpr const char* kDeletingMark = "1";
    static constexpr float kDeleteBlinkSeconds = 0.2f;
    static constexpr int kMaxDecodedPictures = 4;

    // Fields, in this order.
    eng::PageView* pageView = nullptr;
    eng::Size screenSize;

    // Pictures decoded or being decoded now, and the most there ever were.
    int getDecodedCount() const { return decodedCount(); }
    int getDecodedPeak() const { return decodedPeak_; }

private:
    // Decodes the pictures of the pages on and next to the screen, releases the others.
    void updatePictures();
    // False when an unreadable page was dropped (the pages have changed).
    bool updatePicturesOnce();
    bool loadNow(eng::Panel* page);
    void loadInBackground(eng::Panel* page);
    void releasePicture(eng::Panel* page);
    void deletePage(eng::Panel* page);
    // A page whose picture cannot be decoded is taken out (the loader logged why).
    void dropUnreadable(eng::Panel* page);
    int decodedCount() const;
    void notePeak();

    std::set<int> loading_;  // tags of pages decoding in the background
    int decodedPeak_ = 0;
    bool updating_ = false;
    // Tells background completions whether this layer still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
