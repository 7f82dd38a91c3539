/*
 * Plays the splash and opens the main menu once the show timer has fired and all requested
 * pictures are in. The timeline's event starts the show, and the first wobble of the tumble calls
 * loadstart; when the show cannot run, loadWithoutTheShow calls it straight from init.
 * loadingCallback counts the pictures as they arrive and isEndanimation marks the end of the
 * timer. Whichever of the two completes the pair calls switchingScenarios.
 */
#include "shell/loading_layer.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine/actions/actions.h"
#include "engine/audio/audio_engine.h"
#include "engine/base/log.h"
#include "engine/io/sprite_frame_cache.h"
#include "engine/io/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "engine/studio/scene_file.h"
#include "engine/studio/timeline_reader.h"
#include "shell/hello_world.h"
#include "shell/scene_flow.h"

namespace {

constexpr const char* kTag = "LoadingLayer";

// A uniform number in [0, 1) from the process-wide generator.
float uniformRandom() { return float(double(std::rand()) / (double(RAND_MAX) + 1.0)); }

}  // namespace

eng::RefPtr<LoadingLayer> LoadingLayer::create() {
    return eng::createNode<LoadingLayer>();
}

LoadingLayer::LoadingLayer()
    : burstCount(0),
      outerBoxNode(nullptr),
      boxNode(nullptr),
      loadingFinished(false),
      animationEnded(false),
      requestedCount(0),
      loadedCount(0),
      loadStartPending(false),
      hasDataToLoad(false),
      self_(std::make_shared<LoadingLayer*>(this)) {}

LoadingLayer::~LoadingLayer() {
    *self_ = nullptr;
    // Its scene file put them there; a splash that was never built has none.
    if (built_) eng::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kFramesFile);
}

bool LoadingLayer::init() {
    if (!Scene::init()) return false;
    built_ = true;
    hasDataToLoad = false;
    // This only fills the lists of names. Nothing is requested before loadstart, so the counters
    // can be reset after it.
    readingData();
    requestedCount = 0;
    loadedCount = 0;
    loadStartPending = true;
    // The seed serves the whole process: the clouds of later scenes draw from the same generator.
    std::srand(unsigned(std::time(nullptr)));

    eng::RefPtr<eng::Node> root = eng::loadSceneFile(kSceneFile);
    if (root) addChild(root, 0);
    else eng::logError(kTag, "cannot load '%s'; the splash shows nothing", kSceneFile);
    // If the root failed to load, boxNode and outerBoxNode end up null too and the show drops out;
    // the checks at the end of init then start the loading.
    boxNode = root ? root->getChildByName("Box") : nullptr;

    eng::RefPtr<eng::ActionTimeline> timeline = eng::loadTimeline(kTimelineFile);
    if (boxNode && timeline) {
        boxNode->runAction(timeline);
        timeline->gotoFrameAndPlay(0, kLastTimelineFrame, false);
        timeline->setFrameEventCallFunc([this](const eng::FrameEvent& e) { onFrameEvent(e); });
    }
    outerBoxNode = boxNode ? boxNode->getChildByName("OuterBoxNode") : nullptr;

    // This is the shortest time the splash stays. Slow loading can lengthen it, but quick loading
    // never cuts it short.
    scheduleOnce([this](float dt) { isEndanimation(dt); }, kShowSeconds, kShowTimer);
    // While the show plays, the menu's pictures are decoded in the background
    // (from the next frame on), so that the frame that opens it decodes none.
    scheduleOnce([](float) { eng::TextureCache::getInstance()->prefetch(HelloWorld::picturesToOpen()); }, 0,
                 "readMenuAhead");

    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    audio->preloadEffect(kSecondVoice);
    audio->preloadEffect(kFirstVoice);
    audio->playEffect(kJingle, false, 1.0f, 0.0f, 1.0f);

    // Loading starts only from the show that "123" begins; without it the
    // scene would wait for a sheet nobody asked for.
    bool hasShowEvent = false;
    // Playback ends at kLastTimelineFrame, so an event placed later would never fire and does not
    // count.
    if (timeline) {
        for (const eng::FrameEvent& e : timeline->getData().events)
            hasShowEvent = hasShowEvent || (e.event == kShowEvent && e.frameIndex <= kLastTimelineFrame);
    }
    // The first reason that applies is logged and ends the chain, so loading starts at most once
    // from here. Without "Tumble" the rest of the show still runs, but the wobble that would start
    // the loading does not.
    if (!boxNode) loadWithoutTheShow("no \"Box\" in the scene file");
    else if (!timeline) loadWithoutTheShow("no logo timeline");
    else if (!hasShowEvent) loadWithoutTheShow("the timeline has no \"123\" event in frames 0..90");
    else if (!boxNode->getChildByName("Tumble")) loadWithoutTheShow("no \"Tumble\" in \"Box\"");
    return true;
}

