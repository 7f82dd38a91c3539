// rand() and srand() of the web build: the desktop C library's sequence
// (host/common/desktop_rand.h), in place of the browser C library's own, so
// a seeded run paints the same frames in the browser as on the desktop.
// Linked into the program itself (not a library), so that it is the
// definition the linker takes.
#include <cstdlib>

#include "host/common/desktop_rand.h"

namespace {
host::DesktopRand& generator() {
    static host::DesktopRand g;  // unseeded, rand() acts as after srand(1)
    return g;
}
}  // namespace

extern "C" int rand(void) { return generator().next(); }
extern "C" void srand(unsigned seed) { generator().seed(seed); }
