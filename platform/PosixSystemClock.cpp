/*
 * Reads the wall clock and the monotonic clock one right after the other and returns the wall time
 * broken down in the local time zone, with milliseconds, beside a monotonic millisecond count.
 */
#include <time.h>

#include "platform/SystemClock.h"

namespace hokc {

namespace {

class PosixClock final : public Clock {
public:
    ClockReading Now() override {
        timespec wall{};
        timespec monotonic{};
        clock_gettime(CLOCK_REALTIME, &wall);
        clock_gettime(CLOCK_MONOTONIC, &monotonic);
        tm local{};
        localtime_r(&wall.tv_sec, &local);
        ClockReading r;
        r.Local = {local.tm_year + 1900,
                   local.tm_mon + 1,
                   local.tm_mday,
                   local.tm_hour,
                   local.tm_min,
                   local.tm_sec,
                   int(wall.tv_nsec / 1000000)};
        // Nanoseconds are truncated to whole milliseconds: 2 s and 999,999,999 ns give 2999.
        r.MonotonicMs = std::int64_t(monotonic.tv_sec) * 1000 + monotonic.tv_nsec / 1000000;
        return r;
    }
};

}  // namespace

std::unique_ptr<Clock> CreateSystemClock() {
    return std::make_unique<PosixClock>();
}

}  // namespace hokc
