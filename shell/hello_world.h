#pragma once
// The main menu: opens the lesson catalogue, free drawing and the gallery,
// asks the host for the store's rating page and the developer page, and
// switches the sound on and off. It starts the background music, shows the
// drifting cloud and, while a saved picture has not been looked at (stored
// setting "new"), a pulsing badge on the gallery button.
#include <string>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/ui/widget.h"

class HelloWorld : public eng::Layer {
public:
    // A new scene holding the menu; null when building fails.
    static eng::RefPtr<eng::Scene> createScene();
    // The pictures the menu shows as it opens, as things stand now (the "new"
    // badge, the sound button's state): what the splash reads ahead.
    static std::vector<std::string> picturesToOpen();

    bool init() override;
    // One drifting cloud under rootNode; each makes the next.
    void createCloud();
    void btnCallback(eng::Ref* sender, eng::TouchEventType phase);

    // The menu's scene file, its pictures and sounds.
    static constexpr const char* kSceneFile = "hello/HelloScene.csb";
    static constexpr const char* kMusic = "sounds/bg.mp3";
    static constexpr const char* kBubblePicture = "hello/bubble.png";
    static constexpr const char* kNewPicture = "hello/new_1.png";
    static constexpr const char* kNewBlinkPicture = "hello/new_2.png";
    static constexpr const char* kSoundOnPicture = "hello/music_1_1.png";
    static constexpr const char* kSoundOnPressedPicture = "hello/music_1_2.png";
    static constexpr const char* kSoundOffPicture = "hello/music_2_1.png";
    static constexpr const char* kSoundOffPressedPicture = "hello/music_2_2.png";
    // The badge's pulse (one way; back takes as long) and the blink's halves.
    static constexpr float kBubblePulseSeconds = 1.2f;
    static constexpr float kBubblePulseScale = 0.9f;
    static constexpr float kBlinkHalfSeconds = 0.3f;

    eng::RefPtr<eng::Node> rootNode;  // the scene file's root, also the layer's child

private:
    void addNewBadge(eng::Node* photo);
    void toggleSound(eng::Ref* musicButton);
};

// The music button's pictures for the sound state (background-music volume
// not 0 means on): normal, pressed, and no disabled picture.
void showSoundState(eng::Node* musicButton);
