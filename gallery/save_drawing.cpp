#include "gallery/save_drawing.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <string>
#include <vector>

#include "colouring/colour_and_free_drawing_scene.h"
#include "engine/actions/basic_actions.h"
#include "engine/audio/audio_engine.h"
#include "engine/base/log.h"
#include "engine/io/background_writer.h"
#include "engine/io/file_utils.h"
#include "engine/io/texture_cache.h"
#include "engine/io/user_default.h"
#include "engine/scene/render_texture.h"
#include "engine/scene/sprite.h"
#include "shell/hello_world.h"
#include "shell/scene_flow.h"

namespace {

constexpr const char* kTag = "saveDrawing";
constexpr const char* kWaitKey = "saveDrawing.waitForFile";

// The scene's own controls, hidden for the capture. "chartlet" exists in free
// drawing only.
const char* const kHiddenNames[] = {"return", "save", "shade", "crayon", "brush",
                                    "paintBucket", "eraser", "chartlet", "sizeBar"};

// Shared by the write's completion and the delayed return to the menu.
struct SaveState {
    bool written = false;  // the write has finished, well or not
};

void leaveForMainMenu(ColourAndFreeDrawingScene* scene) {
    scene->unschedule(kWaitKey);
    eng::AudioEngine::getInstance()->stopAllEffects();
    replaceSceneWith("the main menu", HelloWorld::createScene);
}

// The drawing number a file name of the store gives: "n.png" with n written
// as "%d" writes it (no sign, no leading zero), else 0.
int drawingNumberOf(const std::string& name) {
    const std::string ext = ".png";
    if (name.size() <= ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return 0;
    const std::string digits = name.substr(0, name.size() - ext.size());
    if (digits.empty() || digits.size() > 10 || digits[0] == '0') return 0;
    int64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n <= INT32_MAX ? int(n) : 0;
}

// The next drawing number, or 0 when the stored counter leaves none
// (a number must stay a positive int).
int nextDrawingNumber() {
    eng::UserDefault* settings = eng::UserDefault::getInstance();
    int given = settings->getIntegerForKey(kSaveCounterKey, 0);
    // A counter behind the drawings there are (the settings were lost or
    // damaged while the drawings stayed) would give a number again, and the
    // new picture would replace an old one: go on after the highest instead.
    std::error_code ec;
    if (given >= 0 && given < INT_MAX && std::filesystem::is_regular_file(savedDrawingPath(given + 1), ec)) {
        const std::vector<int> numbers = savedDrawingNumbers(INT_MAX);
        const int highest = numbers.empty() ? given : std::max(given, numbers.back());
        eng::logError(kTag, "the stored \"%s\" (%d) is behind the saved drawings (up to %d.png): the drawing gets the next number after them",
                      kSaveCounterKey, given, highest);
        given = highest;
    }
    if (given < 0 || given == INT_MAX) {
        eng::logError(kTag, "the stored \"%s\" is %d: no drawing number is left; the drawing is not saved",
                      kSaveCounterKey, given);
        return 0;
    }
    // Stored before the drawing is written (the same writer, in order), without
    // waiting for the disk in this frame.
    settings->setIntegerForKeyInBackground(kSaveCounterKey, given + 1);
    return given + 1;
}

}  // namespace

std::string savedDrawingPath(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "%d.png", number);
    return eng::FileUtils::getInstance()->getWritablePath() + name;
}

std::vector<int> savedDrawingNumbers(int upTo) {
    const std::string dir = eng::FileUtils::getInstance()->getWritablePath();
    std::vector<int> numbers;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const int n = drawingNumberOf(entry.path().filename().string());
        std::error_code typeError;
        if (n > 0 && n <= upTo && entry.is_regular_file(typeError)) numbers.push_back(n);
    }
    if (ec) eng::logError(kTag, "cannot list the saved drawings in '%s': %s", dir.c_str(), ec.message().c_str());
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

void removeInterruptedSaves() {
    eng::BackgroundWriter::getInstance()->post([dir = eng::FileUtils::getInstance()->getWritablePath()] {
        // The writer runs one job at a time: no temporary file is being written now.
        const std::string mark = ".tmp";
        const size_t randomPart = 6;  // as the atomic writer makes them
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            const size_t at = name.rfind(mark);
            if (at == std::string::npos || name.size() != at + mark.size() + randomPart ||
                drawingNumberOf(name.substr(0, at)) == 0)
                continue;
            std::error_code removeError;
            if (std::filesystem::remove(entry.path(), removeError))
                eng::log(kTag, "removed '%s', left by a save that was cut short", name.c_str());
        }
        return true;
    });
}

void saveDrawing(ColourAndFreeDrawingScene* scene) {
    if (!scene || !scene->rootNode) {
        eng::logError(kTag, "no colouring scene to save (saveDrawing needs the scene and its rootNode)");
        return;
    }
    eng::Node* root = scene->rootNode;

    // 1. The shutter sound.
    eng::AudioEngine::getInstance()->playEffect(kSaveSound, false, 1.0f, 0.0f, 1.0f);

    // 2. Hide the controls that exist.
    std::vector<eng::Node*> hidden;
    for (const char* name : kHiddenNames)
        if (eng::Node* node = root->getChildByName(name)) {
            node->setVisible(false);
            hidden.push_back(node);
        }

    // 3. The logo, over every child of the root at z-order 0 or lower.
    eng::RefPtr<eng::Sprite> logo = eng::Sprite::create(kSaveLogo);  // a missing picture is logged by the loader
    if (logo) {
        logo->setScale(kSaveLogoScale);
        logo->setPosition(kSaveLogoX, kSaveLogoY);
        root->addChild(logo);
    }

    // 4, 5. Capture the layer as it is now.
    eng::RefPtr<eng::RenderTexture> picture =
        eng::RenderTexture::create(int(scene->screenSize.width), int(scene->screenSize.height),
                                   eng::PixelFormat::RGBA8888, eng::DepthStencilFormat::Depth24Stencil8);
    if (picture) {
        picture->setIgnoreAnchorPointForPosition(true);
        picture->setAnchorPoint({0, 0});
        picture->begin();
        picture->drawNode(scene);
        picture->end();
    }

    // 6, 7. Take the number before anything is written, then write.
    auto state = std::make_shared<SaveState>();
    const int number = picture ? nextDrawingNumber() : 0;
    const bool asked =
        number > 0 && picture->saveToFile(std::to_string(number) + ".png", eng::ImageFormat::PNG, true,
                                          [state](bool ok, const std::string&) {
                                              // Only a drawing that is really there is announced.
                                              if (ok)
                                                  eng::UserDefault::getInstance()->setBoolForKeyInBackground(
                                                      kNewDrawingKey, true);
                                              state->written = true;
                                              // The menu comes next, with the badge now: its
                                              // pictures are read in the frames before it opens.
                                              eng::TextureCache::getInstance()->prefetch(
                                                  HelloWorld::picturesToOpen());
                                          });
    if (!asked) state->written = true;

    // 8. Back as it was on screen.
    for (eng::Node* node : hidden) node->setVisible(true);
    if (logo) logo->removeFromParent();

    // 9. To the menu 0.2 s later, once the file is complete.
    auto back = eng::CallFunc::create([scene, state] {
        if (state->written) {
            leaveForMainMenu(scene);
            return;
        }
        scene->schedule(
            [scene, state](float) {
                if (state->written) leaveForMainMenu(scene);
            },
            0, kWaitKey);
    });
    scene->runAction(eng::Sequence::create(eng::DelayTime::create(kSaveReturnDelaySeconds), back));
}
