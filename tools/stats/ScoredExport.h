#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "RegisterReader.h"
#include "core/AnswerKey.h"

namespace hokc {

// What the client card adds to an examination's row.
struct ExportPerson {
    std::optional<int> AgeYears;  // at the examination
    std::string Sex;              // "м", "ж" or empty
};

// The cards of the register's folder (clients.csv beside it) for each row: age at the
// examination and sex; nothing where there is no card or no birth date.
std::vector<ExportPerson> PersonsOf(const std::vector<const RegisterExamination*>& rows,
                                    const std::filesystem::path& clientCardsFile);

// The scored matrix for R and SPSS: UTF-8 with BOM, ';', one header row, one row per examination
// (code, date, age and sex from the card, edition, status), then per task 1 (right), 0 (wrong),
// empty (not answered) or NA (never shown), then per task the seconds (NA where never shown) with
// the given decimal separator.
std::string ScoredMatrixCsv(const std::vector<const RegisterExamination*>& rows,
                            const std::vector<ExportPerson>& persons, const AnswerKey& key,
                            const std::string& decimalSeparator);

}  // namespace hokc
