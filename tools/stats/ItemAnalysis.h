#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "RegisterReader.h"
#include "core/AnswerKey.h"

namespace hokc {

inline constexpr int DefaultMinExaminations = 30;
inline constexpr double EasyAbove = 0.95;
inline constexpr double HardBelow = 0.10;
inline constexpr double LowDiscriminationBelow = 0.20;
inline constexpr double OutOfOrderBy = 0.15;  // easier than the item before it by this much
inline constexpr double HighGroupShare = 0.27;

struct ItemFigures {
    int Task = 0;
    int Key = 0;
    double Difficulty = 0;                 // proportion right
    std::optional<double> Discrimination;  // corrected item-total point-biserial
    double NotAnswered = 0;                // proportion
    double MeanTime = 0;
    double MedianTime = 0;
    std::array<int, 9> Chosen{};  // [0] not answered, [k] option k
    std::vector<std::string> Flags;
};

struct ItemAnalysis {
    int Examinations = 0;
    int Recovered = 0;
    int MinExaminations = DefaultMinExaminations;
    bool Enough() const { return Examinations >= MinExaminations; }

    std::array<int, TaskCount + 1> Histogram{};           // examinations per total score
    std::array<int, TaskCount + 1> RecoveredHistogram{};  // those of them recovered
    double Mean = 0;
    double SD = 0;  // sample (n - 1)
    double Median = 0;
    int Lowest = 0;
    int Highest = 0;
    std::optional<double> KR20;
    std::optional<double> SEM;                           // SD * sqrt(1 - KR-20)
    std::array<double, TaskCount + 1> PercentileRank{};  // of each total score, in this register
    std::vector<ItemFigures> Items;
};

// The figures of the examinations given, each scored against `key`. Flags and the figures that
// need many examinations (discrimination, KR-20, SEM) are left empty below `minExaminations`.
ItemAnalysis AnalyseItems(const std::vector<const RegisterExamination*>& rows, const AnswerKey& key,
                          int minExaminations = DefaultMinExaminations);

}  // namespace hokc
