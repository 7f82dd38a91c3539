/*
 * Checks that typed settings kept in one file, settings.plist, read back correctly from a new
 * instance, from a damaged or mistyped file and after background writes. Each test works in its
 * own temporary directory, which the fixture makes the writable path. Tests write through the
 * singleton and compare with an independent parse of the file, or place a file there before the
 * singleton loads it; reset() forces a fresh load. The background test blocks the shared writer
 * with a task of its own, so that task must be released before a call that waits for the queue can
 * return.
 */
#include "engine/io/user_default.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "engine/io/background_writer.h"
#include "engine/io/file_utils.h"
#include "engine/io/plist.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

using eng::UserDefault;
using eng::Value;
using eng::ValueMap;
using testsupport::LogCapture;
using testsupport::TempDir;

namespace {

class UserDefaultTest : public testsupport::IoTest {
protected:
    void SetUp() override {
        IoTest::SetUp();
        eng::FileUtils::getInstance()->setWritablePath(tmp.path());
    }
    // Fetched anew at each call, because reset() may come in between and a stored pointer would
    // then mean the old instance.
    UserDefault* ud() { return UserDefault::getInstance(); }
    // What is on disk, read independently of UserDefault.
    ValueMap onDisk() {
        Value v;
        std::string error;
        // A parse failure is recorded but does not end the test. A root that is not a map comes
        // back as an empty map, so the caller's comparison fails instead of null being
        // dereferenced.
        EXPECT_TRUE(eng::plist::parse(testsupport::readFile(tmp / "settings.plist"), v, &error)) << error;
        return v.getMap() ? *v.getMap() : ValueMap{};
    }
    TempDir tmp;
};

TEST_F(UserDefaultTest, AbsentKeysGiveTheDefault) {
    LogCapture log;
    EXPECT_EQ(ud()->getIntegerForKey("saveDraw"), 0);
    EXPECT_EQ(ud()->getIntegerForKey("saveDraw", 7), 7);
    EXPECT_FALSE(ud()->getBoolForKey("new"));
    EXPECT_TRUE(ud()->getBoolForKey("new", true));
    EXPECT_TRUE(log.errors().empty()) << "a missing file is the normal first run";
    EXPECT_EQ(ud()->filePath(), tmp / "settings.plist");
}

TEST_F(UserDefaultTest, ValuesSurviveIntoANewInstance) {
    ud()->setIntegerForKey("saveDraw", 3);
    ud()->setBoolForKey("new", true);
    ud()->setBoolForKey("isDone", false);
    ud()->setIntegerForKey("saveDraw", -12);  // overwrites, keeps the others
    EXPECT_EQ(onDisk(), (ValueMap{{"saveDraw", Value(-12)}, {"new", Value(true)}, {"isDone", Value(false)}}));

    UserDefault::reset();
    EXPECT_EQ(ud()->getIntegerForKey("saveDraw"), -12);
    EXPECT_TRUE(ud()->getBoolForKey("new"));
    EXPECT_FALSE(ud()->getBoolForKey("isDone", true));
    // Saving must also leave no second file, such as a temporary one, beside settings.plist.
    EXPECT_EQ(tmp.listNames(), std::vector<std::string>{"settings.plist"});
}

TEST_F(UserDefaultTest, UnreadableFileMeansEveryKeyAbsentAndIsReplacedWhole) {
    // The torn case keeps the first half of this valid file, so a reader that held on to values
    // parsed before the break could return them instead of the defaults.
    std::string good = eng::plist::write(Value(ValueMap{{"saveDraw", Value(5)}, {"new", Value(true)}}));
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"torn", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"garbage", "\x01\x02 not xml at all"},
        {"root is an array", "<plist><array><integer>5</integer></array></plist>"},
    };
    for (const auto& c : cases) {
        tmp.write("settings.plist", c.content);
        // An instance that has already loaded an earlier case's file must go, or the new content
        // would not be read.
        UserDefault::reset();
        LogCapture log;
        EXPECT_EQ(ud()->getIntegerForKey("saveDraw", -1), -1) << c.name;
        EXPECT_FALSE(ud()->getBoolForKey("new")) << c.name;
        auto errors = log.errors();
        ASSERT_EQ(errors.size(), 1u) << c.name << "\n" << log.dump();
        EXPECT_NE(errors[0].text.find("settings.plist"), std::string::npos) << errors[0].text;

        // The write starts from an empty map, so the file ends up with isDone alone.
        ud()->setBoolForKey("isDone", true);
        EXPECT_EQ(onDisk(), (ValueMap{{"isDone", Value(true)}})) << c.name;
    }
}

