#pragma once

#include <filesystem>
#include <string>

#include "sheet/ExaminationSheet.h"
#include "sheet/ReportFigures.h"

namespace hokc {

// What the results folder adds to an examination's page: the client card of its code
// (clients.csv), the band from the register's reliability for its edition (results.csv) and the
// newest local norm table of its edition, or the plain reason for each that is missing.
// `examinationDate` is YYYY-MM-DD; the key is the report's own (each task line names it).
void AddFolderFigures(SheetInfo& info, const std::filesystem::path& folder,
                      const ReportFigures& figures, const std::string& edition,
                      const std::string& examinationDate);

// An age as the page writes it: "34 года 5 мес.", "20 лет".
std::string AgeText(int years, int months);

// The date of an examination from its report's file name (YYYY-MM-DD_HH-MM-SS_code.txt).
std::string ExaminationDateOf(const std::filesystem::path& reportFile);

}  // namespace hokc
