#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "RegisterReader.h"
#include "core/AnswerKey.h"

namespace hokc {

// The Rasch model of a register by conditional maximum likelihood: item difficulties in logits
// (centred on 0), which do not depend on who was examined, person measures per raw score, fit.
struct RaschItem {
    bool Estimated = false;  // an item everybody or nobody answered right has no difficulty
    double Difficulty = 0;   // logits, the items' mean 0
    double SE = 0;
    double Infit = 0, Outfit = 0;  // mean squares, 1 expected
};

struct RaschModel {
    int Examinations = 0;  // complete examinations used, extreme scores included
    int Informative = 0;   // of them, neither 0 nor every estimated item right
    int Iterations = 0;
    bool Converged = false;
    std::array<RaschItem, TaskCount> Items{};
    // Per raw score over the estimated items: the person measure and its standard error
    // (nothing for the extreme scores, which have no finite estimate).
    std::vector<std::optional<double>> Measure, MeasureSE;
    // Per raw score: log P and log (1 - P) of each item at the score's measure, and the mean and
    // variance of the log-likelihood there (the person-fit index lz needs no more).
    std::vector<std::array<double, TaskCount>> LogRight, LogWrong;
    std::vector<double> LogLikelihoodMean, LogLikelihoodVariance;

    int EstimatedCount() const;
    // The probability of a right answer to item `index` at ability `theta`.
    double Probability(int index, double theta) const;
    // The test information at `theta`: the sum of P(1 - P) over the estimated items.
    double Information(double theta) const;
};

// From the complete examinations that were shown every task, scored against `key`; nothing when
// fewer than `minExaminations` of them are informative.
std::optional<RaschModel> FitRasch(const std::vector<const RegisterExamination*>& rows,
                                   const AnswerKey& key, int minExaminations, std::string& why);

}  // namespace hokc