TEST_F(UserDefaultTest, WrongTypesReadAsAbsent) {
    tmp.write("settings.plist",
              "<plist><dict>"
              "<key>saveDraw</key><string>3</string>"
              "<key>new</key><integer>1</integer>"
              "<key>isDone</key><true/>"
              "<key>count</key><real>2</real>"
              "<key>big</key><integer>4294967296</integer>"
              "</dict></plist>");
    LogCapture log;
    EXPECT_EQ(ud()->getIntegerForKey("saveDraw", -1), -1);
    EXPECT_FALSE(ud()->getBoolForKey("new"));  // an integer is not a boolean
    EXPECT_EQ(ud()->getIntegerForKey("isDone", -1), -1);  // nor the other way round
    EXPECT_TRUE(ud()->getBoolForKey("isDone"));
    EXPECT_EQ(ud()->getIntegerForKey("count", -1), -1);
    // 4294967296 is 2^32. Cut down to 32 bits it would read as 0, so getting -1 shows that the
    // range is checked.
    EXPECT_EQ(ud()->getIntegerForKey("big", -1), -1);  // does not fit an int
    EXPECT_EQ(ud()->getIntegerForKey("new", -1), 1);
    auto errors = log.errors();
    // The mistyped saveDraw and count share one error line although separate calls read them.
    ASSERT_EQ(errors.size(), 1u) << log.dump();
    EXPECT_NE(errors[0].text.find("saveDraw"), std::string::npos) << errors[0].text;
    EXPECT_NE(errors[0].text.find("count"), std::string::npos) << errors[0].text;
}

}  // namespace

namespace {

// Written in the background: the value holds at once, the file follows in
// order, and a later write at once is never overtaken by an older snapshot.
TEST_F(UserDefaultTest, BackgroundWritesHoldAtOnceAndLandInOrder) {
    eng::BackgroundWriter* writer = eng::BackgroundWriter::getInstance();
    // Holds the writer up, so what follows is queued behind it.
    std::promise<void> release;
    // A shared_future can be copied, so the task holds its own copy and stays copyable itself.
    std::shared_future<void> go = release.get_future().share();
    writer->post([go] {
        go.wait();
        return true;
    });
    ud()->setIntegerForKeyInBackground("saveDraw", 4);
    ud()->setBoolForKeyInBackground("new", true);
    EXPECT_EQ(ud()->getIntegerForKey("saveDraw"), 4);
    EXPECT_TRUE(ud()->getBoolForKey("new"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "settings.plist")) << "the file comes later";
    release.set_value();
    ud()->flush();
    EXPECT_EQ(onDisk(), (ValueMap{{"saveDraw", Value(4)}, {"new", Value(true)}}));

    // A snapshot still queued when a write at once comes must not land after it.
    std::promise<void> release2;
    std::shared_future<void> go2 = release2.get_future().share();
    writer->post([go2] {
        go2.wait();
        return true;
    });
    ud()->setIntegerForKeyInBackground("saveDraw", 5);
    // The release has to come from another thread: the main thread is about to block in
    // setBoolForKey until the queue is empty, and the queue is stuck behind the task waiting on
    // go2.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release2.set_value();
    });
    ud()->setBoolForKey("new", false);  // waits for the queue, then writes
    later.join();
    ud()->flush();
    EXPECT_EQ(onDisk(), (ValueMap{{"saveDraw", Value(5)}, {"new", Value(false)}}));
    writer->dropCompletions();
}

}  // namespace
