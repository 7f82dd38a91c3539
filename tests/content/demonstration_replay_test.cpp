// Every lesson step played through the game's own stroke actions, item after
// item the way the demonstration chains them, at 60 frames per second: what
// the pen draws into the stencil must lie on the step picture's lines and
// uncover all of them.
#include <gtest/gtest.h>

#include <deque>

#include "engine/actions/actions.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/draw_node.h"
#include "engine/scene/scene.h"
#include "lessons/actions/move_curve.h"
#include "lessons/actions/move_oval.h"
#include "lessons/actions/move_straight_line.h"
#include "lessons/data_manager.h"
#include "tests/content/lesson_assets.h"

namespace {

using namespace content_test;
using eng::RefPtr;
using eng::Vec2;

// One step's strokes, each item started by the previous one's call-back.
class StepPlayer {
public:
    StepPlayer(eng::Node* pen, eng::DrawNode* draw, std::vector<MyData> strokes)
        : pen_(pen), draw_(draw), strokes_(strokes.begin(), strokes.end()) {}
    void start() { next(); }
    bool finished() const { return finished_; }

private:
    float seconds() const { return current_.time * 0.6f; }
    bool startIfEmpty() {
        if (!current_.pointVector.empty()) return false;
        next();
        return true;
    }
    void next() {
        if (strokes_.empty()) {
            finished_ = true;
            return;
        }
        current_ = strokes_.front();
        strokes_.pop_front();
        switch (current_.type) {
            case 1: ellipse(false); break;
            case 2:
                pen_->setPosition(current_.startPoint);
                current_.pointVector.erase(current_.pointVector.begin());
                segment();
                break;
            case 3: curve(); break;
            case 4: ellipse(true); break;
            default: next(); break;
        }
    }
    void ellipse(bool partial) {
        if (startIfEmpty()) return;
        pen_->stopAllActions();
        Vec2 ax = current_.pointVector.front();
        auto oval = MoveOval::create(seconds(), OvalConfig{current_.startPoint, ax.x, ax.y, true});
        oval->setS_Size(current_.size);
        oval->setC_color4f(current_.color);
        oval->setDraw(draw_);
        oval->angleConversion(current_.angle);
        pen_->runAction(eng::Sequence::create(oval, eng::CallFunc::create([this, partial] { ellipse(partial); })));
        if (partial) {
            // The arc is cut when endTime x 0.6 s have passed.
            pen_->runAction(eng::Sequence::create(eng::DelayTime::create(current_.endTime * 0.6f),
                                                  eng::CallFunc::create([this] {
                                                      pen_->stopAllActions();
                                                      ellipse(true);
                                                  })));
        }
        current_.pointVector.erase(current_.pointVector.begin());
    }
    void segment() {
        if (startIfEmpty()) return;
        pen_->stopAllActions();
        auto line = MoveStraightLine::create(seconds(), current_.pointVector.front(), draw_);
        line->setC_color4f(current_.color);
        line->setS_Size(current_.size);
        pen_->runAction(eng::Sequence::create(line, eng::CallFunc::create([this] { segment(); })));
        current_.pointVector.erase(current_.pointVector.begin());
    }
    void curve() {
        if (startIfEmpty()) return;
        pen_->stopAllActions();
        std::vector<Vec2> points = current_.pointVector;
        current_.pointVector.clear();
        auto c = MoveCurve::create(seconds(), points, 0);
        c->setS_Size(current_.size);
        c->setC_color4f(current_.color);
        c->setDraw(draw_);
        pen_->runAction(eng::Sequence::create(c, eng::CallFunc::create([this] { curve(); })));
    }

    eng::Node* pen_;
    eng::DrawNode* draw_;
    std::deque<MyData> strokes_;
    MyData current_;
    bool finished_ = false;
};

struct LessonId {
    int category, lesson;
};

class DemonstrationReplay : public ::testing::TestWithParam<LessonId> {
protected:
    void SetUp() override {
        eng::FileUtils::getInstance()->setSearchPaths({resDir()});
        eng::Director::reset();
        scene = eng::Scene::create();
        eng::Director::getInstance()->runWithScene(scene);
    }
    void TearDown() override {
        scene.reset();
        eng::Director::reset();
    }
    RefPtr<eng::Scene> scene;
};

TEST_P(DemonstrationReplay, PenStaysOnTheLinesAndUncoversThemAll) {
    const LessonId id = GetParam();
    const std::string cl = std::to_string(id.category) + "/" + std::to_string(id.lesson);
    DataManager data("iearnDrawing/" + cl);
    const std::vector<Alpha> pictures = loadNumbered(resDir() + "/iearnDrawing/" + cl);
    ASSERT_EQ(int(pictures.size()), data.stepCount);

    for (int s = 0; s < data.stepCount; ++s) {
        SCOPED_TRACE("step " + std::to_string(s + 1));
        std::vector<MyData> strokes;
        for (MyData d = data.getData(); d.type != int32_t(StrokeType::EndOfStep); d = data.getData()) strokes.push_back(d);

        auto pen = eng::Node::create();
        auto draw = eng::DrawNode::create();
        draw->setRecordSegments(true);
        scene->addChild(draw);
        scene->addChild(pen);
        StepPlayer player(pen.get(), draw.get(), strokes);
        player.start();
        for (int frame = 0; frame < 60 * 300 && !player.finished(); ++frame) eng::Director::getInstance()->tick(1.0f / 60);
        ASSERT_TRUE(player.finished()) << "the step never ends";

        const Alpha& pic = pictures[size_t(s)];
        int off = 0;
        for (const auto& seg : draw->getRecordedSegments())
            for (Vec2 p : {seg.a, seg.b})
                if (!nearInk(pic, toPixel(pic, p), 3.0f) && off++ < 3)
                    ADD_FAILURE() << "the pen drew at (" << p.x << ", " << p.y << "), off the line";
        EXPECT_EQ(off, 0);

        int hidden = 0;
        for (int y = 0; y < pic.h; ++y)
            for (int x = 0; x < pic.w; ++x) {
                if (!pic.at(x, y)) continue;
                Vec2 d = toDesign(pic, float(x) + 0.5f, float(y) + 0.5f);
                if (draw->getLayer().alphaAt(d) < 250 && hidden++ < 3)
                    ADD_FAILURE() << "line pixel at (" << d.x << ", " << d.y << ") stays hidden";
            }
        EXPECT_EQ(hidden, 0);
        pen->removeFromParent();
        draw->removeFromParent();
    }
}

std::vector<LessonId> allLessons() {
    std::vector<LessonId> v;
    for (int c = 1; c <= 6; ++c)
        for (int l = 1; l <= 6; ++l) v.push_back({c, l});
    return v;
}

INSTANTIATE_TEST_SUITE_P(AllLessons, DemonstrationReplay, ::testing::ValuesIn(allLessons()),
                         [](const ::testing::TestParamInfo<LessonId>& info) {
                             return "C" + std::to_string(info.param.category) + "L" + std::to_string(info.param.lesson);
                         });

}  // namespace
