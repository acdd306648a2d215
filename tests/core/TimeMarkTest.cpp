#include <gtest/gtest.h>

#include <cmath>
#include <ios>
#include <limits>
#include <utility>

#include "core/Clock.h"
#include "core/TimeMark.h"

namespace hokc {
namespace {

TimeMark Mark(int h, int m, int s, int ms) {
    // A consistent monotonic reading: milliseconds since midnight.
    return {std::uint16_t(h), std::uint16_t(m), std::uint16_t(s), std::uint16_t(ms),
            ((h * 60LL + m) * 60 + s) * 1000 + ms};
}

TEST(TimeMark, FieldByFieldDifferences) {
    EXPECT_DOUBLE_EQ(SecondsSince(Mark(12, 0, 59, 950), Mark(12, 1, 0, 50)), 0.1);
    EXPECT_DOUBLE_EQ(SecondsSince(Mark(10, 59, 59, 900), Mark(11, 0, 0, 100)), 0.2);
    EXPECT_DOUBLE_EQ(MinutesSince(Mark(12, 0, 0, 0), Mark(12, 0, 30, 900)), 0.5);
    EXPECT_DOUBLE_EQ(MinutesSince(Mark(12, 0, 0, 500), Mark(12, 0, 31, 400)), 31.0 / 60.0);
    EXPECT_DOUBLE_EQ(MinutesSince(Mark(9, 0, 0, 0), Mark(9, 10, 30, 900)), 10.5);
    // The undisturbed clock gives the same figures through the checked variants.
    EXPECT_DOUBLE_EQ(ElapsedSeconds(Mark(12, 0, 59, 950), Mark(12, 1, 0, 50)), 0.1);
    EXPECT_DOUBLE_EQ(ElapsedMinutes(Mark(12, 0, 0, 500), Mark(12, 0, 31, 400)), 31.0 / 60.0);
}

TEST(TimeMark, CreditSumsInOneExtendedPrecisionSum) {
    // The old time enters the sum between the hour and minute terms.
    EXPECT_DOUBLE_EQ(CreditedTime(1.5, Mark(10, 59, 59, 900), Mark(11, 0, 0, 100)), 1.7);
    EXPECT_DOUBLE_EQ(CreditedTime(0.0, Mark(8, 0, 0, 0), Mark(8, 0, 12, 345)), 12.345);
}

TEST(TimeMark, CreditSumsAreBitForBitTheSameOnEverySystem) {
    // The 80-bit extended type on Linux and with MinGW-w64 alike, so the same journal gives the
    // same times: a long chain of credits whose rounding depends on the width of the sum.
    static_assert(std::numeric_limits<long double>::digits == 64);
    double credited = 0;
    for (int visit = 0; visit < 500; ++visit)
        credited = CreditedTime(credited, Mark(9, 59, 58, 999), Mark(10, 0, 1, 1 + visit % 7));
    EXPECT_EQ(credited, 0x1.f53f3b645a1bcp+9) << std::hexfloat << credited;
    EXPECT_EQ(CreditedTime(0.1, Mark(23, 59, 59, 999), Mark(23, 59, 59, 999)), 0.1);
}

TEST(TimeMark, MidnightAndClockJumpsFallBackToTheMonotonicTime) {
    TimeMark before = Mark(23, 59, 59, 500);
    TimeMark after{0, 0, 0, 700, before.MonotonicMs + 1200};
    EXPECT_LT(SecondsSince(before, after), 0);  // the bare formula is a day off
    EXPECT_DOUBLE_EQ(ElapsedSeconds(before, after), 1.2);
    EXPECT_DOUBLE_EQ(CreditedTime(10.0, before, after), 11.2);
    EXPECT_NEAR(ElapsedMinutes(before, after), 1.2 / 60, 1e-12);

    // Clock set forward by an hour during a 30-second visit.
    TimeMark start = Mark(9, 0, 0, 0);
    TimeMark jumped{10, 0, 30, 0, start.MonotonicMs + 30000};
    EXPECT_DOUBLE_EQ(ElapsedSeconds(start, jumped), 30.0);
    // Set back by five minutes.
    TimeMark back{8, 55, 10, 0, start.MonotonicMs + 10000};
    EXPECT_DOUBLE_EQ(ElapsedSeconds(start, back), 10.0);
}

// Monotonic readings at the ends of their type: no signed overflow (a sanitizer build stops on
// one), and a finite figure from every formula.
TEST(TimeMark, ExtremeMonotonicReadingsDoNotOverflow) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    for (const auto& [from, to] : {std::pair{lowest, highest}, std::pair{highest, lowest},
                                   std::pair{lowest, std::int64_t(0)}}) {
        const TimeMark m{9, 0, 0, 0, from};
        const TimeMark n{10, 0, 0, 0, to};
        EXPECT_TRUE(std::isfinite(ElapsedSeconds(m, n)));
        EXPECT_TRUE(std::isfinite(ElapsedMinutes(m, n)));
        EXPECT_TRUE(std::isfinite(CreditedTime(1.0, m, n)));
    }
}

TEST(ManualClock, AdvanceCrossesMidnightAndMonthEnds) {
    ManualClock clock;
    clock.Set({{2026, 12, 31, 23, 59, 59, 900}, 5000});
    clock.Advance(250);
    EXPECT_EQ(clock.Reading().Local, (LocalDateTime{2027, 1, 1, 0, 0, 0, 150}));
    EXPECT_EQ(clock.Reading().MonotonicMs, 5250);
    clock.Set({{2028, 2, 28, 12, 0, 0, 0}, 0});
    clock.Advance(86400000);
    EXPECT_EQ(clock.Reading().Local, (LocalDateTime{2028, 2, 29, 12, 0, 0, 0}));
}

}  // namespace
}  // namespace hokc
