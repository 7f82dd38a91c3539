#include "gallery/photo_scene.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "engine/actions/appearance_actions.h"
#include "engine/actions/basic_actions.h"
#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/io/image_codec.h"
#include "engine/io/texture_cache.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "engine/ui/button.h"
#include "gallery/save_drawing.h"
#include "shell/furniture.h"
#include "shell/hello_world.h"
#include "shell/scene_flow.h"

namespace {

constexpr const char* kTag = "PhotoScene";

constexpr const char* kBackground = "bg.png";
constexpr const char* kReturnNormal = "return_1.png";
constexpr const char* kReturnPressed = "return_2.png";
constexpr const char* kPageButtonNormal = "select_1/btn_1.png";
constexpr const char* kPageButtonPressed = "select_1/btn_2.png";
constexpr const char* kDeleteNormal = "photo/delete_1.png";
constexpr const char* kDeletePressed = "photo/delete_2.png";
const eng::Vec2 kReturnAt{80, 510};
const eng::Vec2 kDeleteAt{1050, 510};
constexpr float kPageButtonMargin = 30;
constexpr float kPageButtonDrop = 20;

eng::Sprite* pictureOf(eng::Panel* page) {
    return page ? page->getChildByName<eng::Sprite>(PhotoScene::kPictureName) : nullptr;
}

}  // namespace

