// The error-line guard, seen from outside: each case below runs alone in a
// child copy of this binary, and the guard must fail exactly the ones that
// break its rule. The cases are disabled so that a normal run skips them.
#include "tests/support/log_guard.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/base/log.h"
#include "tests/support/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/program_run.h"

namespace {

TEST(DISABLED_GuardCase, UndeclaredLine) { eng::logError("Case", "something broke"); }
// The join ensures the worker has logged before OnTestEnd removes the guard's sink.
TEST(DISABLED_GuardCase, UndeclaredLineFromAnotherThread) {
    std::thread([] { eng::logError("Case", "a worker broke"); }).join();
}
// The count defaults to -1, at least once, so a single declaration covers both lines.
TEST(DISABLED_GuardCase, DeclaredLine) {
    testsupport::expectErrorLine("Case: refused");
    eng::logError("Case", "refused: bad input");
    eng::logError("Case", "refused: more bad input");
}
TEST(DISABLED_GuardCase, DeclaredLineThatNeverComes) { testsupport::expectErrorLine("refused"); }
TEST(DISABLED_GuardCase, DeclaredCountMet) {
    testsupport::expectErrorLine("refused", 2);
    eng::logError("Case", "refused");
    eng::logError("Case", "refused");
}
// Both lines match the declaration, so neither is unexpected; the failure comes from seen = 2
// against times = 1.
TEST(DISABLED_GuardCase, DeclaredCountMissed) {
    testsupport::expectErrorLine("refused", 1);
    eng::logError("Case", "refused");
    eng::logError("Case", "refused");
}
// A declaration does not reach back: the first line finds no declarations and is kept as
// unexpected, while the second is matched.
TEST(DISABLED_GuardCase, DeclaredTooLate) {
    eng::logError("Case", "refused");
    testsupport::expectErrorLine("refused");
    eng::logError("Case", "refused");
}
TEST(DISABLED_GuardCase, OtherLevelsPass) {
    eng::log("Case", "just saying");
    eng::logLevel(eng::LogLevel::Info, "Case", "for the record");
}
TEST(DISABLED_GuardCase, CapturedLineIsTheTestsOwn) {
    testsupport::LogCapture capture;
    eng::logError("Case", "refused");
    EXPECT_EQ(capture.errors().size(), 1u);
}
// The capture's destructor puts the guard's sink back, so the line logged after it is unexpected
// again.
TEST(DISABLED_GuardCase, LineAfterTheCaptureEnds) {
    { testsupport::LogCapture capture; }
    eng::logError("Case", "refused");
}

TEST(LogGuard, FailsExactlyTheTestsThatBreakItsRule) {
    struct Case {
        const char* name;
        bool passes;
        const char* says;  // part of the failure message
    };
    const Case cases[] = {
        {"UndeclaredLine", false, "unexpected error line \"Case: something broke\""},
        {"UndeclaredLineFromAnotherThread", false, "unexpected error line \"Case: a worker broke\""},
        {"DeclaredLine", true, nullptr},
        {"DeclaredLineThatNeverComes", false, "expected an error line containing \"refused\"; none came"},
        {"DeclaredCountMet", true, nullptr},
        {"DeclaredCountMissed", false, "expected 1 error line(s) containing \"refused\"; 2 came"},
        {"DeclaredTooLate", false, "unexpected error line \"Case: refused\""},
        {"OtherLevelsPass", true, nullptr},
        {"CapturedLineIsTheTestsOwn", true, nullptr},
        {"LineAfterTheCaptureEnds", false, "unexpected error line \"Case: refused\""},
    };
    // Shared by all the runs: runProgram truncates the output files each time and returns their
    // content as strings.
    testsupport::TempDir scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path /proc/self/exe is resolved in the child, which is still this binary until the
        // exec. Without the also-run flag, the filter alone would leave the DISABLED_ case
        // skipped.
        const testsupport::ProgramRun run = testsupport::runProgram(
            {"/proc/self/exe", "--gtest_also_run_disabled_tests",
             std::string("--gtest_filter=DISABLED_GuardCase.") + c.name},
            scratch.path());
        // A child killed by a signal gives status -1, so a crash is not taken for the expected
        // failure.
        EXPECT_EQ(run.status, c.passes ? 0 : 1) << run.out;
        // The count also shows that the case really ran: a filter that matches nothing would
        // report 0 tests.
        EXPECT_NE(run.out.find(c.passes ? "[  PASSED  ] 1 test" : "[  FAILED  ] 1 test"), std::string::npos)
            << run.out;
        if (c.says) {
            EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        }
    }
}

}  // namespace
