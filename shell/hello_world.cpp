/*
 * Builds the main menu from its scene file and answers its buttons. init loads the root, wires the
 * buttons, starts the cloud and the music and sets the sound button's pictures; from then on
 * btnCallback picks the action by the sender's node name. The class stores no sound state:
 * picturesToOpen, showSoundState and toggleSound read it from the background-music volume.
 * picturesToOpen runs without a menu object, so it repeats the conditions that init and
 * showSoundState use.
 */
#include "shell/hello_world.h"

#include <new>

#include "catalogue/select_scene_1.h"
#include "colouring/colour_and_free_drawing_scene.h"
#include "engine/actions/actions.h"
#include "engine/audio/audio_engine.h"
#include "engine/base/log.h"
#include "engine/io/texture_cache.h"
#include "engine/io/user_default.h"
#include "engine/scene/sprite.h"
#include "engine/studio/scene_file.h"
#include "engine/ui/button.h"
#include "gallery/photo_scene.h"
#include "platform/platform_system.h"
#include "shell/furniture.h"
#include "shell/scene_flow.h"

namespace {

constexpr const char* kTag = "HelloWorld";

}  // namespace

eng::RefPtr<eng::Scene> HelloWorld::createScene() {
    auto scene = eng::Scene::create();
    auto layer = eng::createNode<HelloWorld>();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

std::vector<std::string> HelloWorld::picturesToOpen() {
    std::vector<std::string> pictures = eng::sceneFilePictures(kSceneFile);
    pictures.push_back(kCloudPicture);
    // init tests the same key with the same default before it builds the badge. Change both
    // together, or the badge's pictures are read for nothing or only when the menu opens.
    if (eng::UserDefault::getInstance()->getBoolForKey("new", false))
        pictures.insert(pictures.end(), {kBubblePicture, kNewPicture, kNewBlinkPicture});
    // The sound button shows the state it finds (showSoundState).
    if (eng::AudioEngine::getInstance()->getBackgroundMusicVolume() != 0)
        pictures.insert(pictures.end(), {kSoundOnPicture, kSoundOnPressedPicture});
    else
        pictures.insert(pictures.end(), {kSoundOffPicture, kSoundOffPressedPicture});
    return pictures;
}

bool HelloWorld::init() {
    if (!Layer::init()) return false;
    rootNode = eng::loadSceneFile(kSceneFile);
    if (!rootNode) {
        eng::logError(kTag, "cannot load '%s'; the menu cannot open", kSceneFile);
        return false;
    }
    addChild(rootNode);

    // The root owns the buttons and this layer owns the root: the handler
    // never outlives the layer.
    const ButtonHandler handler = [this](eng::Ref* sender, eng::TouchEventType phase) { btnCallback(sender, phase); };
    wireButtons(rootNode.get(), {"iearnDrawing", "freeDrawing", "praise", "photo", "link"}, handler);
    // Neither is offered: gone from the tree, so no touch can reach them.
    for (const char* gone : {"moregame", "email"}) {
        if (eng::Node* n = rootNode->getChildByName(gone)) n->removeFromParent();
    }
    placeBackground(rootNode.get());
    createCloud();

    // The menu only reads this setting, so the badge comes back with each new menu while it stays
    // true.
    if (eng::UserDefault::getInstance()->getBoolForKey("new", false)) {
        if (eng::Node* photo = rootNode->getChildByName("photo")) addNewBadge(photo);
    }

    // Wired apart from the others because the button itself is needed below to set its pictures.
    // If it is missing, the music still plays.
    eng::Button* music = wireButton(rootNode.get(), "music", handler);
    eng::AudioEngine::getInstance()->playBackgroundMusic(kMusic, true);
    if (music) showSoundState(music);
    // "Learn" is where a child goes from here: the wheel's pictures are read
    // while the menu shows, so the frame that opens it decodes none.
    scheduleOnce([](float) { eng::TextureCache::getInstance()->prefetch(SelectScene_1::picturesToOpen()); }, 0,
                 "readWheelAhead");
    return true;
}

void HelloWorld::createCloud() {
    ::createCloud(rootNode.get());
}

void HelloWorld::addNewBadge(eng::Node* photo) {
    eng::RefPtr<eng::Sprite> bubble = eng::Sprite::create(kBubblePicture);
    if (!bubble) return;  // the sprite has logged the missing picture
    bubble->setAnchorPoint({0.9f, 0.3f});
    bubble->setPosition(30, 70);
    photo->addChild(bubble);
    // ScaleBy multiplies the current scale and its reverse undoes that: 1 shrinks to 0.9 in 1.2 s
    // and grows back to 1 in another 1.2 s, so the endless loop does not drift.
    auto shrink = eng::ScaleBy::create(kBubblePulseSeconds, kBubblePulseScale);
    bubble->runAction(eng::RepeatForever::create(eng::Sequence::create(shrink, eng::asFinite(shrink->reverse()))));

    const eng::Size size = bubble->getContentSize();
    // The word pictures are children of the bubble, so they are placed in its own coordinates and
    // follow its pulse.
    const eng::Vec2 centre(size.width / 2, size.height / 2);
    if (eng::RefPtr<eng::Sprite> word = eng::Sprite::create(kNewPicture)) {
        word->setPosition(centre);
        bubble->addChild(word);
    }
    if (eng::RefPtr<eng::Sprite> blink = eng::Sprite::create(kNewBlinkPicture)) {
        blink->setPosition(centre);
        bubble->addChild(blink);
        // Only this second picture fades, 0.3 s out and 0.3 s in; the word added before it stays
        // visible.
        blink->runAction(eng::RepeatForever::create(
            eng::Sequence::create(eng::FadeOut::create(kBlinkHalfSeconds), eng::FadeIn::create(kBlinkHalfSeconds))));
    }
}

void showSoundState(eng::Node* musicButton) {
    auto* button = dynamic_cast<eng::Button*>(musicButton);
    // toggleSound passes null when its own cast fails; that case ends here, like a node that is
    // not a button.
    if (!button) return;
    if (eng::AudioEngine::getInstance()->getBackgroundMusicVolume() != 0)
        button->loadTextures(HelloWorld::kSoundOnPicture, HelloWorld::kSoundOnPressedPicture, "");
    else
        button->loadTextures(HelloWorld::kSoundOffPicture, HelloWorld::kSoundOffPressedPicture, "");
}

void HelloWorld::toggleSound(eng::Ref* musicButton) {
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    // Off keeps the music playing, silently; every scene's effects follow the
    // effects volume, so the click is silent everywhere too.
    const float volume = audio->getBackgroundMusicVolume() != 0 ? 0.0f : 1.0f;
    // The old level is not remembered: a volume of 0.5 counts as on and goes to 0, and the next
    // press sets 1.
    audio->setBackgroundMusicVolume(volume);
    audio->setEffectsVolume(volume);
    // Must come after the volume is set, because the pictures are chosen by reading it back.
    showSoundState(dynamic_cast<eng::Node*>(musicButton));
}

void HelloWorld::btnCallback(eng::Ref* sender, eng::TouchEventType phase) {
    if (phase != eng::TouchEventType::Ended) return;
    // The click is left to the branches, since "praise", "music" and "link" go without it.
    const std::string name = senderName(sender);
    if (name == "iearnDrawing") {
        playClickSound();
        replaceSceneWith("the category wheel", [] { return SelectScene_1::createScene(); });
    } else if (name == "freeDrawing") {
        playClickSound();
        // The button's name is passed where a lesson would pass its path, so renaming the node
        // changes more than this dispatch.
        replaceSceneWith("free drawing",
                         [name] { return ColourAndFreeDrawingScene::createScene("FreeDrawingScene", name); });
    } else if (name == "praise") {
        PlatformSystem::onAdvice();
    } else if (name == "photo") {
        playClickSound();
        replaceSceneWith("the gallery", [] { return PhotoScene::createScene(); });
    } else if (name == "music") {
        toggleSound(sender);
    } else if (name == "link") {
        // getInstance can give null when the allocation fails. The argument does not matter, as
        // onURL opens the developer page for any address.
        if (PlatformSystem* platform = PlatformSystem::getInstance()) platform->onURL("");
    }
}
