#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/AnswerKey.h"
#include "core/RegionalSettings.h"
#include "core/ResultsLog.h"
#include "core/ScoreSummary.h"

namespace hokc {

// The three writes of the results report: 2 header lines at the examination start, the
// instruction time at the test start, and the 64 final lines at the finish (67 in all).

// A control character (C0, DEL, C1) or a line or paragraph separator in the code or the name would
// break the report's line; each becomes one blank. The register writes them the same way.
std::string OneLine(std::string_view text);

// Short date, then a blank and the long time unless the time is 0:00:00 to the second.
std::string DateTimeText(const RegionalSettings& settings, const LocalDateTime& t);

void WriteExaminationHeader(ResultsLog& log, const RegionalSettings& settings,
                            const LocalDateTime& now, std::string_view code, std::string_view name);

void WriteInstructionTime(ResultsLog& log, const RegionalSettings& settings,
                          double instructionSeconds);

// Writes the end-of-test line with `now`, computes the score (replacing an n20 of 0 by the correct
// count, in place) and writes the summary, the column header and one line per task.
ScoreSummary WriteFinalReport(ResultsLog& log, const RegionalSettings& settings,
                              const LocalDateTime& now, const TaskRecords& tasks,
                              const AnswerKey& key, std::int32_t& n20, double testMinutes);

}  // namespace hokc
