#pragma once

#include <cstdint>

namespace hokc {

// A local calendar date and time of day, as the computer's clock gives it.
struct LocalDateTime {
    int Year = 2000;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;

    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// One reading of the clock: the local date and time and a monotonic millisecond count that no
// clock change or midnight disturbs.
struct ClockReading {
    LocalDateTime Local;
    std::int64_t MonotonicMs = 0;
};

// A time of day to the millisecond. The monotonic reading travels with it so that an elapsed time
// spoilt by midnight or a clock change can be replaced by the undisturbed one.
struct TimeMark {
    std::uint16_t Hour = 0;
    std::uint16_t Min = 0;
    std::uint16_t Sec = 0;
    std::uint16_t MSec = 0;
    std::int64_t MonotonicMs = 0;
};

TimeMark TimeMarkFrom(const ClockReading& reading);

// Field-by-field elapsed seconds from mark m to reading n: dh*3600 + dm*60 + ds + dms/1000.0.
double SecondsSince(const TimeMark& m, const TimeMark& n);
// Field-by-field elapsed minutes from hours, minutes and seconds only: dh*60 + dm + ds/60.0.
double MinutesSince(const TimeMark& m, const TimeMark& n);

// The same figures, but when the field-by-field result is negative or more than two seconds away
// from the monotonic elapsed time (midnight, a clock set back or forward), the monotonic one.
double ElapsedSeconds(const TimeMark& m, const TimeMark& n);
double ElapsedMinutes(const TimeMark& m, const TimeMark& n);
// time + elapsed seconds from m to n, summed in the order the task-time credit requires.
double CreditedTime(double time, const TimeMark& m, const TimeMark& n);

}  // namespace hokc
