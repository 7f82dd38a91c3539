#pragma once
// The colouring scene and the free-drawing scene: one layer in two modes.
// Colouring mode ("ColourScene") shows a lesson's line picture over the
// paper and paints inside its regions; any other mode name is free drawing
// on a blank paper, with stickers.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/math.h"
#include "engine/base/ref.h"
#include "engine/input/touch.h"
#include "engine/scene/clipping_node.h"
#include "engine/scene/draw_node.h"
#include "engine/scene/motion_streak.h"
#include "engine/scene/particle_effect.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/ui/widget.h"

class ColourAndFreeDrawingScene : public eng::Layer {
public:
    // A scene holding only this layer, built for the mode and lesson path;
    // null when building fails.
    static eng::RefPtr<eng::Scene> createScene(std::string modeName, std::string lessonPath);

    ColourAndFreeDrawingScene();
    ~ColourAndFreeDrawingScene() override;
    bool init() override;
    // Leaving (replaced, or dropped before it ever ran) stops the drawing sound's loop.
    void onExit() override;

    // The touch listener's handlers. Began routes the touch: an open tool
    // window first, then the canvas, then the tools and the size bar; true
    // claims it (a stroke started, a sticker picked up). A cancelled touch
    // gets the ended steps, so no sparkle or sticker is left half-done.
    bool onTouchBegan(eng::Touch* touch);
    void onTouchMoved(eng::Touch* touch);
    void onTouchEnded(eng::Touch* touch);

    // The open tool window: the first child of rootNode with the window tag, or null.
    eng::Node* openWindow() const;
    // A touch inside the open window's box; true only when a sticker was picked up.
    bool windowTouchBegan(eng::Node* window, eng::Touch* touch);
    // A touch neither in a window nor on the canvas: tool buttons and size bar; never claimed.
    void toolTouchBegan(eng::Touch* touch);

    // Opens a stroke in the region under the touch; false when there is none.
    bool startStroke(eng::Touch* touch);
    // The sprite to paint in: the region under the touch (colouring), the canvas (free drawing), or null.
    eng::Sprite* getTouchImg(eng::Touch* touch);
    // The shared opaque-pixel test (shell/pixel_hit.h).
    bool checkPixelTransparency(eng::Sprite* sprite, eng::Touch* touch);
    // Finds or makes the sprite's clipping node and opens a new stroke (draw
    // node) in it, appended to strokes; null when it cannot be made.
    eng::DrawNode* createClipper(eng::Sprite* sprite);
    // Tints the paper with paperColourNumber and redraws every registered
    // eraser stroke in it, hidden ones included.
    void changePaperColour();

    // Closes the open tool window; with a tool's name ("crayon", "brush",
    // "paintBucket", "chartlet") also toggles or opens that tool's window.
    // While the open window is busy (animating) every request is ignored.
    void disposeWindow(const std::string& toolName);

    // The lesson's outline pictures and its (invisible) region pictures.
    void createImg();
    // A colour given on the 0..255 scale, brought to 0..1.
    static eng::Color4F col4FConversioncol4B(const eng::Color4F& colour);
    void createCloud();
    // The pictures the colouring scene of a lesson shows as soon as it opens
    // (scene file, outlines, regions, trail), for the hub to read ahead.
    static std::vector<std::string> picturesToOpen(const std::string& lessonPath);
    // Pulses the current tool (crayon, brush or eraser) and calms the others.
    void tempToolAction();
    // Every 0.1 s: pauses the drawing sound when the finger has not moved since the last tick.
    void dingshiqi(float delta);
    void btnCallback(eng::Ref* sender, eng::TouchEventType phase);
    // The category a lesson path belongs to (its digit at position 13); 1,
    // with a log line, for a path too short or without a digit 1..6 there.
    static int32_t lessonCategory(const std::string& lessonPath);

