// The furniture of the menu-like scenes: the drifting cloud, the background
// behind it, the button wiring and the click sound.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/headless_audio.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "engine/ui/button.h"
#include "shell/furniture.h"
#include "tests/engine/input/furniture_fixture.h"

using namespace eng;
using namespace furniture_test;

namespace {

class CloudTest : public FurnitureTest {
protected:
    void SetUp() override {
        FurnitureTest::SetUp();
        // The width of 200 gives the 100 and -100 in the expected positions. The background has
        // another size because clouds() tells clouds by their size.
        assets.picture("cloud.png", 200, 60);
        assets.picture("bg.png", 16, 16);
        root = Node::create();
        root->setName("root");
        RefPtr<Sprite> bg = Sprite::create("bg.png");
        bg->setName("bg_1");
        root->addChild(bg);
        RefPtr<Node> button = Node::create();
        button->setName("button");
        root->addChild(button);
        scene->addChild(root);
    }
    // Finds clouds among the direct children of root, whether or not root is still in the scene.
    // The pointers hold no reference, so a caller that needs a cloud after its removal must keep
    // its own.
    std::vector<Sprite*> clouds() const {
        std::vector<Sprite*> out;
        for (const auto& c : root->getChildren())
            if (auto* s = dynamic_cast<Sprite*>(c.get()); s && s->getContentSize() == Size(200, 60))
                out.push_back(s);
        return out;
    }
    RefPtr<Node> root;
};

TEST_F(CloudTest, StartsBeyondTheRightEdgeWithXDrawnBeforeY) {
    for (unsigned seed : {1u, 2u, 77u, 2024u, 123456u}) {
        std::srand(seed);
        // Draws the two numbers in the expected order, then seeds again so that createCloud gets
        // the same two. Draws of 0 and 99 would give x 1236 and y 499; swapping the draws would
        // give 1335 and 400.
        int rx = std::rand() % 100;
        int ry = std::rand() % 100;
        std::srand(seed);
        Sprite* cloud = createCloud(root.get());
        ASSERT_NE(cloud, nullptr);
        EXPECT_FLOAT_EQ(cloud->getPositionX(), 100.0f + 1136.0f + float(rx)) << seed;
        EXPECT_FLOAT_EQ(cloud->getPositionY(), float(ry + 400)) << seed;
        EXPECT_GE(cloud->getPositionX(), 1236.0f);
        EXPECT_LE(cloud->getPositionX(), 1335.0f);
        EXPECT_GE(cloud->getPositionY(), 400.0f);
        EXPECT_LE(cloud->getPositionY(), 499.0f);
        EXPECT_EQ(cloud->getParent(), root.get());
        EXPECT_EQ(cloud->getLocalZOrder(), -1);
        cloud->removeFromParent();
    }
}

TEST_F(CloudTest, DriftsThirtySecondsToMinusHalfItsWidthAndTheNextStartsInTheSameFrame) {
    ASSERT_TRUE(placeBackground(root.get()));
    // The reference keeps the first cloud readable after it leaves the tree, and keeps its address
    // from being reused, which would hide the change to a successor.
    RefPtr<Sprite> first(createCloud(root.get()));
    ASSERT_TRUE(first);
    float y = first->getPositionY();
    // Background, then cloud, then everything at z-order 0 or above.
    EXPECT_EQ(root->getChildren().front()->getName(), "bg_1");
    // Added last, yet second in the list: z-order -1 puts it ahead of the button node.
    EXPECT_EQ(root->getChildren()[1].get(), first.get());

    int tick = 0;
    int replacedAt = -1;
    float lastX = first->getPositionX();
    // The limit lies above the 1801 frames expected, so a cloud that is never replaced fails the
    // checks below instead of looping for ever.
    while (tick < 1900 && replacedAt < 0) {
        frames(1);
        ++tick;
        auto now = clouds();
        // Checked after each frame, so neither a gap without a cloud nor an overlap of two can
        // pass.
        ASSERT_EQ(now.size(), 1u) << "exactly one cloud, at tick " << tick;
        if (now[0] != first.get()) {
            replacedAt = tick;
        } else {
            EXPECT_LE(first->getPositionX(), lastX) << "drifts right to left";
            EXPECT_FLOAT_EQ(first->getPositionY(), y) << "at a constant height";
            lastX = first->getPositionX();
        }
    }
    // 30 s at 60 frames a second, give or take the frame the move starts on.
    EXPECT_GE(replacedAt, 1800);
    EXPECT_LE(replacedAt, 1801);
    // The time is fixed, so the speed depends on the start: 1336 to 1435 points in 1800 frames,
    // about 0.74 to 0.80 a frame.
    EXPECT_GT(lastX, -100.0f) << "not yet at the end the frame before";
    EXPECT_FLOAT_EQ(first->getPositionX(), -100.0f) << "ends at -w/2";
    EXPECT_EQ(first->getParent(), nullptr) << "the old cloud left the tree";
    Sprite* second = clouds()[0];
    EXPECT_GE(second->getPositionX(), 1236.0f);
    EXPECT_LE(second->getPositionX(), 1335.0f);
    EXPECT_EQ(second->getLocalZOrder(), -1);
    // The successor is already drifting when it appears.
    EXPECT_EQ(second->getNumberOfRunningActions(), 1u);
}

TEST_F(CloudTest, OneCloudAtEveryFrameOverSeveralCyclesAndNoneAfterTheSceneGoes) {
    createCloud(root.get());
    std::vector<Sprite*> seen;
    // 5413 frames: three cycles take at most 5403, and a fourth could not end before 7200, so the
    // count of clouds is exact.
    for (int tick = 0; tick < 3 * 1801 + 10; ++tick) {
        frames(1);
        auto now = clouds();
        ASSERT_EQ(now.size(), 1u) << "tick " << tick;
        // Compares with the latest entry only, so a later cloud that happens to reuse an older
        // address still counts as new.
        if (seen.empty() || seen.back() != now[0]) seen.push_back(now[0]);
    }
    EXPECT_EQ(seen.size(), 4u) << "three successors in three cycles";

    // The scene's tree goes away: the drifting cloud stops and makes no successor.
    RefPtr<Sprite> last(clouds()[0]);
    // The fixture still holds root, so clouds() can look at its children after it has left the
    // scene. The 2000 frames are longer than a full drift, so a move still running would have
    // ended and made a successor.
    root->removeFromParent();
    frames(2000);
    EXPECT_EQ(clouds().size(), 1u);
    EXPECT_EQ(clouds()[0], last.get());
    EXPECT_EQ(last->getNumberOfRunningActions(), 0u);
}

TEST_F(CloudTest, MissingPictureMeansNoCloudAndALogLine) {
    RefPtr<Node> other = Node::create();
    scene->addChild(other);
    FileUtils::getInstance()->removeFile(assets / "cloud.png");
    // The cached texture has to go along with the file, or it could still supply the picture.
    TextureCache::getInstance()->removeAllTextures();
    EXPECT_EQ(createCloud(other.get()), nullptr);
    EXPECT_EQ(other->getChildrenCount(), 0u);
    EXPECT_GE(logs.count({"cloud.png"}), 1u);
    // This node has no child named bg_1, so there is nothing to place.
    EXPECT_FALSE(placeBackground(other.get()));
    EXPECT_GE(logs.count({"bg_1"}), 1u);
}

// A scene's btnCallback as the menu-like scenes write it: act on ended only,
// click first, then choose by name.
class WiringTest : public FurnitureTest {
protected:
    void SetUp() override {
        FurnitureTest::SetUp();
        assets.write("sounds/btn.mp3", makeMp3(10));
        assets.picture("btn.png", 100, 40);
        root = Node::create();
        scene->addChild(root);
        // The buttons are 100 wide and 200 apart, which leaves x = 200 free between them; the
        // touch paths below rely on that.
        for (auto [name, x] : {std::pair{"return", 100.0f}, std::pair{"save", 300.0f}}) {
            RefPtr<Button> b = Button::create("btn.png");
            b->setName(name);
            b->setPosition(x, 100);
            root->addChild(b);
        }
        // Has a findable name but is no button, for the second kind of name that wiring must
        // refuse.
        RefPtr<Sprite> plain = Sprite::create("btn.png");
        plain->setName("picture");
        root->addChild(plain);
        headless = dynamic_cast<HeadlessAudioBackend*>(AudioEngine::getInstance()->getBackend());
        ASSERT_NE(headless, nullptr);
    }
    void btnCallback(Ref* sender, TouchEventType phase) {
        if (phase != TouchEventType::Ended) return;
        playClickSound();
        actions.push_back(senderName(sender));
    }
    // A running total, so a test with several gestures has to compare the counts before and after
    // each.
    size_t clicks() const { return headless->countPlayed("sounds/btn.mp3"); }

