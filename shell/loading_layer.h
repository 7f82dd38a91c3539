#pragma once
// The first scene of every launch: the maker's logo show (a box drops,
// bounces and opens, paper pieces burst out of it, the maker's name wobbles
// and is spoken twice) while a sprite sheet loads in the background. It
// replaces itself with the main menu once both the 6 s of show are over and
// the loading has finished. Despite its name it is a scene.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/render/texture.h"
#include "engine/scene/scene.h"
#include "engine/studio/timeline.h"

class LoadingLayer : public eng::Scene {
public:
    // Null when the scene fails to build.
    static eng::RefPtr<LoadingLayer> create();
    LoadingLayer();
    // Drops the splash's own sprite frames ("Loading/Plist.plist") from the cache.
    ~LoadingLayer() override;
    bool init() override;

    // Fills the load lists: loadingImgle(), then loadingGraphImgle().
    void readingData();
    // Single pictures to load: none in this build.
    void loadingImgle();
    // Sprite sheets to load: "moregame/moregame".
    void loadingGraphImgle();
    // The logo timeline's events; "123" starts the show.
    void onFrameEvent(const eng::FrameEvent& frame);
    // One burst of 20 paper pieces; the 0.096 s timer makes four.
    void createZhi(float dt);
    // Asks the texture cache for every listed picture, in the background; a
    // sheet's frames join the sprite-frame cache when its picture arrives.
    void loadstart();
    // One picture arrived (null when it could not be loaded; it counts all the same).
    void loadingCallback(eng::Texture2D* texture);
    // 6.0 s after the build: the show's time is over.
    void isEndanimation(float dt);
    // Replaces the running scene with the main menu.
    void switchingScenarios();

    static constexpr const char* kSceneFile = "Loading/LoadingLayer.csb";
    static constexpr const char* kTimelineFile = "Loading/Box.csb";
    static constexpr const char* kFramesFile = "Loading/Plist.plist";
    static constexpr const char* kJingle = "Loading/sound/gb.mp3";
    static constexpr const char* kFirstVoice = "Loading/sound/tumble nook.mp3";
    static constexpr const char* kSecondVoice = "Loading/sound/lumiyuzi.mp3";
    static constexpr const char* kShowEvent = "123";
    static constexpr int kLastTimelineFrame = 90;
    static constexpr float kShowSeconds = 6.0f;
    static constexpr float kBurstSeconds = 0.096f;
    static constexpr int kPiecesPerBurst = 20;
    static constexpr int kVoicesPlayedTag = 10;
    static constexpr const char* kBurstTimer = "createZhi";
    static constexpr const char* kShowTimer = "isEndanimation";

    // Fields, in this order; the constructor gives their starting values.
    int32_t burstCount;
    eng::Node* outerBoxNode;  // "OuterBoxNode" of the scene file: the paper pieces' parent
    eng::Node* boxNode;       // "Box" of the scene file: runs the logo timeline
    bool loadingFinished;
    bool animationEnded;
    int32_t requestedCount;
    int32_t loadedCount;
    std::vector<std::string> imageFiles;
    std::vector<std::string> atlasBases;  // sheet = base + ".png" and base + ".plist"
    bool loadStartPending;
    bool hasDataToLoad;

private:
    void startWobble(eng::Node* tumble);
    void speakTheName();
    // Starts loading when the show cannot (no box, no timeline or no "123"
    // in it, no figure), so the scene still leaves.
    void loadWithoutTheShow(const char* why);

    // Background completions hold this, not the scene: one that arrives after
    // the scene has gone finds it empty and does nothing.
    std::shared_ptr<LoadingLayer*> self_;
    bool built_ = false;
};
