#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RegisterReader.h"
#include "core/AnswerKey.h"

namespace hokc {

// Below this many examinations a group of the table is marked and not used.
inline constexpr int MinNormGroup = 30;

// One comparison group: everybody, or an age band.
struct NormGroup {
    std::string Id;  // "all", "0-15", "16-19", "20-29", "30-39", "40-49", "50-59", "60+"
    int Examinations = 0;
    bool Usable() const { return Examinations >= MinNormGroup; }
    // Per raw score 0..60: percentile rank (mid-rank, 0..100) and its 90 % interval, the ranks
    // of the score's band (± 1.645 SEM).
    std::array<double, TaskCount + 1> Percentile{};
    std::array<double, TaskCount + 1> Low{};
    std::array<double, TaskCount + 1> High{};
};

// A local norm table of one edition: written once, never changed.
struct NormTable {
    std::string Edition;
    std::string Date;               // YYYY-MM-DD, the day it was written
    std::string File;               // its file name, when read from one
    double SEM = 0;                 // of the edition's scores, which gives the intervals
    std::vector<NormGroup> Groups;  // "all" first
    const NormGroup* Group(std::string_view id) const;
};

// The age band of an age in whole years: "0-15", "16-19", "20-29", ..., "60+".
std::string AgeBandOf(int years);
// How the page and the desk name a group: "все обследованные", "16–19 лет", "60 лет и старше".
std::string NormGroupTitle(std::string_view id);

// The table of the complete examinations among `rows`; `ages` gives each row's age in whole years
// at its examination (same order as rows, nothing where unknown). Empty with `why` set when the
// examinations are too few for any table or give no reliability.
std::optional<NormTable> ComputeNormTable(const std::vector<const RegisterExamination*>& rows,
                                          const std::vector<std::optional<int>>& ages,
                                          const AnswerKey& key, const std::string& edition,
                                          const std::string& date, std::string& why);

// The table as its CSV file: UTF-8 with BOM, ';', one row per group and raw score, numbers with
// the given decimal separator.
std::string NormTableCsv(const NormTable& table, const std::string& decimalSeparator);
std::optional<NormTable> ParseNormTable(std::string_view text, std::string& error);

// "norms-e<edition>-<date>.csv"; a second table of the same day "...-<date>-2.csv" and so on.
std::string NormTableFileName(const std::string& edition, const std::string& date, int sequence);
// Writes the table as a new file in the folder, never replacing one; returns its path, or an
// empty path with `error` set.
std::filesystem::path WriteNewNormTable(const std::filesystem::path& folder, const NormTable& table,
                                        const std::string& csvText, std::string& error);
// The newest table of the edition in the folder (by date, then sequence); nothing when there is
// none. A newest file that cannot be read is named in `error`.
std::optional<NormTable> NewestNormTable(const std::filesystem::path& folder,
                                         const std::string& edition, std::string& error);

// Where a raw score stands: in the examinee's age band when that band is usable, otherwise among
// everybody when that is usable.
struct NormLookup {
    std::string Group;  // the group's id
    int Examinations = 0;
    double Percentile = 0, Low = 0, High = 0;
};
std::optional<NormLookup> LookUpNorm(const NormTable& table, int raw, std::optional<int> ageYears);

}  // namespace hokc