eng::RefPtr<eng::Scene> PhotoScene::createScene() {
    eng::RefPtr<eng::Scene> scene = eng::Scene::create();
    eng::RefPtr<PhotoScene> layer = create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

eng::RefPtr<PhotoScene> PhotoScene::create() { return eng::createNode<PhotoScene>(); }

PhotoScene::PhotoScene() = default;

PhotoScene::~PhotoScene() { *alive_ = false; }

bool PhotoScene::init() {
    if (!eng::Layer::init()) return false;
    screenSize = eng::Director::getInstance()->getVisibleSize();
    // The value holds at once (the menu reads it); the file follows without holding up this frame.
    eng::UserDefault::getInstance()->setBoolForKeyInBackground(kNewDrawingKey, false);

    eng::RefPtr<eng::PageView> view = eng::PageView::create();
    if (!view) return false;
    view->setBackGroundImage(kBackground);  // a missing picture is logged; the pager still works
    view->setContentSize(screenSize);
    view->setPosition(0, 0);
    view->setAnchorPoint({0, 0});
    view->removeAllPages();
    addChild(view);
    pageView = view.get();

    ButtonHandler handler = [this](eng::Ref* sender, eng::TouchEventType phase) { btnCallback(sender, phase); };
    auto addButton = [&](const char* normal, const char* pressed, const char* name) {
        eng::RefPtr<eng::Button> b = eng::Button::create(normal, pressed);
        if (!b) return static_cast<eng::Button*>(nullptr);
        b->setName(name);
        addChild(b);
        b->addTouchEventListener(handler);
        return b.get();
    };
    if (eng::Button* back = addButton(kReturnNormal, kReturnPressed, "return")) back->setPosition(kReturnAt);
    const float midY = screenSize.height / 2 - kPageButtonDrop;
    if (eng::Button* prev = addButton(kPageButtonNormal, kPageButtonPressed, "prev")) {
        prev->setPosition(prev->getContentSize().width + kPageButtonMargin, midY);
        prev->setScaleX(-1);  // the same arrow, pointing left
    }
    if (eng::Button* next = addButton(kPageButtonNormal, kPageButtonPressed, "next"))
        next->setPosition(screenSize.width - next->getContentSize().width - kPageButtonMargin, midY);

    allShow(eng::UserDefault::getInstance()->getIntegerForKey(kSaveCounterKey, 0));
    removeInterruptedSaves();

    updatePictures();
    return true;
}

// Just before drawing, when this frame's scrolling and dragging are done, so
// that what is drawn is what was decoded for.
void PhotoScene::visit(eng::DrawContext& ctx, const eng::Affine& parentToWorld) {
    updatePictures();
    eng::Layer::visit(ctx, parentToWorld);
}

void PhotoScene::allShow(int32_t count) {
    if (!pageView || count <= 0) return;
    // One listing of the folder, not one look-up per number: the stored count
    // may be far larger than the files there are.
    const std::vector<int> numbers = savedDrawingNumbers(count);
    ButtonHandler handler = [this](eng::Ref* sender, eng::TouchEventType phase) { btnCallback(sender, phase); };
    for (int n : numbers) {
        const std::string path = savedDrawingPath(n);
        // Only the header is read here; the picture is decoded when its page comes near.
        int w = 0, h = 0;
        std::string why;
        if (!eng::codec::probePng(path, w, h, &why)) {
            eng::logError(kTag, "drawing %d is not shown: %s", n, why.c_str());
            continue;
        }
        eng::RefPtr<eng::Panel> page = eng::Panel::create();
        eng::RefPtr<eng::Sprite> picture = eng::Sprite::create();
        eng::RefPtr<eng::Button> del = eng::Button::create(kDeleteNormal, kDeletePressed);
        if (!page || !picture || !del) {
            eng::logError(kTag, "drawing %d is not shown: out of memory", n);
            continue;
        }
        page->setContentSize(screenSize);
        page->setTag(n);
        pageView->addPage(page);
        picture->setAnchorPoint({0, 0});
        picture->setPosition(0, 0);
        picture->setName(kPictureName);
        page->addChild(picture);
        del->setPosition(kDeleteAt);
        del->setName(kDeleteName);
        page->addChild(del);
        del->addTouchEventListener(handler);
    }
}

void PhotoScene::btnCallback(eng::Ref* sender, eng::TouchEventType phase) {
    if (phase != eng::TouchEventType::Ended) return;
    playClickSound();
    const std::string name = senderName(sender);
    if (name == "return") {
        replaceSceneWith("the main menu", HelloWorld::createScene);
    } else if (name == "prev") {
        int i = pageView->getCurrentPageIndex() - 1;
        if (i <= 0) i = 0;
        pageView->scrollToPage(i);
    } else if (name == "next") {
        pageView->scrollToPage(pageView->getCurrentPageIndex() + 1);
    } else if (name == kDeleteName) {
        auto* button = dynamic_cast<eng::Node*>(sender);
        eng::Node* holder = button ? button->getParent() : nullptr;
        auto* page = holder ? dynamic_cast<eng::Panel*>(pageView->getChildByTag(holder->getTag())) : nullptr;
        if (!page || page->getName() == kDeletingMark) return;  // already going
        page->runAction(eng::Sequence::create(eng::Blink::create(kDeleteBlinkSeconds, 1),
                                              eng::CallFunc::create([this, page] { deletePage(page); })));
        page->setName(kDeletingMark);
    }
}

void PhotoScene::deletePage(eng::Panel* page) {
    eng::RefPtr<eng::Panel> keep(page);  // removing it must not free it under this call
    const int n = page->getTag();
    if (eng::Sprite* picture = pictureOf(page)) eng::TextureCache::getInstance()->removeTexture(picture->getTexture());
    page->removeAllChildren();
    pageView->removePage(page);
    eng::FileUtils::getInstance()->removeFile(savedDrawingPath(n));
}

// The pages that keep a decoded picture, most needed first: those on screen
// (two while turning), the current page, then its right and left neighbours.
// A background decode whose page is no longer among them still holds its
// memory until it arrives, so it takes one of the places meanwhile; only one
// decode runs in the background at a time, which keeps the total in bounds.
void PhotoScene::updatePictures() {
    if (updating_) return;  // a completion delivered from inside the round below
    updating_ = true;
    // A round that changed the pages (an unreadable page dropped, a decode
    // delivered) starts over with the pages as they are then.
    while (pageView && !updatePicturesOnce()) {
    }
    updating_ = false;
}

bool PhotoScene::updatePicturesOnce() {
    int first = 0, last = -1;
    pageView->getPagesInView(first, last);
    const int current = pageView->getCurrentPageIndex();
    std::vector<eng::Panel*> candidates;
    auto consider = [&](int i) {
        eng::Panel* p = pageView->getPage(i);
        if (p && int(candidates.size()) < kMaxDecodedPictures &&
            std::find(candidates.begin(), candidates.end(), p) == candidates.end())
            candidates.push_back(p);
    };
    for (int i = first; i <= last; ++i) consider(i);
    const size_t onScreen = candidates.size();
    consider(current);
    consider(current + 1);
    consider(current - 1);

    int stale = 0;
    for (int tag : loading_)
        if (std::none_of(candidates.begin(), candidates.end(), [tag](eng::Panel* p) { return p->getTag() == tag; }))
            ++stale;
    const size_t places = size_t(std::max(0, kMaxDecodedPictures - stale));
    std::vector<eng::Panel*> wanted(candidates.begin(), candidates.begin() + long(std::min(places, candidates.size())));

    const std::vector<eng::RefPtr<eng::Panel>> pages = pageView->getPages();
    for (const auto& p : pages)
        if (std::find(wanted.begin(), wanted.end(), p.get()) == wanted.end()) releasePicture(p.get());

    for (size_t k = 0; k < wanted.size(); ++k) {
        eng::Panel* page = wanted[k];
        eng::Sprite* picture = pictureOf(page);
        if (!picture || picture->getTexture()) continue;
        if (k < onScreen && loading_.count(page->getTag())) {
            // On screen already while its decode runs (quick paging): what the
            // child looks at is not left blank, the decode is nearly done.
            eng::TextureCache::getInstance()->waitForBackgroundLoads();
            eng::TextureCache::getInstance()->processCompletions();
            loading_.erase(page->getTag());  // delivered now (or lost with a reset cache)
            return false;
        }
        if (loading_.count(page->getTag())) continue;
        if (k < onScreen) {
            if (!loadNow(page)) return false;
        } else if (loading_.empty()) {
            loadInBackground(page);
        }
    }
    return true;
}

bool PhotoScene::loadNow(eng::Panel* page) {
    eng::RefPtr<eng::Texture2D> texture = eng::TextureCache::getInstance()->addImage(savedDrawingPath(page->getTag()));
    if (!texture) {
        dropUnreadable(page);
        return false;
    }
    pictureOf(page)->setTexture(texture);
    notePeak();
    return true;
}

void PhotoScene::loadInBackground(eng::Panel* page) {
    const int n = page->getTag();
    loading_.insert(n);
    notePeak();
    std::shared_ptr<bool> alive = alive_;
    eng::TextureCache::getInstance()->addImageAsync(savedDrawingPath(n), [this, alive, n](eng::Texture2D* texture) {
        eng::TextureCache* cache = eng::TextureCache::getInstance();
        if (!*alive) {
            cache->removeTexture(texture);
            return;
        }
        loading_.erase(n);
        auto* page = dynamic_cast<eng::Panel*>(pageView->getChildByTag(n));
        if (!page || page->getName() == kDeletingMark) {
            cache->removeTexture(texture);  // deleted meanwhile
        } else if (!texture) {
            dropUnreadable(page);
        } else {
            pictureOf(page)->setTexture(eng::RefPtr<eng::Texture2D>(texture));
        }
        // Releases it again if the pages have moved on meanwhile, and starts the next decode.
        updatePictures();
    });
}

void PhotoScene::releasePicture(eng::Panel* page) {
    eng::Sprite* picture = pictureOf(page);
    if (!picture || !picture->getTexture()) return;
    eng::TextureCache::getInstance()->removeTexture(picture->getTexture());
    picture->setTexture(eng::RefPtr<eng::Texture2D>());
}

void PhotoScene::dropUnreadable(eng::Panel* page) {
    // The loader has logged the file and the reason; the page goes as if the file were missing.
    loading_.erase(page->getTag());
    page->stopAllActions();
    pageView->removePage(page);
}

int PhotoScene::decodedCount() const {
    int n = int(loading_.size());
    for (const auto& p : pageView->getPages())
        if (eng::Sprite* picture = pictureOf(p.get()); picture && picture->getTexture()) ++n;
    return n;
}

void PhotoScene::notePeak() { decodedPeak_ = std::max(decodedPeak_, decodedCount()); }
