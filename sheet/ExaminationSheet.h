#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sheet/ReportFigures.h"

class QPainter;

namespace hokc {

// The reliability of the edition's scores in this folder's register, which gives N общее its band.
struct SheetReliability {
    double KR20 = 0;
    double SEM = 0;        // standard error of measurement, in raw-score points
    int Examinations = 0;  // complete examinations it was computed over
    std::string Date;      // YYYY-MM-DD of the newest examination counted
};

// Where N общее stands in the newest local norm table of the edition found in the folder.
struct SheetNorm {
    std::string File;  // the table's file name, e.g. norms-e2-2026-12-15.csv
    std::string Date;  // YYYY-MM-DD, the day the table was written
    std::string Group;  // the comparison group, e.g. "все обследованные" or "20–29 лет"
    int Examinations = 0;      // in that group
    double Percentile = 0;     // percentile rank of the raw score, 0..100
    double Low = 0, High = 0;  // its 90 % interval
};

// What the page says beyond the report's own figures.
struct SheetInfo {
    std::string Version;     // of the program
    std::string Edition;     // of the item bank
    std::string ReportFile;  // the report's file name, shown as the source of the figures
    bool Recovered = false;  // interrupted and completed from its journal (also when the report
                             // says so)
    // From the client card; all empty: no card, and the page shows no card line.
    std::string Age;  // e.g. "34 года 5 мес."
    std::string Sex;  // "м", "ж" or empty
    std::string Education;
    // The 90 % band of N общее, or, when there is none, the plain reason why (e.g. "в регистре
    // 12 завершённых обследований этого издания, нужно не меньше 30").
    std::optional<SheetReliability> Reliability;
    std::string NoBandReason;
    // The local norm, or the plain reason why there is none.
    std::optional<SheetNorm> Norm;
    std::string NoNormReason;
};

// The page's coordinate system: A4 portrait in units of 1/300 inch, origin at the page's top-left
// corner, x to the right, y down (2480 x 3508 units). Fonts are sized in these units, so the page
// scales as one picture under any transform. A 300-dpi PDF writer needs no mapping; a widget or a
// printer maps the page with e.g. `painter.setWindow(0, 0, SheetPageWidth, SheetPageHeight)` and a
// viewport of the same aspect ratio.
inline constexpr int SheetDpi = 300;
inline constexpr int SheetPageWidth = 2480;   // 210 mm
inline constexpr int SheetPageHeight = 3508;  // 297 mm

// Paints the one A4 page onto the painter (begun on any paint device: a PDF writer, a widget, a
// printer, an image) in the page's coordinate system above. It fills the page white first.
void PaintExaminationSheet(QPainter& painter, const ReportFigures& figures, const SheetInfo& info);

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
