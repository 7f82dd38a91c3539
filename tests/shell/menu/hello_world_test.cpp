// The main menu: what it builds, the "new" badge, where each button leads,
// which buttons click, the sound toggle across scenes, cancelled touches, and
// the two buttons it takes off.
#include "shell/hello_world.h"

#include <gtest/gtest.h>

#include "catalogue/select_scene_1.h"
#include "colouring/colour_and_free_drawing_scene.h"
#include "gallery/photo_scene.h"
#include "engine/io/image_codec.h"
#include "engine/scene/sprite.h"
#include "engine/ui/button.h"
#include "tests/shell/shell_fixture.h"

namespace shelltest {
namespace {

// Tests share the raw menu pointer, which enter() sets and button() and bubble() read, so enter()
// must succeed first. After a trip to another scene the pointer has to be fetched again with
// runningLayer before it is used.
class MenuTest : public ShellTest {
protected:
    // The log is checked ahead of the base teardown, so it covers what the test body logged.
    // EXPECT rather than ASSERT lets the base teardown run even when the check fails.
    void TearDown() override {
        EXPECT_TRUE(logs.errors().empty()) << logs.dump();
        ShellTest::TearDown();
    }
    // Builds the menu as the splash does and runs its first frame.
    HelloWorld* enter() {
        eng::RefPtr<eng::Scene> s = HelloWorld::createScene();
        EXPECT_TRUE(s);
        // ASSERT macros need a void function, so a failed build returns nullptr here and callers
        // stop through ASSERT_TRUE(enter()).
        if (!s) return nullptr;
        // A test may call enter() several times: the first call starts the director, later ones
        // replace the running scene. A replacement takes effect on the next tick, so runningLayer
        // must come after tick().
        if (running()) director()->replaceScene(s);
        else director()->runWithScene(s);
        tick();
        menu = runningLayer<HelloWorld>();
        EXPECT_TRUE(menu);
        return menu;
    }
    // Yields null both when no child has the name and when the child is not a button, so a truth
    // check covers presence and type together.
    eng::Button* button(const std::string& name) const {
        return dynamic_cast<eng::Button*>(menu->rootNode->getChildByName(name));
    }
    // A missing sprite or texture gives an empty path, so the comparison fails with a readable
    // message instead of dereferencing null.
    static std::string pictureOf(const eng::Sprite* s) {
        return s && s->getTexture() ? s->getTexture()->getPath() : std::string();
    }
    // The size test must come first: sizes are unsigned, so a 1-character path against the 15
    // characters of "hello/new_1.png" would wrap to a huge offset and compare would throw.
    static bool endsWith(const std::string& s, const std::string& end) {
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    }
    // In the file names the first digit is the sound state (1 on, 2 off) and the second the button
    // state (1 normal, 2 pressed). The ASSERT leaves this helper only; the calling test carries
    // on.
    void expectSoundPictures(bool on) {
        eng::Button* music = button("music");
        ASSERT_TRUE(music);
        EXPECT_TRUE(endsWith(pictureOf(music->getNormalPicture()), on ? "hello/music_1_1.png" : "hello/music_2_1.png"))
            << pictureOf(music->getNormalPicture());
        EXPECT_TRUE(endsWith(pictureOf(music->getPressedPicture()), on ? "hello/music_1_2.png" : "hello/music_2_2.png"))
            << pictureOf(music->getPressedPicture());
        EXPECT_EQ(music->getDisabledPicture(), nullptr);
    }
    // Finds the badge by its picture among the photo button's children and returns null when there
    // is none. The button keeps ownership, so the result must not outlive the menu it came from.
    eng::Sprite* bubble() const {
        for (const auto& c : button("photo")->getChildren())
            if (auto* s = dynamic_cast<eng::Sprite*>(c.get()); s && endsWith(pictureOf(s), "hello/bubble.png")) return s;
        return nullptr;
    }

