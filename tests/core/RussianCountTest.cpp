/*
 * Checks the agreement of Russian nouns with a number. RussianNounForm picks one of three given
 * forms, and RussianCount writes the number followed by that form. The choice is driven by the
 * number's last two digits, with negative numbers included.
 */
#include "core/RussianCount.h"

#include <gtest/gtest.h>

#include <climits>

namespace hokc {
namespace {

// Endings 1 (but not 11) take the first form, as 21 and 101 do. Endings 2–4 (but not 12–14) take
// the second, as 22 and 1004 do. Everything else takes the third, including 11–14, 111 and 112.
// Negatives follow their magnitude: −1 takes the first form and −12 the third.
TEST(RussianCount, AgreesWithTheLastTwoDigits) {
    const struct {
        long long n;
        const char* examinations;
        const char* points;
    } cases[] = {
        {0, "0 обследований", "0 баллов"},       {1, "1 обследование", "1 балл"},
        {2, "2 обследования", "2 балла"},        {4, "4 обследования", "4 балла"},
        {5, "5 обследований", "5 баллов"},       {11, "11 обследований", "11 баллов"},
        {12, "12 обследований", "12 баллов"},    {14, "14 обследований", "14 баллов"},
        {15, "15 обследований", "15 баллов"},    {20, "20 обследований", "20 баллов"},
        {21, "21 обследование", "21 балл"},      {22, "22 обследования", "22 балла"},
        {25, "25 обследований", "25 баллов"},    {60, "60 обследований", "60 баллов"},
        {101, "101 обследование", "101 балл"},   {111, "111 обследований", "111 баллов"},
        {112, "112 обследований", "112 баллов"}, {1004, "1004 обследования", "1004 балла"},
        {-1, "-1 обследование", "-1 балл"},      {-12, "-12 обследований", "-12 баллов"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(RussianCount(c.n, "обследование", "обследования", "обследований"),
                  c.examinations);
        EXPECT_EQ(RussianCount(c.n, "балл", "балла", "баллов"), c.points);
    }
}

TEST(RussianCount, NounFormAloneAndExtremes) {
    EXPECT_EQ(RussianNounForm(3, "строка", "строки", "строк"), "строки");
    // LLONG_MAX ends in 07 and LLONG_MIN in 08, so both take the third form. LLONG_MIN's magnitude
    // does not fit in a long long.
    EXPECT_EQ(RussianNounForm(LLONG_MAX, "a", "b", "c"), "c");  // ...807
    EXPECT_EQ(RussianNounForm(LLONG_MIN, "a", "b", "c"), "c");  // ...808
}

}  // namespace
}  // namespace hokc