void LoadingLayer::loadWithoutTheShow(const char* why) {
    eng::logError(kTag, "%s; loading starts at once", why);
    // Cleared before the call so that a wobble can no longer start a second round of requests.
    loadStartPending = false;
    loadstart();
}

void LoadingLayer::readingData() {
    loadingImgle();
    loadingGraphImgle();
}

void LoadingLayer::loadingImgle() {}

void LoadingLayer::loadingGraphImgle() {
    // Makes isEndanimation wait for the pictures; while this is false, the timer alone opens the
    // menu.
    hasDataToLoad = true;
    // One base name stands for two files: loadstart adds ".png" for the picture and ".plist" for
    // the sheet.
    atlasBases.push_back("moregame/moregame");
}

void LoadingLayer::onFrameEvent(const eng::FrameEvent& frame) {
    if (frame.getEvent() != kShowEvent) return;

    // The delays count from the event: the tumble appears after 1.7 s and its first cycle takes
    // 2.9 s, so loading starts 4.6 s after the event.
    if (eng::Node* tumble = boxNode ? boxNode->getChildByName("Tumble") : nullptr) {
        tumble->runAction(eng::Sequence::create(eng::DelayTime::create(1.7f),
                                                eng::CallFunc::create([this, tumble] { startWobble(tumble); })));
    }
    runAction(eng::Sequence::create(eng::DelayTime::create(1.8f), eng::CallFunc::create([this] { speakTheName(); })));
    schedule([this](float dt) { createZhi(dt); }, kBurstSeconds, kBurstTimer);
}

void LoadingLayer::startWobble(eng::Node* tumble) {
    tumble->setVisible(true);
    auto right = eng::RotateBy::create(0.3f, 10);
    auto left = eng::RotateBy::create(0.3f, -10);
    // One cycle is 1.2 + 4 x 0.3 + 0.5 = 2.9 s; loading starts at the end of the first.
    tumble->runAction(eng::RepeatForever::create(eng::Sequence::create(
        eng::ScaleTo::create(1.2f, 1.0f), right, eng::asFinite(right->reverse()), left,
        eng::asFinite(left->reverse()), eng::DelayTime::create(0.5f), eng::CallFunc::create([this] {
            // The cycle repeats for as long as the tumble lives; the flag lets only its first pass
            // start the loading.
            if (!loadStartPending) return;
            loadStartPending = false;
            loadstart();
        }))));
}

void LoadingLayer::speakTheName() {
    // The scene's tag serves as a flag, so a second show event does not repeat the voices. The
    // second voice follows 1.2 s after the first, 3 s after the event.
    if (getTag() != kVoicesPlayedTag) {
        eng::AudioEngine::getInstance()->playEffect(kFirstVoice, false, 1.0f, 0.0f, 1.0f);
        runAction(eng::Sequence::create(eng::DelayTime::create(1.2f), eng::CallFunc::create([] {
            eng::AudioEngine::getInstance()->playEffect(kSecondVoice, false, 1.0f, 0.0f, 1.0f);
        })));
    }
    setTag(kVoicesPlayedTag);
}

