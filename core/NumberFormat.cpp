/*
 * Formats numbers into right-aligned fields whose width is measured in UTF-8 characters.
 * FormatFixed does its own decimal rounding on an 18-digit expansion of the value before splitting
 * it into integer and fraction.
 */
#include "core/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace hokc {

std::size_t CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) {
        // Continuation bytes (10xxxxxx) are skipped, so each code point counts once.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

std::string PadLeft(std::string_view utf8, int width) {
    const std::size_t length = CharacterCount(utf8);
    std::string out;
    if (width > 0 && length < std::size_t(width))
        out.assign(std::size_t(width) - length, ' ');
    out += utf8;
    return out;
}

namespace {

// Adds one unit in the last place of a string of decimal digits.
void IncrementDigits(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    // When every digit carried over, a leading 1 is added: "99" becomes "100".
    digits.insert(digits.begin(), '1');
}

}  // namespace

std::string FormatFixed(double value, int width, int decimals, std::string_view decimalSeparator) {
    if (!std::isfinite(value))
        return PadLeft(std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF"), width);
    if (decimals < 0)
        decimals = 0;

    // 18 significant digits, correctly rounded (half to even on the exact binary value).
    char buffer[64];
    // This gives one digit, a point, 17 digits, then e and a signed exponent; the parsing below
    // reads those fixed positions.
    std::snprintf(buffer, sizeof buffer, "%.17e", value);
    const bool negative = buffer[0] == '-';
    const char* p = buffer + (negative ? 1 : 0);
    std::string significant;
    significant += p[0];
    significant.append(p + 2, 17);
    const int exponent = std::atoi(p + 2 + 17 + 1);

    // The first `kept` significant digits stand left of the rounding position.
    const long kept = long(exponent) + 1 + decimals;
    std::string digits;
    int roundingDigit = 0;
    if (kept > 0) {
        if (kept <= 18) {
            digits = significant.substr(0, std::size_t(kept));
            if (kept < 18)
                roundingDigit = significant[std::size_t(kept)] - '0';
        } else {
            digits = significant + std::string(std::size_t(kept - 18), '0');
        }
    } else if (kept == 0) {
        // With kept 0 the rounding digit is the first significant digit: 0.05 with 1 decimal gives
        // digits "0", incremented to "1", padded to "01", printed as 0.1. With kept below 0 the
        // result is zero.
        roundingDigit = significant[0] - '0';
    }
    // push_back, not = "0": GCC 12 warns wrongly of overlapping copies (-Wrestrict).
    if (digits.empty())
        digits.push_back('0');
    if (roundingDigit >= 5)
        IncrementDigits(digits);

    // digits now holds round(|value| * 10^decimals); split off the decimals.
    if (digits.size() < std::size_t(decimals) + 1)
        digits.insert(0, std::size_t(decimals) + 1 - digits.size(), '0');
    std::string integerPart = digits.substr(0, digits.size() - std::size_t(decimals));
    const std::string fraction = digits.substr(digits.size() - std::size_t(decimals));
    const std::size_t firstNonZero = integerPart.find_first_not_of('0');
    integerPart = firstNonZero == std::string::npos ? "0" : integerPart.substr(firstNonZero);

    // A value that rounds to zero, such as -0.04 with 1 decimal, loses its minus sign.
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    std::string text;
    if (negative && !zero)
        text += '-';
    text += integerPart;
    if (decimals > 0) {
        text += decimalSeparator;
        text += fraction;
    }
    return PadLeft(text, width);
}

std::string FormatInt(long long value, int width) {
    return PadLeft(std::to_string(value), width);
}

}  // namespace hokc