    RefPtr<Node> root;
    HeadlessAudioBackend* headless = nullptr;
    std::vector<std::string> actions;
};

TEST_F(WiringTest, OnlyATouchReleasedOnTheButtonClicksAndActs) {
    ButtonHandler handler = [this](Ref* s, TouchEventType t) { btnCallback(s, t); };
    // Returns how many names were wired: two of four. A name that fails costs a log line and does
    // not stop the ones after it, since "picture" is still reported after "missing".
    EXPECT_EQ(wireButtons(root.get(), {"return", "save", "missing", "picture"}, handler), 2);
    EXPECT_EQ(logs.count({"missing"}), 1u) << logs.dump();
    EXPECT_EQ(logs.count({"picture", "not a button"}), 1u) << logs.dump();

    struct Case {
        const char* what;
        std::vector<std::pair<TouchPhase, Vec2>> path;
        std::vector<std::string> acted;
    };
    // The release point decides, together with the button where the touch began: dragging off and
    // back still acts, while a release over the other button acts for neither.
    const std::vector<Case> cases = {
        {"released on it", {{TouchPhase::Began, {100, 100}}, {TouchPhase::Ended, {110, 95}}}, {"return"}},
        {"released off it", {{TouchPhase::Began, {100, 100}}, {TouchPhase::Moved, {200, 100}},
                             {TouchPhase::Ended, {200, 100}}}, {}},
        {"released on the other button", {{TouchPhase::Began, {100, 100}}, {TouchPhase::Moved, {300, 100}},
                                          {TouchPhase::Ended, {300, 100}}}, {}},
        {"cancelled", {{TouchPhase::Began, {300, 100}}, {TouchPhase::Cancelled, {300, 100}}}, {}},
        {"dragged off and back", {{TouchPhase::Began, {300, 100}}, {TouchPhase::Moved, {500, 100}},
                                  {TouchPhase::Moved, {300, 100}}, {TouchPhase::Ended, {300, 100}}}, {"save"}},
        {"between the buttons", {{TouchPhase::Began, {200, 100}}, {TouchPhase::Ended, {200, 100}}}, {}},
    };
    for (const auto& c : cases) {
        actions.clear();
        size_t before = clicks();
        for (const auto& [phase, at] : c.path) touch(phase, at.x, at.y);
        EXPECT_EQ(actions, c.acted) << c.what;
        // One click for each action, so a gesture that acts on nothing must also stay silent.
        EXPECT_EQ(clicks() - before, c.acted.size()) << c.what;
    }
}

TEST_F(WiringTest, ClickIsAOneShotAtFullGainFollowingTheEffectsVolume) {
    wireButton(root.get(), "save", [this](Ref* s, TouchEventType t) { btnCallback(s, t); });
    tap(300, 100);
    ASSERT_EQ(headless->effects().size(), 1u);
    const auto& click = headless->effects()[0];
    EXPECT_EQ(click.path, assets / "sounds/btn.mp3");
    EXPECT_FALSE(click.loop);
    EXPECT_FLOAT_EQ(click.pitch, 1.0f);
    EXPECT_FLOAT_EQ(click.pan, 0.0f);
    EXPECT_FLOAT_EQ(click.volume, 1.0f);
    AudioEngine::getInstance()->setEffectsVolume(0);  // the menu's sound switch
    tap(300, 100);
    // At volume 0 the click is still played and recorded, only with no gain.
    ASSERT_EQ(headless->effects().size(), 2u);
    EXPECT_FLOAT_EQ(headless->effects()[1].volume, 0.0f);
}

TEST_F(WiringTest, HandlerMayReplaceTheSceneThatOwnsTheButton) {
    wireButton(root.get(), "return", [this](Ref* s, TouchEventType t) {
        btnCallback(s, t);
        if (t == TouchEventType::Ended) Director::getInstance()->replaceScene(Scene::create());
    });
    // Kept for comparing addresses only; the scene may be gone by then.
    Scene* old = scene.get();
    // Root is released as well, since it would keep the button alive. Replacing the scene can then
    // destroy the button while its own handler is still running, which is the case under test.
    root.reset();
    scene.reset();  // the driver holds the only reference now
    tap(100, 100);
    EXPECT_EQ(actions, (std::vector<std::string>{"return"}));
    // The new scene is looked for after a frame, not straight after the tap.
    frames(1);
    EXPECT_NE(Director::getInstance()->getRunningScene(), old);
    tap(100, 100);
    EXPECT_EQ(actions.size(), 1u) << "the old scene's button is gone";
}

}  // namespace
