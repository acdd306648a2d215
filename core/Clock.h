#pragma once

#include "core/TimeMark.h"

namespace hokc {

// The computer's clock, behind an interface so that tests and the replay tool can set the time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual ClockReading Now() = 0;
};

inline TimeMark TimeMarkNow(Clock& clock) {
    return TimeMarkFrom(clock.Now());
}

// A clock that reads whatever it was last set to.
class ManualClock final : public Clock {
public:
    ClockReading Now() override { return m_reading; }
    void Set(const ClockReading& reading) { m_reading = reading; }
    // Moves the time of day and the monotonic count on together (across midnight too).
    void Advance(std::int64_t milliseconds);
    const ClockReading& Reading() const { return m_reading; }

private:
    ClockReading m_reading;
};

}  // namespace hokc
