/*
 * Takes the application object through its start and checks the effects on the engine's
 * singletons. Each StartUp test runs the native hook in SetUp, casts the resulting instance to
 * AppShell, calls one of its life-cycle methods and reads the outcome from the director, the view
 * or the file utilities. The application outlives a test, while the director has to come in
 * without a view. Background and foreground calls are only tried after a launch that made a
 * running scene.
 */
#include "shell/app_shell.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "engine/actions/basic_actions.h"
#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/scene/application.h"
#include "engine/scene/director.h"
#include "engine/scene/view.h"
#include "shell/loading_layer.h"
#include "tests/support/engine_fixture.h"

namespace {

// Every test uses the process's one AppShell, made by the native hook.
TEST(NativeInitHook, LogsUnderMainAndMakesOneAppShell) {
    // Keeps level and tag but drops the text, so the wording of the message can change freely.
    std::vector<std::pair<eng::LogLevel, std::string>> lines;
    eng::LogSink old = eng::setLogSink([&](eng::LogLevel level, const std::string& tag, const std::string&) {
        lines.emplace_back(level, tag);
    });
    drawing_school_native_init(nullptr);
    eng::Application* first = eng::Application::getInstance();
    drawing_school_native_init(nullptr);
    // Restored before the first assertion: the sink holds a reference to the local vector, and an
    // ASSERT returning early would leave it installed after the vector is gone.
    eng::setLogSink(old);

    ASSERT_NE(first, nullptr);
    // Compares the exact dynamic type, so a class derived from AppShell would fail. Dereferencing
    // needs the null check above.
    EXPECT_EQ(typeid(*first), typeid(AppShell));
    EXPECT_EQ(eng::Application::getInstance(), first) << "a repeated call keeps the one instance";
    ASSERT_EQ(lines.size(), 2u) << "one line per call";
    for (auto& [level, tag] : lines) {
        EXPECT_EQ(level, eng::LogLevel::Debug);
        EXPECT_EQ(tag, "main");
    }
}

class StartUp : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        drawing_school_native_init(nullptr);
        app = dynamic_cast<AppShell*>(eng::Application::getInstance());
        // A fatal failure in SetUp keeps the test body from running, so the tests use app without
        // checking it.
        ASSERT_NE(app, nullptr);
    }
    eng::Director* director() { return eng::Director::getInstance(); }
    AppShell* app = nullptr;
};

TEST_F(StartUp, AsksForTheSurfaceAttributes) {
    // None of the six preset values equals the one expected below, so each check passes only if
    // the call wrote that field.
    eng::Application::setSurfaceAttributes({1, 1, 1, 1, 0, 0});
    app->initSurfaceAttributes();
    eng::SurfaceAttributes a = eng::Application::getSurfaceAttributes();
    EXPECT_EQ(a.redBits, 8);
    EXPECT_EQ(a.greenBits, 8);
    EXPECT_EQ(a.blueBits, 8);
    EXPECT_EQ(a.alphaBits, 8);
    EXPECT_EQ(a.depthBits, 24);
    EXPECT_EQ(a.stencilBits, 8);
}

TEST_F(StartUp, WithoutAViewMakesOneOfTheDesignSize) {
    ASSERT_EQ(director()->getView(), nullptr);
    EXPECT_TRUE(app->applicationDidFinishLaunching());
    eng::View* view = director()->getView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getFrameSize(), eng::Size(1136, 640));
    EXPECT_EQ(view->getDesignResolutionSize(), eng::Size(1136, 640));
    // Frame and design size are equal, so both scales are 1136/1136 and 640/640.
    EXPECT_FLOAT_EQ(view->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(view->getScaleY(), 1.0f);
}

TEST_F(StartUp, KeepsTheHostsViewAndConfiguresEverything) {
    // Every setting starts at a value that launching has to change (design size, stats, interval)
    // or has to keep (frame size, the two search paths).
    eng::RefPtr<eng::View> hostView = eng::View::createWithRect("host", eng::Rect(0, 0, 1920, 1080));
    hostView->setDesignResolutionSize(800, 600, eng::ResolutionPolicy::ExactFit);
    director()->setView(hostView);
    director()->setDisplayStats(true);
    director()->setAnimationInterval(1.0 / 30);
    eng::FileUtils::getInstance()->addSearchPath("/app/base/");
    eng::FileUtils::getInstance()->addSearchPath("/app/more/");
    std::vector<eng::Scene*> shown;
    // Registered before the launch, or the first scene would go unrecorded.
    director()->setSceneChangedCallback([&](eng::Scene* s) { shown.push_back(s); });

    EXPECT_TRUE(app->applicationDidFinishLaunching());

    EXPECT_EQ(director()->getView(), hostView.get()) << "no second view";
    EXPECT_EQ(hostView->getFrameSize(), eng::Size(1920, 1080));
    EXPECT_EQ(hostView->getDesignResolutionSize(), eng::Size(1136, 640));
    // Each axis has its own scale, about 1.690 across and 1.6875 up, so the whole design area
    // stays visible.
    EXPECT_FLOAT_EQ(hostView->getScaleX(), 1920.0f / 1136.0f);
    EXPECT_FLOAT_EQ(hostView->getScaleY(), 1080.0f / 640.0f);
    EXPECT_EQ(director()->getVisibleSize(), eng::Size(1136, 640));
    EXPECT_FALSE(director()->isDisplayStats());
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60);
    EXPECT_EQ(eng::FileUtils::getInstance()->getSearchPaths(),
              (std::vector<std::string>{"/app/base/", "/app/more/", "res"}))
        << "res goes after the host's paths";

    eng::Scene* first = director()->getRunningScene();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(typeid(*first), typeid(LoadingLayer));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], first);
}

TEST_F(StartUp, BackgroundStopsTheLoopAndForegroundRestartsIt) {
    ASSERT_TRUE(app->applicationDidFinishLaunching());
    eng::Scene* scene = director()->getRunningScene();
    ASSERT_NE(scene, nullptr);
    // Something that shows whether time passes: a node moving 60 points a second.
    eng::RefPtr<eng::Node> probe = eng::Node::create();
    scene->addChild(probe);
    probe->runAction(eng::MoveBy::create(10.0f, {600, 0}));
    const float dt = 1.0f / 60;
    ASSERT_TRUE(director()->tick(dt));
    // The first tick may only start the move. The check that x is above 0 proves the probe moves
    // at all; without it the standstill below would prove nothing.
    ASSERT_TRUE(director()->tick(dt));
    const float xBefore = probe->getPositionX();
    const uint64_t framesBefore = director()->getTotalFrames();
    EXPECT_GT(xBefore, 0.0f);

    app->applicationDidEnterBackground();
    EXPECT_FALSE(director()->isAnimating());
    // Half a second of refused ticks: had they counted, the probe would have moved about 30
    // points, well short of the end of its move.
    for (int i = 0; i < 30; ++i) EXPECT_FALSE(director()->tick(dt));
    EXPECT_EQ(probe->getPositionX(), xBefore) << "no action ran while in the background";
    EXPECT_EQ(director()->getTotalFrames(), framesBefore) << "no frame drawn while in the background";

    app->applicationWillEnterForeground();
    EXPECT_TRUE(director()->isAnimating());
    EXPECT_EQ(director()->getRunningScene(), scene) << "the same scene runs on";
    EXPECT_TRUE(director()->tick(dt));
    EXPECT_GT(probe->getPositionX(), xBefore);
    // Exactly one more frame, so the 30 refused ticks are not made up for later.
    EXPECT_EQ(director()->getTotalFrames(), framesBefore + 1);
}

}  // namespace
