#pragma once

#include <string>
#include <string_view>

#include "core/TimeMark.h"

namespace hokc {

inline constexpr int MaxCodeCharacters = 40;

// The examinee code made safe for a file name: letters of any alphabet, digits, '-' and '_' are
// kept, every other character (path separators, dots, blanks, control characters, symbols, bytes
// that are no UTF-8) becomes '_'; at most 40 characters; "_" when nothing is left. The result
// can never name another folder.
std::string SafeCode(std::string_view code);

// "YYYY-MM-DD_HH-MM-SS_<safe code>", and " (n)" after it for n >= 2. No extension.
std::string ReportBaseName(const LocalDateTime& start, std::string_view code, int number = 1);

}  // namespace hokc
