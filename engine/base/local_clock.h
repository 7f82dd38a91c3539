#pragma once
// The host's local clock, broken down into the calendar date and the time of
// day. Everything that asks for the device date goes through localNow(), so
// a test (or a runner) can set the clock in one place.
#include <functional>

namespace eng {

struct LocalDateTime {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0, minute = 0, second = 0;
};

// The current local date and time: the host's clock, unless one was set.
LocalDateTime localNow();

using LocalClock = std::function<LocalDateTime()>;
// Sets the clock localNow() reads; an empty one restores the host's. Returns
// the previous one (empty when it was the host's).
LocalClock setLocalClock(LocalClock clock);

}  // namespace eng