void LoadingLayer::createZhi(float) {
    // The count goes 1, 2, 3, and the fourth call resets it and stops the timer, so one event
    // gives four bursts. This comes before the node check below, so the timer ends even when there
    // is nothing to hold the pieces.
    if (++burstCount > 3) {
        burstCount = 0;
        unschedule(kBurstTimer);  // this call still makes its burst
    }
    if (!outerBoxNode) return;
    const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
    const float w = visible.width, h = visible.height;
    for (int i = 0; i < kPiecesPerBurst; ++i) {
        char picture[32];
        std::snprintf(picture, sizeof picture, "Loading/Zhi%d.png", std::rand() % 4 + 1);
        eng::RefPtr<eng::Sprite> piece = eng::Sprite::create(picture);
        if (!piece) continue;  // the sprite has named the missing picture
        piece->setPosition(w / 2, h / 2 + h / 32);
        // About nine pieces in ten are tinted, the rest keep their own colours. Red and green fall
        // in 120 to 249 and blue in 120 to 219, so each fits a byte.
        if (uniformRandom() < 0.9f) {
            // One statement each, so the channels draw in the order red, green, blue.
            const int r = 120 + std::rand() % 130;
            const int g = 120 + std::rand() % 130;
            const int b = 120 + std::rand() % 100;
            piece->setColor({uint8_t(r), uint8_t(g), uint8_t(b)});
        }
        piece->setScale(float(std::rand() % 5 + 4) / 10);
        outerBoxNode->addChild(piece);

        // On a canvas of 1136 by 640 the jump is 160 to 259 high, and the piece lands at x from
        // 218 to 917 and y from about 71 to 270.
        const float height = float(std::rand() % 100) + h / 4;
        const float x = float(std::rand() % 700) + (w - 700) / 2;
        const float y = float(std::rand() % 200) + h / 9;
        eng::Sprite* self = piece.get();
        auto flight = eng::Sequence::create(eng::JumpTo::create(1.5f, {x, y}, height, 1),
                                            eng::CallFunc::create([self] { self->removeFromParent(); }));
        piece->runAction(eng::Spawn::create(eng::RotateTo::create(1.5f, 1500),
                                            eng::OrbitCamera::create(0.5f, 10, 0, 45, 180, 90, 0),
                                            eng::EaseSineInOut::create(flight)));
        // Halfway through the 1.5 s flight the piece leaves the tree's drawing order, and the high
        // global order draws it above nodes with a lower one.
        piece->runAction(eng::Sequence::create(eng::DelayTime::create(0.7f),
                                               eng::CallFunc::create([self] { self->setGlobalZOrder(10000); })));
    }
}

void LoadingLayer::loadstart() {
    // Each callback holds a copy of this shared pointer, so the cell outlives the splash. The
    // destructor sets it to null, and a picture that arrives later finds no splash to call.
    std::shared_ptr<LoadingLayer*> self = self_;
    eng::TextureCache* textures = eng::TextureCache::getInstance();
    for (const std::string& file : imageFiles) {
        ++requestedCount;
        textures->addImageAsync(file, [self](eng::Texture2D* texture) {
            if (*self) (*self)->loadingCallback(texture);
        });
    }
    for (const std::string& base : atlasBases) {
        ++requestedCount;
        // The sheet's frames go into the cache when its picture has arrived:
        // read any earlier, the sheet would decode its picture here on the
        // main thread, during the show.
        textures->addImageAsync(base + ".png", [self, sheet = base + ".plist"](eng::Texture2D* texture) {
            // A null texture skips the sheet but is still counted below, so a picture that fails
            // to load does not hold up the menu.
            if (texture) eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
            if (*self) (*self)->loadingCallback(texture);
        });
    }
}

void LoadingLayer::loadingCallback(eng::Texture2D*) {
    ++loadedCount;
    if (loadedCount != requestedCount) return;
    loadingFinished = true;
    if (animationEnded) switchingScenarios();
}

void LoadingLayer::isEndanimation(float) {
    if (loadingFinished || !hasDataToLoad) switchingScenarios();
    // Set for loadingCallback: if pictures are still outstanding now, the last one to arrive finds
    // this flag and opens the menu.
    animationEnded = true;
}

void LoadingLayer::switchingScenarios() {
    // A splash that has already been replaced never pulls the player back.
    if (eng::Director::getInstance()->getRunningScene() != this) return;
    replaceSceneWith("the main menu", [] { return HelloWorld::createScene(); });
}
