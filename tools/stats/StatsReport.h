#pragma once

#include <string>
#include <vector>

#include "ItemAnalysis.h"
#include "NormTable.h"

namespace hokc {

// What the report says about where its figures come from.
struct StatsSource {
    std::string RegisterFile;  // as named on the command line
    std::string Edition;       // the item bank edition analysed
    std::string KeySource;     // "встроенный ключ программы" or the key file
    std::vector<std::string> Notes;
    std::string Extra;     // HTML placed before the figures (e.g. a box about rows left out)
    std::string Sections;  // further HTML sections after the items (persons, calibration)
};

// One self-contained HTML file (charts as inline SVG, no scripts), well-formed as XML.
std::string StatsHtml(const ItemAnalysis& analysis, const StatsSource& source);

// The section of a local norm table just written (or why none was).
std::string NormsHtml(const NormTable& table);

// The per-item figures: UTF-8 with BOM, ';'-separated, one row per item, numbers with the given
// decimal separator; empty where a figure needs more examinations.
std::string ItemCsv(const ItemAnalysis& analysis, const std::string& decimalSeparator);

}  // namespace hokc