    HelloWorld* menu = nullptr;
};

TEST_F(MenuTest, BuildsTheSceneFileCloudAndMusic) {
    ASSERT_TRUE(enter());
    ASSERT_TRUE(menu->rootNode);
    EXPECT_EQ(menu->rootNode->getName(), "HelloScene") << "the root of hello/HelloScene.csb";
    EXPECT_EQ(menu->rootNode->getParent(), menu);
    for (const char* name : {"iearnDrawing", "freeDrawing", "praise", "photo", "link", "music"})
        EXPECT_TRUE(button(name)) << name;
    EXPECT_EQ(menu->rootNode->getChildByName("bg_1")->getLocalZOrder(), -2);
    size_t clouds = 0;
    // The comparison adds 0 or 1 per child. The cloud is recognised by its order alone, -1, which
    // puts it in front of the background at -2 and behind children at the default 0.
    for (const auto& c : menu->rootNode->getChildren()) clouds += c->getLocalZOrder() == -1;
    EXPECT_EQ(clouds, 1u);

    const auto& music = audio()->music();
    EXPECT_TRUE(endsWith(music.path, "sounds/bg.mp3")) << music.path;
    EXPECT_TRUE(music.loop);
    EXPECT_TRUE(music.playing);
    expectSoundPictures(true);
    EXPECT_EQ(clicks(), 0u);
    EXPECT_TRUE(hostCalls.empty()) << "building asks the host nothing";
}

TEST_F(MenuTest, MoregameAndEmailAreNeitherShownNorTouchable) {
    // Where the scene file puts them, before the menu takes them off.
    eng::RefPtr<eng::Node> file = eng::loadSceneFile(HelloWorld::kSceneFile);
    ASSERT_TRUE(file);
    std::vector<eng::Rect> spots;
    for (const char* name : {"moregame", "email"}) {
        eng::Node* n = file->getChildByName(name);
        ASSERT_TRUE(n) << name;
        // The boxes come from a separately loaded copy because the menu's own tree no longer holds
        // these nodes. They are in the parent's coordinates and serve below as screen positions,
        // which relies on the root sitting unscaled at the origin.
        spots.push_back(n->getBoundingBox());
    }
    ASSERT_TRUE(enter());
    EXPECT_EQ(find("moregame"), nullptr);
    EXPECT_EQ(find("email"), nullptr);

    // Only the background shows where they were.
    eng::Image bg;
    std::string why;
    ASSERT_TRUE(eng::codec::loadFile(std::string(DS_SOURCE_DIR) + "/res/bg.png", bg, &why)) << why;
    const eng::Image& frame = director()->getFrame();
    for (const eng::Rect& r : spots) {
        int differing = 0;
        // Every third pixel in both directions is sampled, which is enough to notice a
        // button-sized picture at a ninth of the work.
        for (int y = int(r.getMinY()); y < int(r.getMaxY()); y += 3)
            for (int x = int(r.getMinX()); x < int(r.getMaxX()); x += 3) {
                // Node y grows upwards while image rows count from the top: in a frame 640 high, y
                // = 100 is row 539.
                const int row = frame.height - 1 - y;
                // Pixels are 4 bytes wide; the three colour channels are compared and alpha is
                // left out. A difference of up to 2 passes as rounding, and the break counts a
                // pixel once however many channels differ.
                for (int k = 0; k < 3; ++k)
                    if (std::abs(int(frame.row(row)[x * 4 + k]) - int(bg.row(row)[x * 4 + k])) > 2) {
                        ++differing;
                        break;
                    }
            }
        EXPECT_EQ(differing, 0) << "something is drawn at " << r.getMidX() << ", " << r.getMidY();
        tap({r.getMidX(), r.getMidY()});
        tick();
    }
    EXPECT_EQ(clicks(), 0u);
    EXPECT_TRUE(hostCalls.empty());
    EXPECT_EQ(runningLayer<HelloWorld>(), menu);
}

TEST_F(MenuTest, TheNewBadgeOnlyWhenAPictureWaits) {
    // The absent case has to come first, since it writes nothing and the next case stores the key.
    struct Case {
        const char* what;
        int stored;  // -1: absent
    } cases[] = {{"absent", -1}, {"false", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stored >= 0) eng::UserDefault::getInstance()->setBoolForKey("new", c.stored != 0);
        ASSERT_TRUE(enter());
        EXPECT_EQ(button("photo")->getChildrenCount(), 0u);
    }
    eng::UserDefault::getInstance()->setBoolForKey("new", true);
    ASSERT_TRUE(enter());
    eng::Sprite* b = bubble();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->getAnchorPoint(), Vec2(0.9f, 0.3f));
    EXPECT_EQ(b->getPosition(), Vec2(30, 70));
    // This must stop the test on a wrong count, because the two children are indexed directly
    // below.
    ASSERT_EQ(b->getChildrenCount(), 2u);
    const eng::Vec2 centre(b->getContentSize().width / 2, b->getContentSize().height / 2);
    auto* word = dynamic_cast<eng::Sprite*>(b->getChildren()[0].get());
    auto* blink = dynamic_cast<eng::Sprite*>(b->getChildren()[1].get());
    ASSERT_TRUE(word && blink);
    EXPECT_TRUE(endsWith(pictureOf(word), "hello/new_1.png"));
    EXPECT_TRUE(endsWith(pictureOf(blink), "hello/new_2.png"));
    EXPECT_EQ(word->getPosition(), centre);
    EXPECT_EQ(blink->getPosition(), centre);

