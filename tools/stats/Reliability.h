#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "RegisterReader.h"
#include "core/AnswerKey.h"

namespace hokc {

// Below this many complete examinations of an edition, no reliability is given.
inline constexpr int MinReliabilityExaminations = 30;
// The 90 % band of a score: ± this many standard errors of measurement.
inline constexpr double Band90 = 1.645;

// KR-20 of an edition's scores over its complete examinations in a register.
struct EditionReliability {
    std::optional<double> KR20;
    double SEM = 0;    // SD * sqrt(1 - KR-20), raw-score points
    int Complete = 0;  // complete examinations of the edition counted
    std::string Date;  // YYYY-MM-DD of the newest examination counted
    std::string Why;   // when KR20 is empty: why, in plain words for the psychologist
};

// Over the complete examinations among `rows`, each scored against `key`.
EditionReliability ReliabilityOf(const std::vector<const RegisterExamination*>& rows,
                                 const AnswerKey& key);
// From the folder's register file; a missing or unreadable register is a reason, not an error.
EditionReliability ReliabilityFromRegister(const std::filesystem::path& registerFile,
                                           const std::string& edition, const AnswerKey& key);

}  // namespace hokc
