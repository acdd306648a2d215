#include <gtest/gtest.h>

#include "core/NumberFormat.h"

namespace hokc {
namespace {

struct FixedCase {
    double Value;
    int Width;
    int Decimals;
    const char* Separator;
    const char* Expected;
};

TEST(FormatFixed, RoundsHalfAwayFromZeroOnEighteenDigits) {
    const FixedCase cases[] = {
        {0.125, 0, 2, ".", "0.13"},   // printf gives 0.12
        {12.25, 5, 1, ".", " 12.3"},  // printf gives 12.2
        {4.5, 2, 0, ".", " 5"},       // printf gives 4; no separator with 0 decimals
        {1.005, 0, 2, ".", "1.00"},   // the double is below 1.005
        {1000.005, 0, 2, ".", "1000.01"},
        {-0.04, 0, 1, ".", "0.0"},  // zero without a minus sign
        {-0.05, 0, 1, ".", "-0.1"},
        {-0.0, 4, 1, ",", " 0,0"},
        {0.0, 2, 0, ",", " 0"},
        {12.25, 5, 1, ",", " 12,3"},
        {99.95, 4, 1, ".", "100.0"},  // a carry widens the field
        {123456.789, 4, 1, ".", "123456.8"},
        {0.5, 2, 0, ".", " 1"},
        {-2.5, 0, 0, ".", "-3"},
        {0.0004999, 0, 3, ".", "0.000"},
        {0.0005, 0, 3, ".", "0.001"},
        {9.99, 0, 0, ".", "10"},
        {1e20, 0, 1, ".", "100000000000000000000.0"},
        {7.0, 7, 2, "\xd9\xab",
         "   7\xd9\xab"
         "00"},  // a two-byte separator is one character
    };
    for (const FixedCase& c : cases)
        EXPECT_EQ(FormatFixed(c.Value, c.Width, c.Decimals, c.Separator), c.Expected)
            << c.Value << " %" << c.Width << "." << c.Decimals << "f";
}

TEST(PadLeft, CountsCharactersNotBytesAndNeverCuts) {
    EXPECT_EQ(PadLeft("Ответ", 5), "Ответ");
    EXPECT_EQ(PadLeft("Время", 11), "      Время");
    EXPECT_EQ(PadLeft("Ключ", 6), "  Ключ");
    EXPECT_EQ(PadLeft("123456", 3), "123456");
    EXPECT_EQ(FormatInt(-1, 5), "   -1");
    EXPECT_EQ(FormatInt(100, 2), "100");
}

}  // namespace
}  // namespace hokc
