/*
 * Steps a manual clock's calendar reading and its monotonic count by the same number of
 * milliseconds.
 */
#include "core/Clock.h"

#include <chrono>

namespace hokc {

void ManualClock::Advance(std::int64_t milliseconds) {
    using namespace std::chrono;
    LocalDateTime& t = m_reading.Local;
    // The local fields become a time point so that chrono carries any overflow: 23:59:59.500 on
    // the last day of a month plus 1000 ms gives 00:00:00.500 on the first of the next month.
    const sys_days day =
        year_month_day{year{t.Year}, month{unsigned(t.Month)}, std::chrono::day{unsigned(t.Day)}};
    const auto then = day + hours{t.Hour} + minutes{t.Minute} + seconds{t.Second} +
                      std::chrono::milliseconds{t.Millisecond} +
                      std::chrono::milliseconds{milliseconds};
    const sys_days newDay = floor<days>(then);
    const year_month_day ymd{newDay};
    const hh_mm_ss<std::chrono::milliseconds> tod{floor<std::chrono::milliseconds>(then - newDay)};
    t.Year = int(ymd.year());
    t.Month = int(unsigned(ymd.month()));
    t.Day = int(unsigned(ymd.day()));
    t.Hour = int(tod.hours().count());
    t.Minute = int(tod.minutes().count());
    t.Second = int(tod.seconds().count());
    t.Millisecond = int(tod.subseconds().count());
    m_reading.MonotonicMs += milliseconds;
}

}  // namespace hokc
