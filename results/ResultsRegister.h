#pragma once

#include <string>
#include <string_view>

#include "core/RegionalSettings.h"
#include "core/ScoreSummary.h"
#include "core/TimeMark.h"

namespace hokc {

inline constexpr std::string_view RegisterFileName = "results.csv";
inline constexpr std::string_view DamagedRegisterFileName = "results.csv.damaged";
inline constexpr char RegisterSeparator = ';';

// One finished examination, as the register holds it.
struct RegisterRow {
    LocalDateTime Start;
    std::string Code;
    std::string Name;
    double InstructionSeconds = 0.0;
    ScoreSummary Summary;
    TaskRecords Tasks{};
};

// The byte-order mark and the header row; what a new register begins with.
std::string RegisterHeader();

// One row, CRLF-terminated, numbers with the regional decimal separator.
std::string FormatRegisterRow(const RegisterRow& row, const RegionalSettings& settings);

// A text a spreadsheet would take for a formula gets a leading apostrophe.
std::string SpreadsheetText(std::string_view text);

// Whether the register already holds a row for the examination that started at `start` with this
// code and name.
bool RegisterHasRow(std::string_view registerText, const LocalDateTime& start,
                    std::string_view code, std::string_view name);

}  // namespace hokc
