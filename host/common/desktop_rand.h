#pragma once
// The pseudo-random sequence of the desktop's C library (GNU libc's rand():
// an additive feedback generator, r[i] = r[i-3] + r[i-31], seeded through
// 16807 * x mod (2^31 - 1), 310 values dropped, the top 31 bits returned).
// The game draws its randomness from rand() after one srand(); the web
// host's C library has another generator, so the web build answers rand()
// and srand() with this one and a seeded run draws the same numbers (and
// paints the same frames) in the browser as on the desktop.
#include <cstdint>

namespace host {

class DesktopRand {
public:
    explicit DesktopRand(uint32_t seed = 1) { seed_(seed); }
    void seed(uint32_t s) { seed_(s); }
    // 0 .. 2^31 - 1.
    int next();

private:
    void seed_(uint32_t s);
    static constexpr int kDegree = 31, kSeparation = 3;
    uint32_t r_[kDegree] = {};
    int front_ = kSeparation;  // r[i-3]'s slot advances with r[i-31]'s
    int rear_ = 0;
};

}  // namespace host
