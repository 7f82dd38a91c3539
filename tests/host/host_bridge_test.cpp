// The desktop and headless hosts' bridge: the activity's three methods, found
// by class, name and signature as the phone finds them, and what the game's
// PlatformSystem does through it.
#include "host/common/host_bridge.h"

#include <gtest/gtest.h>

#include "engine/base/log.h"
#include "platform/platform_system.h"

namespace {

using Call = host::HostBridge::Call;

// Puts a HostBridge in place of the phone's and records what comes out: addresses handed to the
// opener, the line for each call, and error log lines. The callbacks write straight into these
// members through this, so TearDown has to detach them before the fixture goes away.
class HostBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldSink = eng::setLogSink([this](eng::LogLevel level, const std::string& tag, const std::string& line) {
            if (level == eng::LogLevel::Error) errors.push_back(tag + ": " + line);
        });
        // The instance is shared by the whole process; dropping it makes each test see a fresh one
        // being created.
        PlatformSystem::reset();
        auto b = std::make_unique<host::HostBridge>(
            host::HostActivity("fr_CA", [this](const std::string& url) { opened.push_back(url); }),
            [this](const Call& c) { lines.push_back(host::hostCallLine(c)); });
        // Taken before the move, since ownership passes on in the next line. The pointer is good
        // only while this bridge stays installed.
        bridge = b.get();
        eng::setNativeBridge(std::move(b));
    }
    void TearDown() override {
        eng::setNativeBridge(nullptr);
        PlatformSystem::reset();
        eng::setLogSink(oldSink);
    }
    host::HostBridge* bridge = nullptr;
    std::vector<std::string> opened, lines, errors;
    eng::LogSink oldSink;
};

// Each refused row changes just one part of a call that would be found: the method's spelling, its
// signature, or the class, where dots in place of slashes already count as another name.
TEST_F(HostBridgeTest, FindsExactlyTheActivitysMethods) {
    const struct {
        const char* className;
        const char* method;
        const char* signature;
        bool found;
    } cases[] = {
        {AppActivityClassName, "getLanguage", "()Ljava/lang/String;", true},
        {AppActivityClassName, "openPlayStroreUrl", "()V", true},
        {AppActivityClassName, "openURL", "(Ljava/lang/String;)V", true},
        {AppActivityClassName, "openPlayStoreUrl", "()V", false},  // the host's spelling is the one
        {AppActivityClassName, "openURL", "()V", false},
        {AppActivityClassName, "getLanguage", "()V", false},
        {"org.drawingschool.app.AppActivity", "openPlayStroreUrl", "()V", false},
        {"org/drawingschool/app/Other", "openPlayStroreUrl", "()V", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.className) + "." + c.method + c.signature);
        EXPECT_EQ(bool(bridge->findStaticMethod(c.className, c.method, c.signature)), c.found);
    }
    EXPECT_TRUE(bridge->calls().empty()) << "finding is not calling";
}

TEST_F(HostBridgeTest, PlatformCallsReachTheActivityAndAreRecorded) {
    PlatformSystem::onAdvice();
    // onAdvice works without creating the instance.
    EXPECT_EQ(PlatformSystem::peekInstance(), nullptr);
    PlatformSystem* platform = PlatformSystem::getInstance();
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(PlatformSystem::getInstance(), platform);
    // The address passed in makes no difference: an empty one and a foreign one both open the
    // developer page.
    platform->onURL("");
    platform->onURL("https://elsewhere.example/");

    const std::string dev = developerPageUrl;
    // The single getLanguage comes from creating the instance; the second getInstance adds no
    // call.
    EXPECT_EQ(bridge->calls(), (std::vector<Call>{{"openPlayStroreUrl", ""}, {"getLanguage", ""}, {"openURL", dev},
                                                  {"openURL", dev}}));
    EXPECT_EQ(lines, (std::vector<std::string>{"host: openPlayStroreUrl", "host: getLanguage", "host: openURL " + dev,
                                               "host: openURL " + dev}));
    EXPECT_EQ(opened, (std::vector<std::string>{host::kStorePageUrl, dev, dev}));
    EXPECT_TRUE(errors.empty());
}

// A wrong number of arguments gives an empty answer and one error line, and neither records a call
// nor reaches the opener. A correct call afterwards still works.
TEST_F(HostBridgeTest, WrongArgumentsAreRefusedAsOnThePhone) {
    auto open = bridge->findStaticMethod(AppActivityClassName, "openURL", "(Ljava/lang/String;)V");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->call({}), "");
    EXPECT_EQ(open->call({"a", "b"}), "");
    EXPECT_TRUE(bridge->calls().empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(errors.size(), 2u);
    auto language = bridge->findStaticMethod(AppActivityClassName, "getLanguage", "()Ljava/lang/String;");
    ASSERT_TRUE(language);
    EXPECT_EQ(language->call({}), "fr_CA");
}

// Three lines are expected: one from onAdvice, one from the language lookup while the instance is
// created, and one from onURL. The bridge member must not be used here, as its object is gone.
TEST_F(HostBridgeTest, WithoutABridgeEveryCallIsLoggedAndTheGameGoesOn) {
    eng::setNativeBridge(nullptr);
    PlatformSystem::onAdvice();
    PlatformSystem* platform = PlatformSystem::getInstance();
    ASSERT_NE(platform, nullptr);
    platform->onURL("");
    EXPECT_EQ(errors, std::vector<std::string>(3, "PlatformSystem: get java method error."));
}

}  // namespace
