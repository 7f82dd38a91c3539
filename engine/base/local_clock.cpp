/*
 * Reads the local time from a replaceable clock function, falling back to the system's when none
 * is set.
 */
#include "engine/base/local_clock.h"

#include <ctime>

namespace eng {

namespace {
LocalClock& installed() {
    static LocalClock clock;
    return clock;
}

LocalDateTime hostNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    if (!localtime_r(&now, &t)) return {};
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}
}  // namespace

LocalDateTime localNow() {
    const LocalClock& clock = installed();
    return clock ? clock() : hostNow();
}

LocalClock setLocalClock(LocalClock clock) {
    LocalClock previous = std::move(installed());
    installed() = std::move(clock);
    return previous;
}

}  // namespace eng
