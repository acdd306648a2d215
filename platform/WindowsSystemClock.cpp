/*
 * Reads the local wall-clock time and the milliseconds since system start in one call, so callers
 * get a calendar time for display and a count for intervals that does not jump when the clock is
 * set.
 */
#include <windows.h>

#include "platform/SystemClock.h"

namespace hokc {

namespace {

class WindowsClock final : public Clock {
public:
    ClockReading Now() override {
        SYSTEMTIME local{};
        GetLocalTime(&local);
        ClockReading r;
        r.Local = {local.wYear,   local.wMonth,  local.wDay,         local.wHour,
                   local.wMinute, local.wSecond, local.wMilliseconds};
        r.MonotonicMs = static_cast<std::int64_t>(GetTickCount64());
        return r;
    }
};

}  // namespace

std::unique_ptr<Clock> CreateSystemClock() {
    return std::make_unique<WindowsClock>();
}

}  // namespace hokc
