#include <gtest/gtest.h>

#include <cstdlib>

#include "host/common/desktop_rand.h"

namespace {

// The web build answers rand() with DesktopRand; the frames match the
// desktop's only while it draws exactly what this C library's rand() draws.
TEST(DesktopRand, DrawsWhatTheDesktopLibraryDraws) {
    for (unsigned seed : {0u, 1u, 2u, 42u, 127773u, 1735000000u, 2147483647u, 2147483648u, 4294967295u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::srand(seed);
        host::DesktopRand mine(seed);
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(mine.next(), std::rand()) << "draw " << i;
    }
}

TEST(DesktopRand, ReseedingStartsTheSequenceAgain) {
    host::DesktopRand r(7);
    const int first = r.next(), second = r.next();
    r.seed(7);
    EXPECT_EQ(r.next(), first);
    EXPECT_EQ(r.next(), second);
}

}  // namespace
