#pragma once
// A running scene driven frame by frame at 1/60 s, and a probe action that
// records the progress values it is given.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/actions/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {

constexpr float kFrame = 1.0f / 60.0f;

class RunningScene : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        runScene();
    }
    // Frames are numbered from 1; `frame` is the number of the frame being run.
    void tick(float dt = kFrame) {
        ++frame;
        Director::getInstance()->tick(dt);
    }
    void ticks(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) tick(dt);
    }
    RefPtr<Node> addNode(Vec2 at = {}) {
        auto n = Node::create();
        n->setPosition(at);
        scene->addChild(n);
        return n;
    }
    ActionManager* actions() { return Director::getInstance()->getActionManager(); }
    Scheduler* scheduler() { return Director::getInstance()->getScheduler(); }

    int frame = 0;
};

// Records every update(t) with the frame it came in.
class Probe : public ActionInterval {
public:
    struct Call {
        int frame;
        float t;
    };
    static RefPtr<Probe> create(float duration, const int* frame, std::vector<Call>* log) {
        RefPtr<Probe> p(new Probe());
        p->initWithDuration(duration);
        p->frame_ = frame;
        p->log_ = log;
        return p;
    }
    RefPtr<Action> clone() const override { return create(duration_, frame_, log_); }
    RefPtr<Action> reverse() const override { return clone(); }
    void update(float t) override { log_->push_back({*frame_, t}); }

private:
    const int* frame_ = nullptr;
    std::vector<Call>* log_ = nullptr;
};

// A node that reports its destruction.
class WatchedNode : public Node {
public:
    explicit WatchedNode(bool* gone) : gone_(gone) {}
    ~WatchedNode() override { *gone_ = true; }
    static RefPtr<WatchedNode> create(bool* gone) { return RefPtr<WatchedNode>(new WatchedNode(gone)); }

private:
    bool* gone_;
};

}  // namespace eng::test
