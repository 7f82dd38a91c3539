// The background writer: jobs in the order posted, one at a time, off the
// main thread; completions only when delivered, on the delivering thread;
// dropped completions never run.
#include "engine/io/background_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using eng::BackgroundWriter;

TEST(BackgroundWriter, RunsJobsInOrderOffTheMainThreadAndDeliversOnlyWhenAsked) {
    BackgroundWriter* writer = BackgroundWriter::getInstance();
    writer->dropCompletions();
    const std::thread::id main = std::this_thread::get_id();
    std::vector<int> ran;  // written by the writer thread only, read after waitForIdle
    std::atomic<int> concurrent{0}, most{0};
    std::vector<std::pair<int, bool>> delivered;
    for (int i = 0; i < 20; ++i)
        writer->post(
            [&, i] {
                const int now = ++concurrent;
                most = std::max(most.load(), now);
                EXPECT_NE(std::this_thread::get_id(), main);
                ran.push_back(i);
                --concurrent;
                return i % 3 != 0;
            },
            [&, i](bool ok) {
                EXPECT_EQ(std::this_thread::get_id(), main);
                delivered.emplace_back(i, ok);
            });
    writer->waitForIdle();
    EXPECT_TRUE(delivered.empty()) << "completions come from deliverCompletions only";
    EXPECT_EQ(writer->getPendingCount(), 20u);
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) expected[size_t(i)] = i;
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(most.load(), 1) << "one job at a time";
    writer->deliverCompletions();
    ASSERT_EQ(delivered.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(delivered[size_t(i)], std::make_pair(i, i % 3 != 0));
    EXPECT_EQ(writer->getPendingCount(), 0u);
}

// A job done in steps (a saved drawing in the web build) is run to its end
// by the thread before the next job starts, and reports its last step's result.
TEST(BackgroundWriter, AJobInStepsRunsToItsEndBeforeTheNext) {
    BackgroundWriter* writer = BackgroundWriter::getInstance();
    writer->dropCompletions();
    std::vector<std::string> ran;  // written by the writer thread only, read after waitForIdle
    std::vector<std::pair<std::string, bool>> delivered;
    const auto note = [&](std::string what) { return [&, what](bool ok) { delivered.emplace_back(what, ok); }; };
    writer->post([&] { ran.push_back("first"); return true; }, note("first"));
    int left = 3;
    writer->postInSteps(
        [&](std::chrono::steady_clock::time_point) -> std::optional<bool> {
            ran.push_back("step");
            if (--left > 0) return std::nullopt;
            return false;
        },
        note("steps"));
    writer->post([&] { ran.push_back("last"); return true; }, note("last"));
    writer->waitForIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "step", "step", "step", "last"}));
    writer->deliverCompletions();
    EXPECT_EQ(delivered, (std::vector<std::pair<std::string, bool>>{{"first", true}, {"steps", false}, {"last", true}}));
}

TEST(BackgroundWriter, DroppedCompletionsNeverRunButTheWorkIsDone) {
    BackgroundWriter* writer = BackgroundWriter::getInstance();
    std::atomic<bool> worked{false};
    bool called = false;
    writer->post([&] { return worked = true; }, [&](bool) { called = true; });
    writer->dropCompletions();
    EXPECT_TRUE(worked);
    writer->deliverCompletions();
    EXPECT_FALSE(called);
    EXPECT_EQ(writer->getPendingCount(), 0u);
}

}  // namespace
