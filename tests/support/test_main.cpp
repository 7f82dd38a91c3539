// The main of every test binary: GoogleTest plus the error-line guard.
#include <gtest/gtest.h>

#include "tests/support/log_guard.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::installLogGuard();
    return RUN_ALL_TESTS();
}
