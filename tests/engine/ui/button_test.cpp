// Buttons: pictures, hit testing, the phases they report, and how they sit
// among other listeners.
#include <gtest/gtest.h>

#include "engine/input/event_dispatcher.h"
#include "engine/input/touch_listener.h"
#include "engine/io/sprite_frame.h"
#include "engine/io/sprite_frame_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "engine/ui/button.h"
#include "tests/engine/input/furniture_fixture.h"

using namespace eng;
using namespace furniture_test;

namespace {

// Drives a button with synthetic touches and checks what it reports, what it draws and what it
// lets through to other listeners. The fixture registers one picture per button state, each in its
// own colour, so a single pixel tells which one is showing. makeButton installs a listener that
// turns each phase into a word in events, and the tests compare that list with the expected one
// after a touch path. The list grows over a whole test, so tests with several passes clear it in
// between.
const char* name(TouchEventType t) {
    switch (t) {
        case TouchEventType::Began: return "began";
        case TouchEventType::Moved: return "moved";
        case TouchEventType::Ended: return "ended";
        case TouchEventType::Cancelled: return "cancelled";
    }
    return "?";
}

class ButtonTest : public FurnitureTest {
protected:
    void SetUp() override {
        FurnitureTest::SetUp();
        // Blue is normal, red is pressed and green is disabled. The pressed picture is 10 points
        // larger both ways, so it sticks out 5 points on each side of the normal one.
        assets.picture("b/normal.png", 100, 40, {0, 0, 255, 255});
        assets.picture("b/pressed.png", 110, 50, {255, 0, 0, 255});
        assets.picture("b/disabled.png", 100, 40, {0, 255, 0, 255});
    }

    // A 100 x 40 button centred at (200, 100): it covers x 150..250, y 80..120.
    RefPtr<Button> makeButton(Node* parent = nullptr) {
        RefPtr<Button> b = Button::create("b/normal.png", "b/pressed.png", "b/disabled.png");
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a function with a
        // return type cannot do.
        EXPECT_TRUE(b);
        b->setName("btn");
        b->setPosition(200, 100);
        b->addTouchEventListener([this](Ref* sender, TouchEventType t) {
            // A report from any button but the one made last gets a suffix, as in "began(other
            // sender)", and so fails the comparison.
            events.push_back(std::string(name(t)) + (sender == lastMade ? "" : "(other sender)"));
        });
        lastMade = b.get();
        (parent ? parent : scene.get())->addChild(b);
        return b;
    }

    // Draws the scene anew, so a test can change the button and read the result at once. Frame
    // rows count down from the top while y counts up, hence the flip: with a height of 640, y =
    // 100 reads row 539.
    Color4B pixel(float x, float y) {
        Director::getInstance()->drawScene();
        const Image& f = Director::getInstance()->getFrame();
        return f.at(int(x), f.height - 1 - int(y));
    }

    std::vector<std::string> events;
    // Compared but not dereferenced, so it may outlast the button it points to.
    Ref* lastMade = nullptr;
};

TEST_F(ButtonTest, ContentSizeIsTheNormalPictureAndChangesWithIt) {
    RefPtr<Button> b = makeButton();
    EXPECT_EQ(b->getContentSize(), Size(100, 40));
    // The centred anchor is what makes setPosition(200, 100) in makeButton the middle of the
    // button.
    EXPECT_EQ(b->getAnchorPoint(), Vec2(0.5f, 0.5f));
    assets.picture("b/big.png", 60, 60);
    b->loadTextures("b/big.png", "b/pressed.png", "");
    EXPECT_EQ(b->getContentSize(), Size(60, 60));
    // The empty path takes away the disabled picture that makeButton had loaded.
    EXPECT_EQ(b->getDisabledPicture(), nullptr);
    // A pressed picture of another size stays centred on the button.
    EXPECT_EQ(b->getPressedPicture()->getPosition(), Vec2(30, 30));
}

TEST_F(ButtonTest, PicturesFromSpriteFrames) {
    Image sheet(64, 32);
    auto tex = makeRef<Texture2D>(std::move(sheet));
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create(tex, {0, 0, 20, 10}), "up.png");
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create(tex, {20, 0, 30, 12}), "down.png");
    // The last argument makes the names refer to sprite frames. Neither name is registered as a
    // picture file, so the sizes below come from the frames' rectangles on the 64 x 32 sheet.
    RefPtr<Button> b = Button::create("up.png", "down.png", "", true);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->getContentSize(), Size(20, 10));
    ASSERT_NE(b->getPressedPicture(), nullptr);
    EXPECT_EQ(b->getPressedPicture()->getContentSize(), Size(30, 12));
}

TEST_F(ButtonTest, MissingPictureIsLoggedAndTheButtonStillWorks) {
    RefPtr<Button> b = Button::create();
    // Named before loading, because the log line is expected to carry the button's name along with
    // the path.
    b->setName("lonely");
    b->loadTextures("b/nothere.png", "b/pressed.png", "");
    EXPECT_EQ(b->getNormalPicture(), nullptr);
    // The pressed path is a registered picture, yet the size stays zero: it follows the normal
    // picture alone.
    EXPECT_EQ(b->getContentSize(), Size(0, 0));
    EXPECT_GE(logs.count({"lonely", "b/nothere.png"}), 1u) << logs.dump();
}

