#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sheet/ReportFigures.h"

namespace hokc {

// What the page says beyond the report's own figures.
struct SheetInfo {
    std::string Version;     // of the program
    std::string Edition;     // of the item bank
    std::string ReportFile;  // the report's file name, shown as the source of the figures
    bool Recovered = false;  // interrupted and completed from its journal (also when the report
                             // says so)
};

// The examination sheet beside a report: the same name with ".pdf".
std::filesystem::path SheetFile(const std::filesystem::path& reportFile);

// Draws the one-page A4 examination sheet into a PDF file (written under a temporary name and
// renamed, so the file is whole or absent). Returns an error text, empty on success.
std::string WriteExaminationSheet(const ReportFigures& figures, const SheetInfo& info,
                                  const std::filesystem::path& pdfFile);

// The sheet of a finished or recovered examination from its report lines, beside its report file.
// The mark of an interrupted examination follows the report's own last line: an examination that
// had finished before the crash is recovered from its journal without it.
std::string WriteSheetBesideReport(const std::filesystem::path& reportFile,
                                   const std::vector<std::string>& reportLines,
                                   const std::string& edition);

}  // namespace hokc
