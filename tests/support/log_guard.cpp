/*
 * Turns undeclared engine error lines into test failures through a GoogleTest listener. At each
 * test's start it clears the shared state and installs a log sink, which checks every Error line
 * against the declarations made so far and keeps those that match none. At the test's end the sink
 * is removed first, then the kept lines and the unmet declarations are reported as failures. One
 * mutex guards the state shared by the sink, the listener and the declaring test.
 */
#include "tests/support/log_guard.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "engine/base/log.h"

namespace testsupport {

namespace {

struct Expectation {
    std::string text;
    int times;      // < 0: at least once
    int seen = 0;
};

// What the running test logged and declared. Lines may come from worker
// threads (background picture loads), hence the lock.
struct GuardState {
    std::mutex mutex;
    // True only between OnTestStart and OnTestEnd; expectErrorLine refuses a declaration outside
    // that span.
    bool active = false;
    std::vector<Expectation> expected;
    std::vector<std::string> unexpected;
};

GuardState& state() {
    static GuardState s;
    return s;
}

class LogGuard : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        {
            std::lock_guard<std::mutex> lock(state().mutex);
            state().active = true;
            state().expected.clear();
            state().unexpected.clear();
        }
        eng::setLogSink([](eng::LogLevel level, const std::string& tag, const std::string& text) {
            if (level != eng::LogLevel::Error) return;
            const std::string line = tag + ": " + text;
            std::lock_guard<std::mutex> lock(state().mutex);
            // First match wins, in order of declaration: with "refused" and then "refused: bad"
            // declared, the line "Case: refused: bad input" counts for the first alone, and the
            // second still reports that none came.
            for (Expectation& e : state().expected)
                if (line.find(e.text) != std::string::npos) {
                    ++e.seen;
                    return;
                }
            state().unexpected.push_back(line);
        });
    }

    // Runs before the result printer's OnTestEnd (end events go in reverse
    // order), so a failure added here is part of the test's result.
    void OnTestEnd(const ::testing::TestInfo&) override {
        eng::setLogSink({});  // between tests lines go to stderr again
        std::vector<Expectation> expected;
        std::vector<std::string> unexpected;
        {
            // Both lists are moved out so that the failures below are added with the lock
            // released.
            std::lock_guard<std::mutex> lock(state().mutex);
            state().active = false;
            expected.swap(state().expected);
            unexpected.swap(state().unexpected);
        }
        for (const std::string& line : unexpected)
            ADD_FAILURE() << "unexpected error line \"" << line << "\": fix its cause, or declare it first with "
                          << "testsupport::expectErrorLine(\"...\") when the test means to provoke it";
        for (const Expectation& e : expected) {
            // A times of 0 takes the second branch, so a single matching line fails the test.
            if (e.times < 0 && e.seen == 0)
                ADD_FAILURE() << "expected an error line containing \"" << e.text << "\"; none came";
            else if (e.times >= 0 && e.seen != e.times)
                ADD_FAILURE() << "expected " << e.times << " error line(s) containing \"" << e.text << "\"; "
                              << e.seen << " came";
        }
    }
};

}  // namespace

void expectErrorLine(std::string text, int times) {
    std::lock_guard<std::mutex> lock(state().mutex);
    if (!state().active) {
        ADD_FAILURE() << "expectErrorLine(\"" << text << "\") outside a test: call it inside the test or its SetUp";
        return;
    }
    state().expected.push_back({std::move(text), times});
}

void installLogGuard() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LogGuard);
}

}  // namespace testsupport
