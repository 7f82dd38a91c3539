#pragma once
// The lesson list of one category: six lesson buttons, each named with its
// lesson path and carrying black previews of the lesson's line pictures.
// Touching a lesson opens its hub; before lessons 2, 5 and 6 a rating prompt
// may come first (until "rate" has been pressed once). "return" goes back to
// the category wheel.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/ui/widget.h"

class SelectScene_2 : public eng::Layer {
public:
    // A new scene holding the list of this category; null when building
    // fails. A category outside 1..6 (from a damaged lesson path) shows
    // category 1, with a log line.
    static eng::RefPtr<eng::Scene> createScene(int32_t categoryNumber);
    // The pictures the list of this category shows as it opens: what the
    // wheel reads ahead for the category in front.
    static std::vector<std::string> picturesToOpen(int32_t categoryNumber);

    bool init() override;
    // One drifting cloud under rootNode; each makes the next.
    void createCloud();
    void btnCallback(eng::Ref* sender, eng::TouchEventType phase);
    // The prompt's "cancel" and "rate"; lessonPath is the lesson touched.
    void myBtnCallback(eng::Ref* sender, eng::TouchEventType phase, const std::string& lessonPath);

    static constexpr const char* kSceneFile = "select_2/SelectScene_2.csb";
    static constexpr const char* kPromptSceneFile = "commentsWindow/CommentsLayer.csb";
    static constexpr const char* kPromptTitlePicture = "commentsWindow/title.jpg";
    static constexpr const char* kIsDoneKey = "isDone";
    // The prompt shows from this device date on (year * 10000 + month * 100 + day).
    static constexpr int kFirstPromptDate = 20161118;
    static constexpr float kPreviewScale = 0.4f;
    static constexpr float kTitleX = 559.99f, kTitleY = 449.2f;

    eng::RefPtr<eng::Node> rootNode;     // the scene file's root, also the layer's child
    int32_t categoryNumber = 0;          // 1..6, set before the scene is built
    eng::Node* commentsLayer = nullptr;  // the rating prompt while shown, held by this layer
    // The rating prompt built ahead while the child chooses (not in the tree
    // until shown); null before, once shown, and when it cannot come (rated).
    eng::RefPtr<eng::Node> promptAhead;

private:
    // The prompt's tree, its title set; null when its file fails (logged by the reader).
    eng::RefPtr<eng::Node> buildPrompt();
    void buildPromptAhead();
    void showRatingPrompt(const std::string& lessonPath);
    // Touches of "return" and the six lesson buttons, except `keep`.
    void setListTouches(bool enabled, eng::Node* keep = nullptr);
    void openLesson(const std::string& lessonPath);

    std::vector<std::string> promptPictures_;  // read ahead for the prompt while it can come
    bool promptShown_ = false;                 // once shown, nothing more of it is read or built ahead
};