// Phases reported for touch paths over the 150..250 x 80..120 button.
struct PathCase {
    const char* what;
    std::vector<std::pair<TouchPhase, Vec2>> path;
    // The words the listener of makeButton writes, in order; empty when the button must not take
    // the touch at all.
    std::vector<std::string> reported;
};

// The place of the release decides the outcome: x = 300 is 50 points past the right edge and gives
// cancelled, while coming back to (210, 90) first gives ended. Moves are reported off the button
// too, once it has taken the touch. The corners (150, 80) and (250, 120) count as inside, x = 251
// does not.
TEST_F(ButtonTest, ReportsPhasesEndedOnlyWhenReleasedOnIt) {
    const std::vector<PathCase> cases = {
        {"tap in the middle", {{TouchPhase::Began, {200, 100}}, {TouchPhase::Ended, {200, 100}}}, {"began", "ended"}},
        {"tap on the edge", {{TouchPhase::Began, {150, 80}}, {TouchPhase::Ended, {250, 120}}}, {"began", "ended"}},
        {"dragged off and released",
         {{TouchPhase::Began, {200, 100}}, {TouchPhase::Moved, {300, 100}}, {TouchPhase::Ended, {300, 100}}},
         {"began", "moved", "cancelled"}},
        {"dragged off and back",
         {{TouchPhase::Began, {200, 100}}, {TouchPhase::Moved, {300, 100}}, {TouchPhase::Moved, {210, 90}},
          {TouchPhase::Ended, {210, 90}}},
         {"began", "moved", "moved", "ended"}},
        {"cancelled by the system", {{TouchPhase::Began, {200, 100}}, {TouchPhase::Cancelled, {200, 100}}},
         {"began", "cancelled"}},
        {"began beside it", {{TouchPhase::Began, {251, 100}}, {TouchPhase::Moved, {200, 100}},
                             {TouchPhase::Ended, {200, 100}}}, {}},
    };
    RefPtr<Button> b = makeButton();
    // One button serves all the paths, so a highlight or a touch left over from one case would
    // spoil the next.
    for (const auto& c : cases) {
        events.clear();
        for (const auto& [phase, at] : c.path) touch(phase, at.x, at.y);
        EXPECT_EQ(events, c.reported) << c.what;
        EXPECT_FALSE(b->isHighlighted()) << c.what;
    }
}

TEST_F(ButtonTest, ShowsThePressedPictureWhileHeldOverIt) {
    RefPtr<Button> b = makeButton();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(pixel(200, 100), (Color4B{0, 0, 255, 255}));
    touch(TouchPhase::Began, 200, 100);
    EXPECT_EQ(b->getCurrentPicture(), b->getPressedPicture());
    // The pressed picture is 10 points wider: it shows beyond the normal one's edge.
    EXPECT_EQ(pixel(200, 100), (Color4B{255, 0, 0, 255}));
    // Pressed covers x 145..255 and normal 150..250, so 147 is red only while the pressed picture
    // shows.
    EXPECT_EQ(pixel(147, 100), (Color4B{255, 0, 0, 255}));
    // The touch is still held here, but off the button: the normal picture returns and 147 shows
    // the black background again.
    touch(TouchPhase::Moved, 400, 100);
    EXPECT_EQ(b->getCurrentPicture(), b->getNormalPicture());
    EXPECT_EQ(pixel(147, 100), (Color4B{0, 0, 0, 255}));
    touch(TouchPhase::Moved, 200, 100);
    EXPECT_EQ(b->getCurrentPicture(), b->getPressedPicture());
    touch(TouchPhase::Ended, 200, 100);
    EXPECT_EQ(b->getCurrentPicture(), b->getNormalPicture());
}

TEST_F(ButtonTest, HitTestUsesTheWorldBoundingBox) {
    RefPtr<Node> holder = Node::create();
    holder->setPosition(100, 50);
    holder->setScale(2.0f);
    scene->addChild(holder);
    RefPtr<Button> b = makeButton(holder.get());
    // The holder's scale applies before its position: 100 + 2 * 50 = 200 and 50 + 2 * 25 = 100.
    b->setPosition(50, 25);  // world centre (200, 100), world size 200 x 80
    // Inside only in world space: x 101..299.
    tap(105, 100);
    EXPECT_EQ(events, (std::vector<std::string>{"began", "ended"}));
    events.clear();
    tap(305, 100);
    EXPECT_TRUE(events.empty());
}

