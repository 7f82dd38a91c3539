#include "catalogue/select_scene_2.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "catalogue/select_scene_1.h"
#include "engine/base/local_clock.h"
#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/io/texture_cache.h"
#include "engine/io/user_default.h"
#include "engine/scene/sprite.h"
#include "engine/studio/scene_file.h"
#include "engine/ui/button.h"
#include "lessons/iearn_drawing_scene.h"
#include "platform/platform_system.h"
#include "shell/furniture.h"
#include "shell/scene_flow.h"

namespace {

constexpr const char* kTag = "SelectScene_2";
constexpr const char* kLessonPrefix = "iearnDrawing";  // the first 12 characters of every lesson path
constexpr int kLessons = 6;

bool isPromptLesson(const std::string& lessonPath) {
    const char last = lessonPath.empty() ? '\0' : lessonPath.back();
    return last == '2' || last == '5' || last == '6';
}

// "iearnDrawing/3/4": lesson 4 of category 3.
std::string lessonPathFor(int32_t category, int lesson) {
    return std::string(kLessonPrefix) + "/" + std::to_string(category) + "/" + std::to_string(lesson);
}

// The lesson's line pictures 1.png, 2.png, ... up to the first missing one.
std::vector<std::string> previewPictures(const std::string& lessonPath) {
    std::vector<std::string> pictures;
    eng::FileUtils* files = eng::FileUtils::getInstance();
    for (int k = 1;; ++k) {
        std::string picture = lessonPath + "/" + std::to_string(k) + ".png";
        if (!files->isFileExist(picture)) break;
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

std::string titlePicture(int32_t category) { return "select_1/text_" + std::to_string(category) + ".png"; }

constexpr const char* kBuildPromptKey = "buildPromptAhead";

}  // namespace

std::vector<std::string> SelectScene_2::picturesToOpen(int32_t categoryNumber) {
    std::vector<std::string> pictures = eng::sceneFilePictures(kSceneFile);
    pictures.push_back(titlePicture(categoryNumber));
    pictures.push_back(kCloudPicture);
    for (int i = 1; i <= kLessons; ++i) {
        std::vector<std::string> previews = previewPictures(lessonPathFor(categoryNumber, i));
        pictures.insert(pictures.end(), previews.begin(), previews.end());
    }
    return pictures;
}

eng::RefPtr<eng::Scene> SelectScene_2::createScene(int32_t categoryNumber) {
    auto scene = eng::Scene::create();
    if (!scene) return nullptr;
    if (categoryNumber < 1 || categoryNumber > 6) {
        eng::logError(kTag, "category %d is not one of 1..6 (a damaged lesson path?); showing category 1",
                      int(categoryNumber));
        categoryNumber = 1;
    }
    auto layer = eng::createNode<SelectScene_2>([&](SelectScene_2& l) { l.categoryNumber = categoryNumber; });
    if (!layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

bool SelectScene_2::init() {
    if (!Layer::init()) return false;
    rootNode = eng::loadSceneFile(kSceneFile);
    if (!rootNode) {
        eng::logError(kTag, "cannot load '%s'; the lesson list cannot open", kSceneFile);
        return false;
    }
    addChild(rootNode);
    // The root owns the buttons and this layer owns the root: the handler
    // never outlives the layer.
    const ButtonHandler handler = [this](eng::Ref* sender, eng::TouchEventType phase) { btnCallback(sender, phase); };
    wireButton(rootNode.get(), "return", handler);

    if (auto titleSprite = eng::Sprite::create(titlePicture(categoryNumber))) {  // a missing one is logged by the sprite
        titleSprite->setPosition(kTitleX, kTitleY);
        rootNode->addChild(titleSprite);
    }

    for (int i = 1; i <= kLessons; ++i) {
        auto* button = dynamic_cast<eng::Button*>(rootNode->getChildByTag(i));
        if (!button) {
            eng::logError(kTag, "'%s' has no lesson button tagged %d", kSceneFile, i);
            continue;
        }
        const std::string lessonPath = lessonPathFor(categoryNumber, i);
        button->setName(lessonPath);
        button->addTouchEventListener(handler);
        const eng::Size box = button->getBoundingBox().size;
        // The lesson's line pictures, stacked.
        for (const std::string& picture : previewPictures(lessonPath)) {
            auto preview = eng::Sprite::create(picture);
            if (!preview) break;  // there but unreadable: logged by the sprite
            preview->setPosition(box.width / 2, box.height / 2);
            preview->setScale(kPreviewScale);
            preview->setColor(eng::Color3B::black());
            button->addChild(preview);
        }
    }

    placeBackground(rootNode.get());
    createCloud();
    // While the child chooses, the hub's pictures of all six lessons are
    // decoded in the background, from the next frame on; so are the rating
    // prompt's while it can still come (lessons 2, 5 and 6 ask until rated),
    // and once they are in, the prompt is built: the frame that opens it
    // then decodes, reads and builds nothing.
    scheduleOnce(
        [this](float) {
            eng::TextureCache* cache = eng::TextureCache::getInstance();
            if (!promptShown_ && !eng::UserDefault::getInstance()->getBoolForKey(kIsDoneKey, false)) {
                promptPictures_ = eng::sceneFilePictures(kPromptSceneFile);  // names the title picture too
                cache->prefetch(promptPictures_);
                schedule([this](float) { buildPromptAhead(); }, 0, kBuildPromptKey);
            }
            for (int i = 1; i <= kLessons; ++i)
                cache->prefetch(IearnDrawingScene::picturesToOpen(lessonPathFor(categoryNumber, i)));
        },
        0, "readLessonsAhead");
    return true;
}

// Each frame until the prompt's pictures are in (or nothing more is on its
// way: a missing one is then logged by the build, in this frame, not in the
// prompt's). Building takes a fraction of a millisecond, in a frame of the
// list's that otherwise paints a cloud; in the prompt's frame it came on top
// of the whole frame's repaint, and in the browser with the file system's
// JavaScript.
void SelectScene_2::buildPromptAhead() {
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    if (cache->hasBackgroundLoads())
        for (const std::string& p : promptPictures_)
            if (!cache->getTextureForKey(p)) return;
    unschedule(kBuildPromptKey);
    promptAhead = buildPrompt();
}

eng::RefPtr<eng::Node> SelectScene_2::buildPrompt() {
    eng::RefPtr<eng::Node> prompt = eng::loadSceneFile(kPromptSceneFile);  // logs why not
    if (!prompt) return nullptr;
    prompt->setName("CommentsLayer");
    if (auto* title = dynamic_cast<eng::Sprite*>(prompt->getChildByName("title_1"))) {
        title->setTexture(kPromptTitlePicture);  // logs when it cannot
    } else {
        eng::logError(kTag, "'%s' has no sprite \"title_1\"", kPromptSceneFile);
    }
    return prompt;
}

void SelectScene_2::createCloud() {
    ::createCloud(rootNode.get());
}

void SelectScene_2::btnCallback(eng::Ref* sender, eng::TouchEventType phase) {
    if (phase != eng::TouchEventType::Ended) return;
    playClickSound();
    const std::string name = senderName(sender);
    if (name == "return") {
        replaceSceneWith("the category wheel", [] { return SelectScene_1::createScene(); });
        return;
    }
    if (name.compare(0, 12, kLessonPrefix) != 0) return;

    const eng::LocalDateTime now = eng::localNow();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    eng::printLine(stamp);
    const int dateNumber = now.year * 10000 + now.month * 100 + now.day;
    eng::log(kTag, "%d", dateNumber);

    const bool isDone = eng::UserDefault::getInstance()->getBoolForKey(kIsDoneKey, false);
    if (!isDone && dateNumber >= kFirstPromptDate && isPromptLesson(name)) {
        showRatingPrompt(name);
    } else {
        openLesson(name);
    }
}

void SelectScene_2::showRatingPrompt(const std::string& lessonPath) {
    // Built ahead unless the child was quicker than the read-ahead.
    promptShown_ = true;
    unschedule(kBuildPromptKey);
    eng::RefPtr<eng::Node> prompt = promptAhead ? std::move(promptAhead) : buildPrompt();
    if (!prompt) {
        // Without its prompt the lesson still opens: the child is not left waiting.
        eng::logError(kTag, "cannot load '%s'; opening '%s' without the rating prompt", kPromptSceneFile,
                      lessonPath.c_str());
        openLesson(lessonPath);
        return;
    }
    addChild(prompt);  // after rootNode: above the list
    commentsLayer = prompt.get();

    // The prompt belongs to this layer, so its handlers never outlive it.
    wireButtons(commentsLayer, {"cancel", "rate"}, [this, lessonPath](eng::Ref* sender, eng::TouchEventType phase) {
        myBtnCallback(sender, phase, lessonPath);
    });
    setListTouches(false, rootNode->getChildByName(lessonPath));
}

void SelectScene_2::myBtnCallback(eng::Ref* sender, eng::TouchEventType phase, const std::string& lessonPath) {
    if (phase != eng::TouchEventType::Ended) return;
    // The pressed button is inside the prompt; it keeps itself alive while it reports.
    if (commentsLayer) {
        removeChild(commentsLayer);
        commentsLayer = nullptr;
    }
    setListTouches(true);
    if (senderName(sender) == "rate") {
        PlatformSystem::onAdvice();
        eng::UserDefault::getInstance()->setBoolForKey(kIsDoneKey, true);
    }
    openLesson(lessonPath);
}

void SelectScene_2::setListTouches(bool enabled, eng::Node* keep) {
    std::vector<eng::Node*> buttons{rootNode->getChildByName("return")};
    for (int i = 1; i <= kLessons; ++i) buttons.push_back(rootNode->getChildByTag(i));
    for (eng::Node* n : buttons)
        if (auto* b = dynamic_cast<eng::Button*>(n); b && n != keep) b->setTouchEnabled(enabled);
}

void SelectScene_2::openLesson(const std::string& lessonPath) {
    const int32_t category = categoryNumber;
    replaceSceneWith("the lesson '" + lessonPath + "'",
                     [category, lessonPath] { return IearnDrawingScene::createScene(category, lessonPath); });
}
