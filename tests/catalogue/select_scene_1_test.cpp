// The category wheel: what it builds, the turn buttons and their limits, the
// front-window pick on touch-down, and where "return" and a pick lead.
#include "catalogue/select_scene_1.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/event_dispatcher.h"
#include "engine/input/touch_listener.h"
#include "engine/io/file_utils.h"
#include "shell/hello_world.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

namespace cataloguetest {
namespace {

class WheelTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        wheel = enterWheel();
        ASSERT_TRUE(wheel);
    }

    eng::Sprite* card(int tag) const { return dynamic_cast<eng::Sprite*>(wheel->wheel->getChildByTag(tag)); }
    eng::Button* button(const std::string& name) const {
        return dynamic_cast<eng::Button*>(wheel->rootNode->getChildByName(name));
    }
    // A design point on the card's picture pixel (column x, row y from the top).
    Vec2 onCard(int tag, float x, float y) const {
        eng::Sprite* c = card(tag);
        return c->convertToWorldSpace({x + 0.5f, c->getContentSize().height - y - 0.5f});
    }
    Vec2 cardCentre(int tag) const {
        const eng::Size& cs = card(tag)->getContentSize();
        return card(tag)->convertToWorldSpace({cs.width / 2, cs.height / 2});
    }
    // Turns with "next" n times, each turn run to its end.
    void next(int n) {
        for (int i = 0; i < n; ++i) {
            tapNode(button("next"));
            tick();
            director()->tick(0.5f);  // the turn's first step starts it; one long step ends it
        }
    }
    void touchDown(Vec2 at) { touch(eng::TouchPhase::Began, at); }

    SelectScene_1* wheel = nullptr;
};

TEST_F(WheelTest, BuildsTheWheelWithCategoryOneInFront) {
    EXPECT_EQ(wheel->rootNode->getName(), "SelectScene_1") << "the root of select_1/SelectScene_1.csb";
    EXPECT_EQ(wheel->rootNode->getParent(), wheel);
    ASSERT_TRUE(wheel->wheel);
    EXPECT_EQ(wheel->wheel, wheel->rootNode->getChildByName("node"));
    EXPECT_EQ(wheel->selectedCategory, card(101));
    EXPECT_EQ(wheel->prevButton, button("prev"));
    EXPECT_EQ(wheel->nextButton, button("next"));
    ASSERT_TRUE(button("return"));
    for (int tag = 101; tag <= 106; ++tag) {
        ASSERT_TRUE(card(tag)) << tag;
        EXPECT_EQ(card(tag)->getScale(), tag == 101 ? 1.0f : 0.8f) << tag;
    }
    EXPECT_EQ(wheel->rootNode->getChildByName("bg_1")->getLocalZOrder(), -2);
    size_t clouds = 0;
    for (const auto& c : wheel->rootNode->getChildren()) clouds += c->getLocalZOrder() == -1;
    EXPECT_EQ(clouds, 1u);
    EXPECT_EQ(clicks(), 0u);
}

// The scene file may bring an "ok" button; it is taken off before anything shows.
TEST_F(WheelTest, AnOkButtonOfTheSceneFileNeverShows) {
    std::string text = testsupport::readFile(std::string(DS_SOURCE_DIR) + "/res/select_1/SelectScene_1.csb");
    const std::string anchor = "\"children\": [\n";
    ASSERT_NE(text.find(anchor), std::string::npos);
    text.insert(text.find(anchor) + anchor.size(),
                "{\"kind\": \"button\", \"name\": \"ok\", \"normal\": \"return_1.png\", \"position\": [568, 320]},\n");
    tmp.write("override/select_1/SelectScene_1.csb", text);
    eng::FileUtils::getInstance()->setSearchPaths({tmp.path() + "/override", std::string(DS_SOURCE_DIR) + "/res"});
    ASSERT_TRUE(eng::findNodeByName(eng::loadSceneFile(SelectScene_1::kSceneFile).get(), "ok")) << "the fixture has one";

    wheel = enterWheel();
    ASSERT_TRUE(wheel);
    EXPECT_EQ(eng::findNodeByName(running(), "ok"), nullptr);
    EXPECT_TRUE(button("prev") && button("next") && button("return"));
}

