#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/RegionalSettings.h"
#include "core/ScoreSummary.h"
#include "core/TimeMark.h"

namespace hokc {

inline constexpr std::string_view RegisterFileName = "results.csv";
inline constexpr std::string_view DamagedRegisterFileName = "results.csv.damaged";
inline constexpr char RegisterSeparator = ';';

// How an examination's row came to be: finished in the window; completed from its journal after
// the program died mid-test; or made from its complete report when the program died after the
// finish with its journal cut short (a full disk), times as the report prints them.
enum class RegisterStatus { Finished, Recovered, FinishedFromReport };

// One finished examination, as the register holds it.
struct RegisterRow {
    LocalDateTime Start;
    std::string Code;
    std::string Name;
    double InstructionSeconds = 0.0;
    ScoreSummary Summary;
    TaskRecords Tasks{};
    std::string Report;  // the report file's name: what identifies the examination's row
    int Edition = 0;     // the item bank's edition; 0 when not known (written empty)
    RegisterStatus Status = RegisterStatus::Finished;
    std::string Station;  // the workstation's host name, as its journal names it; may be empty
};

// The byte-order mark and the header row; what a new register begins with.
std::string RegisterHeader();
// The header row of registers written before the report, edition and status columns (without the
// byte-order mark and the line end).
std::string_view OldRegisterHeaderRow();
// Whether a header row (without the byte-order mark and the line end) is one of the program's
// earlier versions: without the report, edition and status columns, or without the station.
// Rows written under it keep their fields; the columns it lacks read as empty.
bool EarlierRegisterHeaderRow(std::string_view row);

// One row, CRLF-terminated, numbers with the regional decimal separator.
std::string FormatRegisterRow(const RegisterRow& row, const RegionalSettings& settings);

// A text a spreadsheet would take for a formula gets a leading apostrophe.
std::string SpreadsheetText(std::string_view text);

// Whether the register already holds the row of the examination whose report file is `report`.
// A row written before the report column is matched by its start second, code and name.
bool RegisterHasRow(std::string_view registerText, const RegisterRow& row);

// The figures and the tasks' answers and times of the row whose report file is `report`, read
// back (numbers as written, with a point or a comma); nothing when there is no such whole row.
std::optional<RegisterRow> FindRegisterRow(std::string_view registerText, std::string_view report);

}  // namespace hokc