    static constexpr const char* kSparkleFile = "particle.plist";
    static constexpr int kSparkleZOrder = 10;
    static constexpr float kStrokeLineWidth = 2.0f;
    static constexpr const char* kColourMode = "ColourScene";
    static constexpr const char* kSceneFile = "colourAndFreeDrawing/ColourAndFreeDrawingScene.csb";
    static constexpr const char* kDrawSound = "sounds/draw.mp3";
    static constexpr float kSoundTimerSeconds = 0.1f;
    static constexpr int kToolWindowTag = 10000;
    static constexpr float kStencilThreshold = 0.4f;
    static constexpr float kEraserRadius = 10.0f;
    // Action tag of a window's open and close animations: a window running one is busy.
    static constexpr int kWindowAnimationTag = 1;
    static constexpr float kWindowSeconds = 0.3f;

private:
    struct Segment {
        float radius;
        eng::Color4F colour;
    };
    // Radius and colour of the next segment of the current tool (the brush draws random numbers).
    Segment toolSegment();
    // The canvas's clipping node for this sprite, made with this threshold when missing.
    eng::ClippingNode* clipperFor(eng::Sprite* sprite, float alphaThreshold);
    // Removes the undone strokes for good: a new stroke or sticker makes them unrecoverable.
    void discardUndone();
    // Takes a stroke off the paper for good (clear, or undone and overtaken).
    void removeForGood(eng::DrawNode* stroke);
    eng::Vec2 canvasCentre() const;
    // The tool windows.
    void openToolWindow(const std::string& tool);
    void closeToolWindow(eng::Node* window);
    bool isBusy(eng::Node* window) const;
    void addHitAreas(eng::Node* window, bool paintBucket);
    void addStickers(eng::Node* window, int first, int last);
    void addWindowButton(eng::Node* window, const char* name, const char* normal, const char* pressed, eng::Vec2 at);
    void turnWindowPage(eng::Node* pageButton, bool forward);
    // A picked sticker becomes a new undo step on the paper, dragged by the touch.
    void placeSticker(eng::Sprite* sticker, eng::Touch* touch);
    // "return": to the lesson list of the lesson's category, or to the main menu.
    void leave();
    // "save": keeps the picture (saveDrawing) once; the scene then leaves.
    void save(eng::Ref* sender);
    void undo();
    void redo();
    void clearDrawing();
    eng::Color4F paperColour() const;

public:
    // Fields, in this order; see the constructor for their starting values.
    std::string modeName;
    eng::Size screenSize;
    eng::Node* rootNode = nullptr;
    eng::Sprite* canvas = nullptr;
    std::string lessonPath;
    std::vector<eng::RefPtr<eng::Sprite>> regionSprites;
    std::vector<eng::RefPtr<eng::DrawNode>> strokes;
    std::vector<eng::RefPtr<eng::DrawNode>> undoneStrokes;
    eng::Sprite* crayonTool = nullptr;
    eng::Sprite* brushTool = nullptr;
    eng::Sprite* paintBucketTool = nullptr;
    eng::Sprite* eraserTool = nullptr;
    eng::Sprite* chartletTool = nullptr;
    std::array<eng::Color4F, 16> crayonColours;
    std::array<eng::Color4F, 16> brushColours;
    std::array<eng::Color3B, 8> paperColours;
    int32_t crayonColourNumber = 15;
    int32_t brushColourNumber = 15;
    int32_t paperColourNumber = 1;
    eng::Sprite* currentTool = nullptr;
    std::vector<eng::RefPtr<eng::DrawNode>> eraserStrokes;
    std::vector<std::vector<eng::Vec2>> eraserStrokeStarts;
    std::vector<std::vector<eng::Vec2>> eraserStrokeEnds;
    std::vector<eng::Vec2> strokeStarts;
    std::vector<eng::Vec2> strokeEnds;
    eng::Node* sizeBar = nullptr;
    // Retained: the sticker's draw node may be removed (clear) while it is dragged.
    eng::RefPtr<eng::Sprite> draggedSticker;
    uint32_t drawSoundId = 0;
    eng::Vec2 lastTouchPoint;
    eng::Vec2 tickTouchPoint;
    eng::RefPtr<eng::MotionStreak> trail;
    // Retained: the effect may remove itself when it finishes while the touch
    // still lasts, and the touch's end removes it again.
    eng::RefPtr<eng::ParticleEffect> sparkle;
};