struct LimitCase {
    const char* what;
    int turnsFirst;  // "next" presses before the one checked
    const char* pressed;
};

TEST_F(WheelTest, PrevAtTheFirstAndNextAtTheLastOnlyClick) {
    const LimitCase cases[] = {{"prev with category 1 in front", 0, "prev"}, {"next with category 6 in front", 5, "next"}};
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        wheel = enterWheel();
        next(c.turnsFirst);
        ASSERT_EQ(wheel->selectedCategory->getTag(), 101 + c.turnsFirst);
        const float rotation = wheel->wheel->getRotation();
        const size_t before = clicks();
        tapNode(button(c.pressed));
        EXPECT_EQ(clicks(), before + 1);
        EXPECT_EQ(wheel->selectedCategory->getTag(), 101 + c.turnsFirst);
        EXPECT_EQ(wheel->wheel->getNumberOfRunningActions(), 0u);
        for (int tag = 101; tag <= 106; ++tag) EXPECT_EQ(card(tag)->getNumberOfRunningActions(), 0u) << tag;
        EXPECT_TRUE(button("prev")->isTouchEnabled() && button("next")->isTouchEnabled());
        tick();
        director()->tick(0.5f);
        EXPECT_EQ(wheel->wheel->getRotation(), rotation);
        EXPECT_TRUE(logs.errors().empty()) << "a limit is no fault: " << logs.dump();
    }
}

TEST_F(WheelTest, NextTurnsSeventeenDegreesInFourTenthsWithTheButtonsOffUntilTheEnd) {
    tapNode(button("next"));
    EXPECT_EQ(clicks(), 1u);
    EXPECT_EQ(wheel->selectedCategory, card(102)) << "the selection changes at once";
    EXPECT_FALSE(button("prev")->isTouchEnabled());
    EXPECT_FALSE(button("next")->isTouchEnabled());

    ticks(13);  // 0.2 s: half way
    EXPECT_NEAR(wheel->wheel->getRotation(), -8.5f, 0.6f);
    EXPECT_GT(card(102)->getScale(), 0.85f);
    EXPECT_LT(card(102)->getScale(), 0.95f);
    EXPECT_LT(card(101)->getScale(), 0.95f);
    EXPECT_FALSE(button("next")->isTouchEnabled());

    ticks(13);  // past 0.4 s
    EXPECT_FLOAT_EQ(wheel->wheel->getRotation(), -17.0f);
    for (int tag = 101; tag <= 106; ++tag) EXPECT_FLOAT_EQ(card(tag)->getScale(), tag == 102 ? 1.0f : 0.8f) << tag;
    EXPECT_TRUE(button("prev")->isTouchEnabled());
    EXPECT_TRUE(button("next")->isTouchEnabled());
    // The picture now at the top is 102, upright in the middle of the screen.
    EXPECT_NEAR(cardCentre(102).x, 568.0f, 0.05f);

    tapNode(button("prev"));
    EXPECT_EQ(wheel->selectedCategory, card(101));
    ticks(26);
    EXPECT_NEAR(wheel->wheel->getRotation(), 0.0f, 1e-4f);
    for (int tag = 101; tag <= 106; ++tag) EXPECT_FLOAT_EQ(card(tag)->getScale(), tag == 101 ? 1.0f : 0.8f) << tag;
}

TEST_F(WheelTest, NextPressedTwiceQuicklyTurnsOnce) {
    tapNode(button("next"));
    ticks(6);
    tapNode(button("next"));
    EXPECT_EQ(clicks(), 1u) << "the second press does not reach the button";
    EXPECT_EQ(wheel->selectedCategory, card(102));
    ticks(40);
    EXPECT_FLOAT_EQ(wheel->wheel->getRotation(), -17.0f);
    EXPECT_EQ(wheel->selectedCategory, card(102));
}

