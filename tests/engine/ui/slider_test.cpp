// Sliders: percent, the thumb's place, dragging it, and the progress picture.
#include <gtest/gtest.h>

#include "engine/input/event_dispatcher.h"
#include "engine/input/touch_listener.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "engine/ui/slider.h"
#include "tests/engine/input/furniture_fixture.h"

using namespace eng;
using namespace furniture_test;

namespace {

class SliderTest : public FurnitureTest {
protected:
    // A 200 x 20 bar with its left edge at x = 100, centred on y = 50; the
    // 20 x 30 thumb at 50 % sits at x = 200.
    RefPtr<Slider> makeSlider() {
        assets.picture("s/bar.png", 200, 20, {0, 0, 255, 255});
        assets.picture("s/progress.png", 200, 20, {255, 0, 0, 255});
        assets.picture("s/thumb.png", 20, 30, {0, 255, 0, 255});
        RefPtr<Slider> s = Slider::create("s/bar.png", "s/progress.png", "s/thumb.png");
        EXPECT_TRUE(s);
        s->setPosition(200, 50);
        s->setPercent(50);
        s->setPercentChangedCallback([this](Slider*, int p) { changes.push_back(p); });
        scene->addChild(s);
        return s;
    }
    Color4B pixel(float x, float y) {
        Director::getInstance()->drawScene();
        const Image& f = Director::getInstance()->getFrame();
        return f.at(int(x), f.height - 1 - int(y));
    }
    std::vector<int> changes;
};

TEST_F(SliderTest, PercentIsClampedAndPlacesTheThumb) {
    RefPtr<Slider> s = makeSlider();
    EXPECT_EQ(s->getContentSize(), Size(200, 20));
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {37, 37}, {100, 100}, {-5, 0}, {140, 100}};
    for (auto [set, expected] : cases) {
        s->setPercent(set);
        EXPECT_EQ(s->getPercent(), expected) << set;
        EXPECT_FLOAT_EQ(s->getThumbRect().getMidX(), 2.0f * expected) << set;
    }
    EXPECT_TRUE(changes.empty()) << "setting the percent in code reports nothing";
}

TEST_F(SliderTest, DraggingTheThumbChangesThePercent) {
    RefPtr<Slider> s = makeSlider();
    // Grabbed 5 points right of the thumb's centre: no jump at the start.
    touch(TouchPhase::Began, 205, 50);
    EXPECT_EQ(s->getPercent(), 50);
    touch(TouchPhase::Moved, 245, 55);  // thumb centre to 240: 70 %
    EXPECT_EQ(s->getPercent(), 70);
    touch(TouchPhase::Moved, 1000, 50);  // beyond the end
    EXPECT_EQ(s->getPercent(), 100);
    touch(TouchPhase::Ended, 0, 50);  // released far left: the drag still counts
    EXPECT_EQ(s->getPercent(), 0);
    EXPECT_EQ(changes, (std::vector<int>{70, 100, 0}));
}

TEST_F(SliderTest, ATouchBesideTheThumbIsNotTaken) {
    RefPtr<Slider> s = makeSlider();
    int behind = 0;
    auto l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*) { ++behind; return true; };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(l, 1);
    touch(TouchPhase::Began, 120, 50);  // on the bar, far from the thumb
    touch(TouchPhase::Moved, 150, 50);
    touch(TouchPhase::Ended, 150, 50);
    EXPECT_EQ(s->getPercent(), 50);
    EXPECT_EQ(behind, 1);
    s->setEnabled(false);
    touch(TouchPhase::Began, 200, 50);
    touch(TouchPhase::Moved, 250, 50);
    touch(TouchPhase::Ended, 250, 50);
    EXPECT_EQ(s->getPercent(), 50) << "a disabled slider is not dragged";
    EXPECT_EQ(behind, 2);
}

TEST_F(SliderTest, ProgressIsDrawnUpToThePercent) {
    RefPtr<Slider> s = makeSlider();
    s->setPercent(25);  // progress covers x 100..150, thumb at 140..160
    EXPECT_EQ(pixel(120, 50), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(pixel(170, 50), (Color4B{0, 0, 255, 255}));
    EXPECT_EQ(pixel(150, 62), (Color4B{0, 255, 0, 255})) << "the thumb is taller than the bar";
    s->setPercent(0);
    EXPECT_EQ(pixel(120, 50), (Color4B{0, 0, 255, 255}));
}

}  // namespace
