#pragma once

#include <string>
#include <string_view>

namespace hokc {

// Number of characters (Unicode code points) of a UTF-8 text.
std::size_t CharacterCount(std::string_view utf8);

// Right-aligns text in a field of at least `width` characters; never cuts it.
std::string PadLeft(std::string_view utf8, int width);

// Fixed notation like "%w.pf", but rounding the way the report needs: the value is first expanded
// to 18 significant decimal digits, then rounded half away from zero at the requested decimal.
// A result of zero carries no minus sign; with 0 decimals no separator is printed.
std::string FormatFixed(double value, int width, int decimals, std::string_view decimalSeparator);

// "%wd"
std::string FormatInt(long long value, int width);

}  // namespace hokc