    // The gallery has been looked at: back in the menu, no badge.
    tapNode(button("photo"));
    tick();
    ASSERT_TRUE(runningLayer<PhotoScene>());
    tapNode(find("return"));
    tick();
    // The trip to the gallery replaced the old menu, so its pointer is stale and the new layer
    // must be fetched before button() is called.
    menu = runningLayer<HelloWorld>();
    ASSERT_TRUE(menu);
    EXPECT_EQ(button("photo")->getChildrenCount(), 0u);
}

TEST_F(MenuTest, TheBubblePulsesEvery2Point4SecondsAndNew2BlinksEvery0Point6) {
    eng::UserDefault::getInstance()->setBoolForKey("new", true);
    ASSERT_TRUE(enter());
    eng::Sprite* b = bubble();
    ASSERT_TRUE(b);
    eng::Node* blink = b->getChildren()[1].get();
    // Frame 1 (the entering one) is t = 0 of both; each frame after it is 1/60 s.
    std::vector<float> scale(400);
    // Slot 0 stays unused so that an index equals its frame number. The highest frame read below
    // is 19 + 36 * 9 = 343, within the 399 recorded.
    std::vector<int> opacity(400);
    scale[1] = b->getScaleX();
    opacity[1] = blink->getOpacity();
    for (int f = 2; f < 400; ++f) {
        tick();
        scale[size_t(f)] = b->getScaleX();
        opacity[size_t(f)] = blink->getOpacity();
    }
    // Full size at 0, 2.4, 4.8 s; 0.9 of it at 1.2, 3.6 s; halfway at 0.6 s.
    for (auto [f, s] : {std::pair{1, 1.0f}, {37, 0.95f}, {73, 0.9f}, {109, 0.95f}, {145, 1.0f}, {217, 0.9f},
                        {289, 1.0f}}) {
        // Frame f lies at (f - 1) / 60 s. Frame 37 is thus 0.6 s, half of the 1.2 s shrink from
        // 1.0 to 0.9, which gives 0.95 for a linear change.
        EXPECT_NEAR(scale[size_t(f)], s, 1e-3f) << "frame " << f;
        EXPECT_FLOAT_EQ(b->getScaleY(), b->getScaleX());
    }
    // Shown at 0, 0.6, 1.2 s ...; gone at 0.3, 0.9 s ...
    for (int k = 0; k < 10; ++k) {
        // One blink lasts 0.6 s, or 36 frames, so k = 1 looks at frame 37. The invisible moment
        // comes 18 frames later, at frame 55.
        EXPECT_EQ(opacity[size_t(1 + 36 * k)], 255) << "t = " << 0.6 * k;
        EXPECT_EQ(opacity[size_t(19 + 36 * k)], 0) << "t = " << 0.6 * k + 0.3;
    }
    // Frame 10 is 0.15 s, midway through the first fade-out, so a picture that merely switched on
    // and off would fail here.
    EXPECT_GT(opacity[10], 0);
    EXPECT_LT(opacity[10], 255) << "a fade, not a jump";
}

// What one tap should cause. The host calls are compared as a whole list, so an extra, missing or
// reordered call fails.
struct ButtonCase {
    const char* name;
    bool clicks;
    const char* leadsTo;   // "" stays in the menu
    std::vector<std::string> hostCalls;
};

TEST_F(MenuTest, EachButtonDoesItsJobAndOnlyTheSceneButtonsClick) {
    const std::string dev = developerPageUrl;
    // The music row must follow the rows that click: its tap mutes the sound, the mute outlasts
    // the scene, and the check for volume 1 would then fail.
    const ButtonCase cases[] = {
        {"iearnDrawing", true, "SelectScene_1", {}},
        {"freeDrawing", true, "ColourAndFreeDrawingScene", {}},
        {"photo", true, "PhotoScene", {}},
        {"praise", false, "", {"openPlayStroreUrl"}},
        {"link", false, "", {"getLanguage", "openURL " + dev}},
        {"music", false, "", {}},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(enter());
        // Clicks add up over the whole test, so each row compares against the count taken just
        // before its tap.
        const size_t before = clicks();
        hostCalls.clear();
        tapNode(button(c.name));
        EXPECT_EQ(clicks() - before, c.clicks ? 1u : 0u);
        if (c.clicks) {
            EXPECT_EQ(audio()->effects().back().volume, 1.0f);
        }
        // Sounds and host calls happen during the tap itself and are checked at once; a scene
        // change shows only after the tick below.
        EXPECT_EQ(hostCalls, c.hostCalls);
        tick();
        const std::string leads = c.leadsTo;
        if (leads.empty()) {
            EXPECT_EQ(runningLayer<HelloWorld>(), menu) << "stays in the menu";
        } else if (leads == "SelectScene_1") {
            EXPECT_TRUE(runningLayer<SelectScene_1>()) << "the category wheel";
        } else if (leads == "ColourAndFreeDrawingScene") {
            auto* free = runningLayer<ColourAndFreeDrawingScene>();
            ASSERT_TRUE(free);
            // The layer's class alone does not tell which mode was opened, so its mode and path
            // are checked too.
            EXPECT_EQ(free->modeName, "FreeDrawingScene");
            EXPECT_EQ(free->lessonPath, "freeDrawing");
        } else {
            // Guards the table: a row naming a scene without a branch of its own fails here
            // instead of being taken for the gallery.
            ASSERT_EQ(leads, "PhotoScene");
            EXPECT_TRUE(runningLayer<PhotoScene>()) << "the gallery";
        }
    }
    // The bridge's instance was made by "link" alone, and only once.
    ASSERT_TRUE(enter());
    hostCalls.clear();
    tapNode(button("link"));
    EXPECT_EQ(hostCalls, std::vector<std::string>{"openURL " + dev});
}

TEST_F(MenuTest, ACancelledTouchOpensNothingAndPlaysNothing) {
    ASSERT_TRUE(enter());
    for (const char* name : {"iearnDrawing", "freeDrawing", "photo", "praise", "link", "music"}) {
        SCOPED_TRACE(name);
        const Vec2 on = centreOf(button(name));
        touch(eng::TouchPhase::Began, on);
        // Without this check a touch that missed the button would also open nothing, and the test
        // would pass for the wrong reason.
        EXPECT_TRUE(button(name)->isHighlighted()) << "the button took the touch";
        // The finger slides straight up to y = 630, near the top edge and off the button, before
        // it lifts.
        touch(eng::TouchPhase::Moved, {on.x, 630});
        touch(eng::TouchPhase::Ended, {on.x, 630});
        tick();
        // The system may also take a touch away.
        touch(eng::TouchPhase::Began, on);
        touch(eng::TouchPhase::Cancelled, on);
        tick();
    }
    EXPECT_EQ(clicks(), 0u);
    EXPECT_TRUE(hostCalls.empty());
    EXPECT_EQ(runningLayer<HelloWorld>(), menu) << "no scene was opened";
    // The volume shows that the music button did not toggle, which neither the click count nor the
    // host calls would reveal.
    EXPECT_EQ(eng::AudioEngine::getInstance()->getBackgroundMusicVolume(), 1.0f);
}

TEST_F(MenuTest, SoundOffLastsAcrossScenesAndSilencesEveryClick) {
    ASSERT_TRUE(enter());
    tapNode(button("music"));
    eng::AudioEngine* engine = eng::AudioEngine::getInstance();
    EXPECT_EQ(engine->getBackgroundMusicVolume(), 0.0f);
    EXPECT_EQ(engine->getEffectsVolume(), 0.0f);
    EXPECT_TRUE(audio()->music().playing) << "the music goes on, at volume 0";
    EXPECT_EQ(audio()->music().volume, 0.0f);
    expectSoundPictures(false);

    // Free drawing and back: the click on the way out and in that scene are silent.
    tapNode(button("freeDrawing"));
    tick();
    auto* free = runningLayer<ColourAndFreeDrawingScene>();
    ASSERT_TRUE(free);
    tapNode(free->rootNode->getChildByName("save"));
    // One click from the menu's free drawing button and one from "save". Silent clicks are still
    // recorded, so both the count and the volume can be checked.
    ASSERT_EQ(clicks(), 2u);
    for (const auto& e : played("sounds/btn.mp3")) EXPECT_EQ(e.volume, 0.0f);

    // The category wheel, and back to the menu by the wheel's own "return".
    ASSERT_TRUE(enter());
    tapNode(button("iearnDrawing"));
    tick();
    auto* wheel = runningLayer<SelectScene_1>();
    ASSERT_TRUE(wheel);
    tapNode(wheel->rootNode->getChildByName("next"));
    // Gives the wheel half a second of frames after "next" before its "return" is tapped.
    ticks(30);
    tapNode(wheel->rootNode->getChildByName("return"));
    tick();
    menu = runningLayer<HelloWorld>();
    ASSERT_TRUE(menu) << "back in the menu";
    // Three more since the last count: the menu button, "next" and "return". Entering the menu
    // adds none.
    EXPECT_EQ(clicks(), 5u);
    for (const auto& e : played("sounds/btn.mp3")) EXPECT_EQ(e.volume, 0.0f);

    expectSoundPictures(false);
    EXPECT_TRUE(audio()->music().playing);
    EXPECT_EQ(audio()->music().volume, 0.0f) << "the menu's music starts again, silent";
    // The gallery, and back by its "return": silent both ways.
    tapNode(button("photo"));
    tick();
    ASSERT_TRUE(runningLayer<PhotoScene>());
    tapNode(find("return"));
    tick();
    menu = runningLayer<HelloWorld>();
    ASSERT_TRUE(menu) << "back in the menu";
    // The photo button and the gallery's "return" bring 5 to 7.
    EXPECT_EQ(clicks(), 7u);
    for (const auto& e : played("sounds/btn.mp3")) EXPECT_EQ(e.volume, 0.0f);
    expectSoundPictures(false);

    // On again: both volumes back to 1.
    tapNode(button("music"));
    EXPECT_EQ(engine->getBackgroundMusicVolume(), 1.0f);
    EXPECT_EQ(engine->getEffectsVolume(), 1.0f);
    expectSoundPictures(true);
    tapNode(button("iearnDrawing"));
    // A fresh click has to be made, because the earlier ones keep their recorded volume of 0.
    EXPECT_EQ(audio()->effects().back().volume, 1.0f);
}

}  // namespace
}  // namespace shelltest
