#pragma once

#include <optional>
#include <string>
#include <vector>

#include "results/ResultsRegister.h"

namespace hokc {

// The figures of a register row read back from a complete report (the instruction time, the
// summary, every task's answer and time as the report prints them); nothing for a report cut short
// or one marked interrupted. Start, code, name, report and edition are left for the caller.
std::optional<RegisterRow> RegisterRowFromReport(const std::vector<std::string>& lines);

}  // namespace hokc
