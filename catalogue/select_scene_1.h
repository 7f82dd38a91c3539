#pragma once
// The category wheel: six category pictures on a wheel that the "prev" and
// "next" buttons turn by one step; touching the picture in front opens that
// category's lesson list. "return" goes back to the main menu.
#include <string>
#include <vector>

#include "engine/input/touch.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/ui/button.h"

class SelectScene_1 : public eng::Layer {
public:
    // A new scene holding the wheel; null when building fails.
    static eng::RefPtr<eng::Scene> createScene();
    // The pictures the wheel shows as it opens: what the menu reads ahead.
    static std::vector<std::string> picturesToOpen();

    bool init() override;
    // One drifting cloud under rootNode; each makes the next.
    void createCloud();
    void btnCallback(eng::Ref* sender, eng::TouchEventType phase);
    // Picks the category whose picture is touched in the front window; the
    // touch is always claimed.
    bool onTouchBegan(eng::Touch* touch);
    // The game's opaque-pixel test (shell/pixel_hit.h).
    bool checkPixelTransparency(eng::Sprite* sprite, eng::Touch* touch);

    static constexpr const char* kSceneFile = "select_1/SelectScene_1.csb";
    static constexpr int kFirstTag = 101;  // tag - 100 is the category number
    static constexpr int kLastTag = 106;
    static constexpr float kStepDegrees = 17.0f;
    static constexpr float kTurnSeconds = 0.4f;
    static constexpr float kFrontScale = 1.0f;
    static constexpr float kBackScale = 0.8f;
    // The front window: a picture is touchable while its centre's world x is
    // strictly inside, a band 100 points wide in the middle of the screen.
    static constexpr float kFrontWindowMinX = 518.0f;
    static constexpr float kFrontWindowMaxX = 618.0f;

    eng::RefPtr<eng::Node> rootNode;         // the scene file's root, also the layer's child
    eng::Node* wheel = nullptr;              // "node" of rootNode, held by it
    eng::Sprite* selectedCategory = nullptr;  // the wheel child in front, held by the wheel
    eng::Button* prevButton = nullptr;       // held by rootNode
    eng::Button* nextButton = nullptr;       // held by rootNode

private:
    // One step towards the limit tag; -1 turns back ("prev"), +1 on ("next").
    void turn(int step);
    // The lesson list of the category in front decoded in the background, so
    // that the frame that opens it decodes none.
    void readFrontListAhead();
};
