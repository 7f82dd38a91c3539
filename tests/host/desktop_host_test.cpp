// The desktop host's loop on SDL's dummy video driver: no screen needed.
#include "host/desktop/desktop_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <typeinfo>

#include "engine/input/event_dispatcher.h"
#include "engine/input/touch.h"
#include "engine/input/touch_listener.h"
#include "engine/io/file_utils.h"
#include "engine/base/native_bridge.h"
#include "engine/scene/director.h"
#include "host/common/host_activity.h"
#include "platform/platform_system.h"
#include "shell/loading_layer.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/files.h"

namespace {

// Gives each test a host already open on a temporary data folder. Input is simulated by putting
// SDL events in the queue; nothing reacts to them until the next step(), which is why the tests
// push first and check after stepping.
class DesktopHostTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver that the environment already names, so a run can
        // still choose a real one. Both are set before open() because SDL reads them when video
        // and audio start.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        EngineTest::SetUp();
        host::DesktopSettings s;
        s.dataDir = dataDir.path();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use
        // host.window() without checking it again.
        ASSERT_TRUE(host.open(s));
        ASSERT_NE(host.window(), nullptr);
    }

    // SDL copies the event into its queue, so the address of the parameter is enough.
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on error.
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void pushWindow(Uint8 event, int w = 0, int h = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(host.window());
        e.window.event = event;
        e.window.data1 = w;
        e.window.data2 = h;
        push(e);
    }
    void pushMouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(host.window());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        // SDL_Event is a union, and a motion event's state lies over the button number written
        // above, so this part must come last. The left button mask makes the movement a drag.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
        }
        push(e);
    }
    bool step() { return host.step(1.0f / 60); }

    // Declared before the host, so it is destroyed after it: the folder is still there while the
    // host shuts down.
    testsupport::TempDir dataDir;
    host::DesktopHost host;
};

TEST_F(DesktopHostTest, StartsTheGameInAWindowOfTheDesignSize) {
    int w = 0, h = 0;
    SDL_GetWindowSize(host.window(), &w, &h);
    EXPECT_EQ(w, 1136);
    EXPECT_EQ(h, 640);
    EXPECT_TRUE(SDL_GetWindowFlags(host.window()) & SDL_WINDOW_RESIZABLE);
    ASSERT_TRUE(step());
    eng::Director* d = eng::Director::getInstance();
    ASSERT_NE(d->getRunningScene(), nullptr);
    // typeid of the dereferenced pointer compares the exact class, so a scene merely derived from
    // LoadingLayer would fail.
    EXPECT_EQ(typeid(*d->getRunningScene()), typeid(LoadingLayer));
    EXPECT_EQ(d->getFrame().width, 1136);
    EXPECT_EQ(d->getFrame().height, 640);
    EXPECT_EQ(d->getView()->getFrameSize(), eng::Size(1136, 640));
    // The folder is handed over without a closing slash and must come back with one.
    EXPECT_EQ(eng::FileUtils::getInstance()->getWritablePath(), dataDir.path() + "/");
}

// The window counts y downwards from the top, the design canvas upwards from the bottom. Each axis
// has its own scale: 1136/1920 for x and 640/1080 for y. So (1920, 0) becomes (1136, 640), (960,
// 540) becomes (568, 320) and (0, 1080) becomes (0, 0). The two scales differ slightly, and one
// shared scale would miss a corner by more than the tolerance.
TEST_F(DesktopHostTest, ResizedWindowKeepsMappingClicksToTheDesignCanvas) {
    ASSERT_TRUE(step());
    eng::Director* d = eng::Director::getInstance();
    std::vector<std::pair<eng::TouchPhase, eng::Vec2>> seen;
    eng::RefPtr<eng::EventListenerTouchOneByOne> l = eng::EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](eng::Touch* t) {
        seen.emplace_back(eng::TouchPhase::Began, t->getLocation());
        return true;
    };
    l->onTouchMoved = [&](eng::Touch* t) { seen.emplace_back(eng::TouchPhase::Moved, t->getLocation()); };
    l->onTouchEnded = [&](eng::Touch* t) { seen.emplace_back(eng::TouchPhase::Ended, t->getLocation()); };
    // The listener is tied to the running scene, so the step above has to come first.
    d->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, d->getRunningScene());

    // Only the event is sent and the SDL window keeps its size, so the new frame size has to come
    // from the event's data.
    pushWindow(SDL_WINDOWEVENT_SIZE_CHANGED, 1920, 1080);
    ASSERT_TRUE(step());
    EXPECT_EQ(d->getView()->getFrameSize(), eng::Size(1920, 1080));
    EXPECT_EQ(d->getFrame().width, 1136) << "the frame stays on the design canvas; the window stretches it";

    // All three wait in the queue and are handled by one step, in the order they were pushed.
    pushMouse(SDL_MOUSEBUTTONDOWN, 1920, 0);
    pushMouse(SDL_MOUSEMOTION, 960, 540);
    pushMouse(SDL_MOUSEBUTTONUP, 0, 1080);
    ASSERT_TRUE(step());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, eng::TouchPhase::Began);
    EXPECT_NEAR(seen[0].second.x, 1136, 1e-3);
    EXPECT_NEAR(seen[0].second.y, 640, 1e-3);
    EXPECT_EQ(seen[1].first, eng::TouchPhase::Moved);
    EXPECT_NEAR(seen[1].second.x, 568, 1e-3);
    EXPECT_NEAR(seen[1].second.y, 320, 1e-3);
    EXPECT_EQ(seen[2].first, eng::TouchPhase::Ended);
    EXPECT_NEAR(seen[2].second.x, 0, 1e-3);
    EXPECT_NEAR(seen[2].second.y, 0, 1e-3);
}

