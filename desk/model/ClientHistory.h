#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Reliability.h"
#include "desk/model/DeskExamination.h"
#include "desk/model/FolderScanner.h"

namespace hokc {

// The change of N общее from one examination of a client to a later one.
struct ScoreChange {
    double Difference = 0.0;
    double IntervalDays = 0.0;
    bool Comparable = false;         // same bank edition
    std::optional<double> Rci;       // difference / (SEM·√2)
    std::vector<std::string> Notes;  // why there is no index, practice effect, editions
};

// A client's finished and recovered examinations, oldest first.
std::vector<DeskExamination> ClientHistory(const std::vector<DeskExamination>& examinations,
                                           const std::string& code);

// The change from `earlier` to `later`, with `reliability` of their edition from the register.
ScoreChange CompareExaminations(const DeskExamination& earlier, const DeskExamination& later,
                                const EditionReliability& reliability);

// The reliability of the examination's edition from the folder's register, as the last scan read
// it.
EditionReliability ReliabilityFor(const FolderEditions& editions,
                                  const DeskExamination& examination);

// The number a report prints ("20,0", "35") as a number; nothing for an empty or bad text.
std::optional<double> ReportNumber(const std::string& text);

}  // namespace hokc
