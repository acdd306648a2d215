#pragma once

#include <string>
#include <vector>

#include "EditionLink.h"
#include "ItemAnalysis.h"
#include "NormTable.h"
#include "PersonChecks.h"
#include "Rasch.h"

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

// The calibration section: difficulties, their standard errors and fit, the test information
// curve; or why there is none.
std::string RaschHtml(const std::optional<RaschModel>& model, const std::string& why);

// The section on a link of the edition's scores to an earlier edition: the function, n, r, the
// conversion table with standard errors (also written to `tableFile`), how to read it.
std::string EditionLinkHtml(const EditionLink& link, const std::string& tableFile);

// The person checks of the examinations that have something to look at.
struct CheckedPerson {
    std::string Code, Start;
    int Score = 0;
    bool Recovered = false;
    PersonCheck Check;
};
std::string PersonsHtml(const std::vector<CheckedPerson>& persons, int examinations, bool withFit);

// The per-item figures: UTF-8 with BOM, ';'-separated, one row per item, numbers with the given
// decimal separator; empty where a figure needs more examinations.
std::string ItemCsv(const ItemAnalysis& analysis, const std::string& decimalSeparator,
                    const RaschModel* model = nullptr);

}  // namespace hokc
