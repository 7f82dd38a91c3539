#pragma once
// Temporary: the old names of the shared test helpers, for branches written
// before tests/support had them. New tests include tests/support/files.h and
// tests/support/log_capture.h; this header goes once nothing includes it.
#include "tests/support/files.h"
#include "tests/support/log_capture.h"

namespace iotest {
using testsupport::LogCapture;
using testsupport::readFile;
using testsupport::TempDir;
}  // namespace iotest