TEST_F(DesktopHostTest, MinimiseIsBackgroundAndRestoreIsForeground) {
    ASSERT_TRUE(step());
    eng::Director* d = eng::Director::getInstance();
    eng::Scene* scene = d->getRunningScene();
    bool cancelled = false;
    eng::RefPtr<eng::EventListenerTouchOneByOne> l = eng::EventListenerTouchOneByOne::create();
    l->onTouchBegan = [](eng::Touch*) { return true; };
    l->onTouchCancelled = [&](eng::Touch*) { cancelled = true; };
    d->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, scene);
    // No release follows, so the finger is still down when the window is minimised.
    pushMouse(SDL_MOUSEBUTTONDOWN, 100, 100);
    ASSERT_TRUE(step());

    pushWindow(SDL_WINDOWEVENT_MINIMIZED);
    // The minimise event is only queued here, so this counts the frames drawn before the host goes
    // to the background. Both steps below must leave it unchanged while still returning true, as
    // the loop itself goes on.
    const uint64_t frames = d->getTotalFrames();
    ASSERT_TRUE(step());
    EXPECT_TRUE(host.inBackground());
    EXPECT_FALSE(d->isAnimating());
    EXPECT_TRUE(cancelled) << "a finger down when the window goes away is cancelled";
    ASSERT_TRUE(step());
    EXPECT_EQ(d->getTotalFrames(), frames) << "no frames while minimised";

    pushWindow(SDL_WINDOWEVENT_RESTORED);
    ASSERT_TRUE(step());
    EXPECT_FALSE(host.inBackground());
    EXPECT_TRUE(d->isAnimating());
    // The restore is handled before the frame is drawn, so the same step already adds one.
    EXPECT_EQ(d->getTotalFrames(), frames + 1);
    EXPECT_EQ(d->getRunningScene(), scene);
}

TEST_F(DesktopHostTest, AnswersTheGamesHostCallsWhileItRuns) {
    eng::NativeBridge* bridge = eng::getNativeBridge();
    ASSERT_NE(bridge, nullptr);
    auto language = bridge->findStaticMethod(AppActivityClassName, kGetLanguageMethod, kGetLanguageSignature);
    ASSERT_TRUE(language);
    // The expected value is worked out from the real environment, so the test holds under whatever
    // locale it runs in. The other two methods are looked up but not called, so no page is opened.
    EXPECT_EQ(language->call({}), host::languageFromEnvironment(std::getenv));
    EXPECT_TRUE(bridge->findStaticMethod(AppActivityClassName, kOpenStoreMethod, kOpenStoreSignature));
    EXPECT_TRUE(bridge->findStaticMethod(AppActivityClassName, kOpenUrlMethod, kOpenUrlSignature));
}

TEST_F(DesktopHostTest, ClosingTheWindowEndsTheLoop) {
    ASSERT_TRUE(step());
    SDL_Event e{};
    // SDL sends this event when the last window is closed; it belongs to no window, so no id is
    // filled in.
    e.type = SDL_QUIT;
    push(e);
    EXPECT_FALSE(step());
}

// --first-frame: the loop ends after the first frame shown, saying when.
class DesktopFirstFrameTest : public testsupport::EngineTest {};

// Uses a fixture of its own because DesktopHostTest opens its host in SetUp, before a test could
// set quitAfterFirstFrame.
TEST_F(DesktopFirstFrameTest, QuitsAfterTheFirstFrameShownAndSaysWhen) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testsupport::TempDir data;
    {
        host::DesktopHost host;
        host::DesktopSettings s;
        s.dataDir = data.path();
        s.quitAfterFirstFrame = true;
        ASSERT_TRUE(host.open(s));
        // Nanoseconds since the system clock's epoch, to be compared with the number the host
        // prints.
        const long long before = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::system_clock::now().time_since_epoch()).count();
        testing::internal::CaptureStdout();
        EXPECT_TRUE(host.step(1.0f / 60)) << "the first frame is shown";
        EXPECT_FALSE(host.step(1.0f / 60)) << "then the loop ends";
        const std::string said = testing::internal::GetCapturedStdout();
        const std::string prefix = "first frame shown at ";
        // Searching backwards from position 0 can only match at the start, so the prefix must be
        // the first thing printed after capturing began.
        ASSERT_EQ(said.rfind(prefix, 0), 0u) << said;
        // stoll stops at the first character that is not a digit, so a line end after the number
        // does no harm.
        EXPECT_GE(std::stoll(said.substr(prefix.size())), before);
        EXPECT_EQ(eng::Director::getInstance()->getTotalFrames(), 1u);
    }
    // The inner block has destroyed the host by now, which is what this check needs.
    EXPECT_EQ(eng::getNativeBridge(), nullptr) << "no bridge outlives the host whose activity it calls";
}

}  // namespace