TEST_F(WheelTest, ReturnOpensTheMainMenu) {
    tapNode(button("return"));
    EXPECT_EQ(clicks(), 1u);
    tick();
    EXPECT_TRUE(runningLayer<HelloWorld>());
}

TEST_F(WheelTest, OnlyTheOpaquePartOfThePictureInTheFrontWindowOpens) {
    // Every card has a transparent margin; its top-left pixel lies in it.
    ASSERT_EQ(card(101)->getPictureAlphaAt(2, 2), 0);
    ASSERT_NE(card(101)->getPictureAlphaAt(135, 135), 0);
    const struct {
        const char* what;
        Vec2 at;
    } cases[] = {
        {"the opaque middle of a card beside the window", cardCentre(102)},
        {"a transparent corner of the front card", onCard(101, 2, 2)},
        {"the empty sky above the wheel", {568, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        touchDown(c.at);
        touch(eng::TouchPhase::Ended, c.at);
        tick();
        EXPECT_EQ(runningLayer<SelectScene_1>(), wheel);
        EXPECT_EQ(clicks(), 0u);
    }
}

// The pick goes by where the pictures are on screen: the wheel is set where
// `turns` presses of "next" leave it (the turn itself is tested above).
TEST_F(WheelTest, TheFrontPictureOpensItsCategoryOnTouchDown) {
    for (int turns = 0; turns < 6; ++turns) {
        SCOPED_TRACE("category " + std::to_string(turns + 1));
        wheel = enterWheel();
        wheel->wheel->setRotation(-17.0f * float(turns));
        const int tag = 101 + turns;
        const size_t before = clicks();
        const Vec2 centre = cardCentre(tag);
        touchDown(centre);  // no lift: the pick is on the way down
        EXPECT_EQ(clicks(), before + 1);
        EXPECT_TRUE(director()->isReplacePending());
        tick();
        auto* list = runningLayer<SelectScene_2>();
        ASSERT_TRUE(list);
        EXPECT_EQ(list->categoryNumber, turns + 1);
        touch(eng::TouchPhase::Ended, centre);
    }
}

// The band is the only test of position: a card just inside it opens, one at
// its edge does not. The wheel is moved sideways by hand (unturned, so the
// centre's x is exactly the wheel's).
TEST_F(WheelTest, TheFrontWindowIsStrictlyBetween518And618) {
    struct Case {
        float centreX;
        bool opens;
    } cases[] = {{568, true}, {518.01f, true}, {617.99f, true}, {518, false}, {618, false}, {500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("centre at x = " + std::to_string(c.centreX));
        wheel = enterWheel();
        wheel->wheel->setPositionX(c.centreX);
        ASSERT_EQ(wheel->wheel->convertToWorldSpace(card(101)->getPosition()).x, c.centreX);
        touchDown(cardCentre(101));
        tick();
        EXPECT_EQ(runningLayer<SelectScene_2>() != nullptr, c.opens);
        touch(eng::TouchPhase::Ended, {0, 0});
    }
}

// The listener does not swallow: a listener asked after it still gets the
// touch, and the wheel claims every touch that begins, picked or not.
TEST_F(WheelTest, TheTouchListenerClaimsEveryTouchAndSwallowsNone) {
    int behind = 0;
    auto after = eng::EventListenerTouchOneByOne::create();
    after->onTouchBegan = [&](eng::Touch*) {
        ++behind;
        return false;
    };
    director()->getEventDispatcher()->addEventListenerWithFixedPriority(after, 1);
    touchDown({568, 600});
    touch(eng::TouchPhase::Ended, {568, 600});
    EXPECT_EQ(behind, 1);
    eng::Touch t;
    t.location_ = {568, 600};
    EXPECT_TRUE(wheel->onTouchBegan(&t));
    t.location_ = onCard(101, 2, 2);
    EXPECT_TRUE(wheel->onTouchBegan(&t));
    director()->getEventDispatcher()->removeEventListener(after.get());
}

}  // namespace
}  // namespace cataloguetest
