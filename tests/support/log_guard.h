#pragma once
// Error lines are findings. While a test runs, every error line the engine
// logs that reaches the bottom of the log (no sink of the test's own took it)
// fails the test, unless the test declared it beforehand:
//
//     testsupport::expectErrorLine("cannot load picture 'missing.png'");
//
// A declaration covers the rest of the test and is itself checked: a declared
// line that never comes fails the test too (the refusal it names is gone).
// Lines are matched as "Tag: text", by substring. The guard is installed by
// the tests' main (test_main.cpp); a test that installs its own sink
// (LogCapture) sees its lines itself and the guard does not.
#include <string>

namespace testsupport {

// `times` < 0: at least once; otherwise exactly that many matching lines.
void expectErrorLine(std::string text, int times = -1);

// Adds the guard to GoogleTest's listeners (once, from main).
void installLogGuard();

}  // namespace testsupport