TEST_F(ButtonTest, InvisibleDisabledOrUntouchableLetsTheTouchThrough) {
    // The extra parent lets the first case hide the button while its own visible flag stays set.
    RefPtr<Node> holder = Node::create();
    scene->addChild(holder);
    RefPtr<Button> b = makeButton(holder.get());
    // A listener behind the button sees every touch the button does not claim.
    int behind = 0;
    auto l = EventListenerTouchOneByOne::create();
    // Counts once per tap, as only the began phase calls it.
    l->onTouchBegan = [&](Touch*) { ++behind; return true; };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(l, 1);

    struct Case {
        const char* what;
        std::function<void()> set, undo;
    };
    const std::vector<Case> cases = {
        {"hidden ancestor", [&] { holder->setVisible(false); }, [&] { holder->setVisible(true); }},
        {"hidden", [&] { b->setVisible(false); }, [&] { b->setVisible(true); }},
        {"disabled", [&] { b->setEnabled(false); }, [&] { b->setEnabled(true); }},
        {"touch off", [&] { b->setTouchEnabled(false); }, [&] { b->setTouchEnabled(true); }},
    };
    // Each case taps twice, first with the condition set and then with it undone. behind is reset
    // only before the first tap, so a value still at 1 after the second shows that the button
    // claimed that one.
    for (const auto& c : cases) {
        behind = 0;
        events.clear();
        c.set();
        tap(200, 100);
        EXPECT_TRUE(events.empty()) << c.what;
        EXPECT_EQ(behind, 1) << c.what;
        c.undo();
        tap(200, 100);
        EXPECT_EQ(events, (std::vector<std::string>{"began", "ended"})) << c.what << " (undone)";
        EXPECT_EQ(behind, 1) << c.what << ": a claimed touch goes no further";
    }
    b->setEnabled(false);
    EXPECT_EQ(b->getCurrentPicture(), b->getDisabledPicture());
    EXPECT_EQ(pixel(200, 100), (Color4B{0, 255, 0, 255}));
}

TEST_F(ButtonTest, SwallowingLayerInFrontTakesTheTouchBehindItDoesNot) {
    RefPtr<Button> b = makeButton();
    // Order 1 leaves room on both sides: the layer starts at 2, in front, and later moves to 0,
    // behind.
    b->setLocalZOrder(1);
    RefPtr<Layer> layer = Layer::create();
    scene->addChild(layer, 2);  // in front of the button
    bool layerClaims = true;
    int layerTouches = 0;
    auto l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    // Counts before it answers, so a touch the layer is offered but declines is counted too. The
    // answer is read through a reference, so the test can change it between taps.
    l->onTouchBegan = [&](Touch*) { ++layerTouches; return layerClaims; };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, layer.get());

    tap(200, 100);
    EXPECT_EQ(layerTouches, 1);
    EXPECT_TRUE(events.empty()) << "the layer in front swallowed it";

    layerClaims = false;
    tap(200, 100);
    EXPECT_EQ(layerTouches, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"began", "ended"})) << "declined by the layer: the button gets it";

    // With the layer behind the button, the button swallows and the layer is not asked.
    layerClaims = true;
    events.clear();
    // The listener is not registered again: the new drawing order alone must change who is asked
    // first.
    layer->setLocalZOrder(0);
    tap(200, 100);
    EXPECT_EQ(events, (std::vector<std::string>{"began", "ended"}));
    EXPECT_EQ(layerTouches, 2);
}

TEST_F(ButtonTest, HandlerMayRemoveItsButtonAndARemovedButtonComesBackToLife) {
    RefPtr<Button> b = makeButton();
    // Dangles once the tap below has run the handler, so the button is looked up by name
    // afterwards.
    Button* raw = b.get();
    // Takes the place of the listener from makeButton. Both write to events, so if both ran, each
    // phase would appear twice.
    raw->addTouchEventListener([&](Ref* sender, TouchEventType t) {
        events.push_back(name(t));
        if (t == TouchEventType::Ended) static_cast<Node*>(sender)->removeFromParent();
    });
    b.reset();  // only the scene holds it: the removal in the handler frees it
    tap(200, 100);
    EXPECT_EQ(events, (std::vector<std::string>{"began", "ended"}));
    EXPECT_EQ(scene->getChildByName("btn"), nullptr);
    events.clear();
    // Nothing may be left in the dispatcher that still calls the freed button.
    tap(200, 100);
    EXPECT_TRUE(events.empty());

    // A button kept alive, removed (its listener goes) and added again takes touches again.
    RefPtr<Button> c = makeButton();
    c->removeFromParent();
    tap(200, 100);
    EXPECT_TRUE(events.empty());
    scene->addChild(c);
    tap(200, 100);
    EXPECT_EQ(events, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(ButtonTest, OpacityAndColourReachThePicture) {
    RefPtr<Button> b = makeButton();
    b->setOpacity(0);
    EXPECT_EQ(pixel(200, 100), (Color4B{0, 0, 0, 255}));
    b->setOpacity(255);
    // A black tint multiplies the blue to zero, giving the same pixel as opacity 0 did. The white
    // tint leaves the picture's own colour, which also shows that the opacity came back.
    b->setColor(Color3B{0, 0, 0});
    EXPECT_EQ(pixel(200, 100), (Color4B{0, 0, 0, 255}));
    b->setColor(Color3B::white());
    EXPECT_EQ(pixel(200, 100), (Color4B{0, 0, 255, 255}));
}

}  // namespace
