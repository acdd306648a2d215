/*
 * Measures the time elapsed between two TimeMarks in two ways: by subtracting the clock fields,
 * and by the monotonic millisecond counter. The field result is used unless it is negative or
 * differs from the monotonic one by more than the tolerance; in that case the monotonic result is
 * used. TimeMarkFrom narrows a ClockReading into a mark. Every public elapsed-time function goes
 * through Difference and Disturbed.
 */
#include "core/TimeMark.h"

#include <cmath>

namespace hokc {

namespace {

// The tolerance, in seconds, between the field result and the monotonic result before the field
// result is dropped.
constexpr double kMaxClockDisagreementSeconds = 2.0;

struct FieldDifference {
    int Hours;
    int Minutes;
    int Seconds;
    int Milliseconds;
};

FieldDifference Difference(const TimeMark& m, const TimeMark& n) {
    // Each difference is taken in signed int, so a later mark with a smaller field yields a
    // negative part instead of a uint16_t wraparound.
    return {int(n.Hour) - int(m.Hour), int(n.Min) - int(m.Min), int(n.Sec) - int(m.Sec),
            int(n.MSec) - int(m.MSec)};
}

// In double: two readings of any value never overflow, and below 2^53 ms (the journal reader's
// bound) the difference is the exact integer one.
double MonotonicSeconds(const TimeMark& m, const TimeMark& n) {
    return (double(n.MonotonicMs) - double(m.MonotonicMs)) / 1000.0;
}

bool Disturbed(double fieldSeconds, double monotonicSeconds) {
    // Example: from 23:59:59.000 to 00:00:01.000 the fields give −86398 s. That is negative, so
    // the 2 s measured by the monotonic counter is used.
    return fieldSeconds < 0 ||
           std::fabs(fieldSeconds - monotonicSeconds) > kMaxClockDisagreementSeconds;
}

}  // namespace

TimeMark TimeMarkFrom(const ClockReading& reading) {
    return {static_cast<std::uint16_t>(reading.Local.Hour),
            static_cast<std::uint16_t>(reading.Local.Minute),
            static_cast<std::uint16_t>(reading.Local.Second),
            static_cast<std::uint16_t>(reading.Local.Millisecond), reading.MonotonicMs};
}

double SecondsSince(const TimeMark& m, const TimeMark& n) {
    const FieldDifference d = Difference(m, n);
    const long whole = long(d.Hours) * 3600 + long(d.Minutes) * 60 + d.Seconds;
    // Example: 09:59:58.900 to 10:00:01.100 gives parts 1, −59, −57 and 200. That is 3600 − 3540 −
    // 57 = 3 s, plus 0.2, for 3.2 s. The sum is done in long double and rounded to double once.
    return double(static_cast<long double>(whole) + d.Milliseconds / 1000.0L);
}

double MinutesSince(const TimeMark& m, const TimeMark& n) {
    const FieldDifference d = Difference(m, n);
    const long whole = long(d.Hours) * 60 + d.Minutes;
    // Milliseconds are ignored here: 10:00:00.000 to 10:02:30.999 gives 2.5 minutes.
    return double(static_cast<long double>(whole) + d.Seconds / 60.0L);
}

double ElapsedSeconds(const TimeMark& m, const TimeMark& n) {
    const double fields = SecondsSince(m, n);
    const double monotonic = MonotonicSeconds(m, n);
    return Disturbed(fields, monotonic) ? monotonic : fields;
}

double ElapsedMinutes(const TimeMark& m, const TimeMark& n) {
    const double fields = MinutesSince(m, n);
    const double monotonic = MonotonicSeconds(m, n);
    // The check is made in seconds (fields·60) against the monotonic seconds. Because milliseconds
    // are dropped, the two can differ by up to about a second while still staying inside the
    // tolerance.
    return Disturbed(fields * 60.0, monotonic) ? monotonic / 60.0 : fields;
}

double CreditedTime(double time, const TimeMark& m, const TimeMark& n) {
    const double fields = SecondsSince(m, n);
    const double monotonic = MonotonicSeconds(m, n);
    if (Disturbed(fields, monotonic))
        return double(static_cast<long double>(time) + monotonic);
    const FieldDifference d = Difference(m, n);
    // The terms are added in long double in this fixed order (hours, then the prior time, minutes,
    // seconds, milliseconds) and rounded to double only once at the end.
    long double sum = static_cast<long double>(d.Hours) * 3600;
    sum += time;
    sum += static_cast<long double>(d.Minutes) * 60;
    sum += d.Seconds;
    sum += d.Milliseconds / 1000.0L;
    return double(sum);
}

}  // namespace hokc
