#include "host/common/desktop_rand.h"

namespace host {

void DesktopRand::seed_(uint32_t s) {
    // Seed 0 would make every value 0.
    int32_t word = s == 0 ? 1 : int32_t(s);
    r_[0] = uint32_t(word);
    for (int i = 1; i < kDegree; ++i) {
        // 16807 * word mod (2^31 - 1) without overflow (Schrage's method),
        // with C's truncating division, as the C library computes it.
        const int32_t hi = word / 127773, lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0) word += 2147483647;
        r_[i] = uint32_t(word);
    }
    front_ = kSeparation;
    rear_ = 0;
    for (int i = 0; i < 10 * kDegree; ++i) next();
}

int DesktopRand::next() {
    // Unsigned: the sum wraps modulo 2^32.
    r_[front_] += r_[rear_];
    const int result = int(r_[front_] >> 1);
    front_ = (front_ + 1) % kDegree;
    rear_ = (rear_ + 1) % kDegree;
    return result;
}

}  // namespace host
