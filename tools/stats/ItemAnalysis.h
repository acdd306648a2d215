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
inline constexpr double DistractorSignificance = 0.05;  // one-sided, for a positive r
inline constexpr int SeriesCount = 5;
inline constexpr int SeriesLength = 12;

// One answer option of an item (index 0: no answer), over the scored examinations shown the item.
struct OptionFigures {
    int Chosen = 0;                       // over every examination shown the item
    double Share = 0;                     // of those
    std::optional<double> PointBiserial;  // with the rest score (total without this item)
    std::optional<double> PValue;         // one-sided, that the point-biserial is above 0
    double Upper = 0, Lower = 0;          // shares choosing it in the upper and lower 27 %
};

struct ItemFigures {
    int Task = 0;
    int Key = 0;
    int Presented = 0;                     // examinations shown the item
    std::optional<double> Difficulty;      // proportion right, of those shown it
    std::optional<double> Discrimination;  // corrected item-total point-biserial
    std::optional<double> KR20IfDeleted;   // of the other 59 items
    std::optional<double> NotAnswered;     // proportion of those shown it
    std::optional<double> MeanTime;        // seconds, of those shown it
    std::optional<double> MedianTime;
    std::array<int, 9> Chosen{};  // [0] not answered, [k] option k; of those shown it
    std::array<OptionFigures, 9> Options{};
    std::vector<std::string> Flags;
};

struct SeriesFigures {
    double Mean = 0;
    std::optional<double> SD;  // sample (n - 1)
    std::optional<double> KR20;
};

struct ItemAnalysis {
    int Examinations = 0;  // of the edition, complete and interrupted
    int Recovered = 0;     // interrupted and completed from the journal
    int Scored = 0;  // in the score figures: the complete ones (and the interrupted, if asked)
    bool IncludesInterrupted = false;
    int MinExaminations = DefaultMinExaminations;
    bool Enough() const { return Scored >= MinExaminations; }

    std::array<int, TaskCount + 1> Histogram{};           // scored examinations per total score
    std::array<int, TaskCount + 1> RecoveredHistogram{};  // those of them recovered
    std::optional<double> Mean;
    std::optional<double> SD;  // sample (n - 1)
    std::optional<double> Median;
    int Lowest = 0;
    int Highest = 0;
    std::optional<double> KR20;
    std::optional<double> KR20Low, KR20High;             // its 95 % interval (Feldt)
    std::optional<double> SEM;                           // SD * sqrt(1 - KR-20)
    std::array<double, TaskCount + 1> PercentileRank{};  // of each total score, in this register
    std::array<SeriesFigures, SeriesCount> Series{};
    std::vector<ItemFigures> Items;
};

// The figures of the examinations given, each scored against `key`. A task never shown to an
// examinee counts in none of its item's figures. The score figures (distribution, KR-20,
// correlations, groups) take the complete examinations only unless `includeInterrupted`. Flags
// and the figures that need many examinations are left empty below `minExaminations`.
ItemAnalysis AnalyseItems(const std::vector<const RegisterExamination*>& rows, const AnswerKey& key,
                          int minExaminations = DefaultMinExaminations,
                          bool includeInterrupted = false);

// A figure rounded as printed with `decimals` places, so that a flag agrees with what is shown.
double AsPrinted(double value, int decimals);

}  // namespace hokc
