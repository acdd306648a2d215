#include "ItemAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Distributions.h"

namespace hokc {

namespace {

std::string Format(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, AsPrinted(value, decimals));
    for (char* c = text; *c; ++c) {
        if (*c == '.')
            *c = ',';
    }
    if (text[0] == '-' && std::string_view(text).find_first_not_of("-0,") == std::string::npos)
        return text + 1;  // no "-0,00"
    return text;
}

// The median of the integer scores of a histogram.
double HistogramMedian(const std::array<int, TaskCount + 1>& histogram, int n) {
    auto at = [&](int rank) {  // 0-based rank in sorted order
        int seen = 0;
        for (int s = 0; s <= TaskCount; ++s) {
            seen += histogram[std::size_t(s)];
            if (seen > rank)
                return s;
        }
        return TaskCount;
    };
    return n % 2 ? at(n / 2) : (at(n / 2 - 1) + at(n / 2)) / 2.0;
}

// Per total score, how much of an examinee with it belongs to the group of the top (or bottom)
// `share` of the examinations; at the cut the score's examinees share the remainder evenly, so
// that the group never depends on the order of the rows.
std::array<double, TaskCount + 1> GroupWeights(const std::array<int, TaskCount + 1>& histogram,
                                               double size, bool top) {
    std::array<double, TaskCount + 1> weight{};
    double left = size;
    for (int i = 0; i <= TaskCount && left > 0; ++i) {
        const int s = top ? TaskCount - i : i;
        const int count = histogram[std::size_t(s)];
        if (count == 0)
            continue;
        const double taken = std::min(double(count), left);
        weight[std::size_t(s)] = taken / count;
        left -= taken;
    }
    return weight;
}

}  // namespace

double AsPrinted(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

ItemAnalysis AnalyseItems(const std::vector<const RegisterExamination*>& rows, const AnswerKey& key,
                          int minExaminations, bool includeInterrupted) {
    ItemAnalysis a;
    a.MinExaminations = minExaminations;
    a.IncludesInterrupted = includeInterrupted;
    const std::size_t n = rows.size();
    a.Examinations = int(n);
    const std::array<std::uint8_t, TaskCount> keys = key.Entries();
    a.Items.resize(TaskCount);
    for (int i = 0; i < TaskCount; ++i) {
        a.Items[std::size_t(i)].Task = i + 1;
        a.Items[std::size_t(i)].Key = keys[std::size_t(i)];
    }

    // Totals, and which examinations the score figures take.
    std::vector<std::uint8_t> totals(n);
    std::vector<bool> scored(n);
    for (std::size_t r = 0; r < n; ++r) {
        const RegisterExamination& row = *rows[r];
        int total = 0;
        for (int i = 0; i < TaskCount; ++i)
            total += row.Answers[std::size_t(i)] == keys[std::size_t(i)];
        totals[r] = std::uint8_t(total);
        scored[r] = row.Complete() || includeInterrupted;
        a.Recovered += row.Recovered;
        if (scored[r]) {
            ++a.Scored;
            a.Histogram[std::size_t(total)]++;
            a.RecoveredHistogram[std::size_t(total)] += row.Recovered;
        }
    }
    const double count = a.Scored;

    // The item figures of everyone shown the item: choices, times; one pass over the rows.
    std::vector<std::vector<std::uint32_t>> times(TaskCount);
    std::array<double, TaskCount> timeSum{};
    std::array<int, TaskCount> rightCount{};
    for (auto& t : times)
        t.reserve(n);
    for (std::size_t r = 0; r < n; ++r) {
        const RegisterExamination& row = *rows[r];
        for (int i = 0; i < TaskCount; ++i) {
            if (!row.Presented(i))
                continue;
            const int answer = row.Answers[std::size_t(i)];
            a.Items[std::size_t(i)].Chosen[std::size_t(std::max(answer, 0))]++;
            rightCount[std::size_t(i)] += answer == keys[std::size_t(i)];
            times[std::size_t(i)].push_back(row.TimesMs[std::size_t(i)]);
            timeSum[std::size_t(i)] += row.TimesMs[std::size_t(i)];
        }
    }
    for (int i = 0; i < TaskCount; ++i) {
        ItemFigures& item = a.Items[std::size_t(i)];
        std::vector<std::uint32_t>& t = times[std::size_t(i)];
        item.Presented = int(t.size());
        if (item.Presented == 0)
            continue;
        const double shown = item.Presented;
        item.Difficulty = rightCount[std::size_t(i)] / shown;
        item.NotAnswered = item.Chosen[0] / shown;
        for (std::size_t o = 0; o < item.Options.size(); ++o) {
            item.Options[o].Chosen = item.Chosen[o];
            item.Options[o].Share = item.Chosen[o] / shown;
        }
        item.MeanTime = timeSum[std::size_t(i)] / shown / 1000;
        const std::size_t mid = t.size() / 2;
        std::nth_element(t.begin(), t.begin() + std::ptrdiff_t(mid), t.end());
        double median = t[mid];
        if (t.size() % 2 == 0)
            median = (median + *std::max_element(t.begin(), t.begin() + std::ptrdiff_t(mid))) / 2;
        item.MedianTime = median / 1000;
        std::vector<std::uint32_t>().swap(t);
    }
    if (a.Scored == 0)
        return a;

    // The score figures.
    double sum = 0, squares = 0;
    for (int s = 0; s <= TaskCount; ++s) {
        sum += double(s) * a.Histogram[std::size_t(s)];
        squares += double(s) * s * a.Histogram[std::size_t(s)];
    }
    a.Mean = sum / count;
    const double variance = std::max(0.0, squares / count - *a.Mean * *a.Mean);  // population
    if (a.Scored > 1)
        a.SD = std::sqrt(variance * count / (count - 1));
    a.Median = HistogramMedian(a.Histogram, a.Scored);
    for (a.Lowest = 0; a.Histogram[std::size_t(a.Lowest)] == 0;)
        ++a.Lowest;
    for (a.Highest = TaskCount; a.Histogram[std::size_t(a.Highest)] == 0;)
        --a.Highest;
    int below = 0;
    for (int s = 0; s <= TaskCount; ++s) {
        const int equal = a.Histogram[std::size_t(s)];
        a.PercentileRank[std::size_t(s)] = 100.0 * (below + equal / 2.0) / count;
        below += equal;
    }

    // One pass over the scored examinations for the sums the correlations need.
    const double groupSize = HighGroupShare * count;
    const auto upperWeight = GroupWeights(a.Histogram, groupSize, true);
    const auto lowerWeight = GroupWeights(a.Histogram, groupSize, false);
    struct Sums {
        double Right = 0, TotalRight = 0;                         // over all scored (not shown: 0)
        double Shown = 0, X = 0, Rest = 0, Rest2 = 0, XRest = 0;  // over those shown it
        std::array<double, 9> OptionCount{}, OptionRest{};
        std::array<double, 9> Upper{}, Lower{};
        double UpperShown = 0, LowerShown = 0;
    };
    std::vector<Sums> sums(TaskCount);
    std::array<double, SeriesCount> seriesSum{}, seriesSquares{};
    for (std::size_t r = 0; r < n; ++r) {
        if (!scored[r])
            continue;
        const RegisterExamination& row = *rows[r];
        const double total = totals[r];
        const double up = upperWeight[totals[r]], low = lowerWeight[totals[r]];
        std::array<int, SeriesCount> series{};
        for (int i = 0; i < TaskCount; ++i) {
            Sums& s = sums[std::size_t(i)];
            const int answer = row.Answers[std::size_t(i)];
            const double x = answer == keys[std::size_t(i)];
            s.Right += x;
            s.TotalRight += total * x;
            series[std::size_t(i / SeriesLength)] += int(x);
            if (!row.Presented(i))
                continue;
            const double rest = total - x;
            const std::size_t o = std::size_t(std::max(answer, 0));
            s.Shown += 1;
            s.X += x;
            s.Rest += rest;
            s.Rest2 += rest * rest;
            s.XRest += x * rest;
            s.OptionCount[o] += 1;
            s.OptionRest[o] += rest;
            s.Upper[o] += up;
            s.Lower[o] += low;
            s.UpperShown += up;
            s.LowerShown += low;
        }
        for (int k = 0; k < SeriesCount; ++k) {
            seriesSum[std::size_t(k)] += series[std::size_t(k)];
            seriesSquares[std::size_t(k)] +=
                double(series[std::size_t(k)]) * series[std::size_t(k)];
        }
    }

    double sumPQ = 0;
    std::array<double, SeriesCount> seriesPQ{};
    for (int i = 0; i < TaskCount; ++i) {
        const double p = sums[std::size_t(i)].Right / count;
        sumPQ += p * (1 - p);
        seriesPQ[std::size_t(i / SeriesLength)] += p * (1 - p);
    }
    const bool enough = a.Enough();
    const double k = TaskCount;
    if (enough && variance > 1e-12) {
        a.KR20 = k / (k - 1) * (1 - sumPQ / variance);
        a.SEM = *a.SD * std::sqrt(std::max(0.0, 1 - *a.KR20));
        // Feldt: (1 - KR-20) / (1 - ρ) follows F with n - 1 and (n - 1)(k - 1) degrees of freedom.
        const double d1 = count - 1, d2 = (count - 1) * (k - 1);
        a.KR20Low = 1 - (1 - *a.KR20) * FisherQuantile(0.975, d1, d2);
        a.KR20High = 1 - (1 - *a.KR20) * FisherQuantile(0.025, d1, d2);
    }
    for (int s = 0; s < SeriesCount; ++s) {
        SeriesFigures& f = a.Series[std::size_t(s)];
        f.Mean = seriesSum[std::size_t(s)] / count;
        const double v = std::max(0.0, seriesSquares[std::size_t(s)] / count - f.Mean * f.Mean);
        if (a.Scored > 1)
            f.SD = std::sqrt(v * count / (count - 1));
        if (enough && v > 1e-12)
            f.KR20 = SeriesLength / (SeriesLength - 1.0) * (1 - seriesPQ[std::size_t(s)] / v);
    }

    for (int i = 0; i < TaskCount; ++i) {
        ItemFigures& item = a.Items[std::size_t(i)];
        const Sums& s = sums[std::size_t(i)];
        if (!enough)
            continue;
        // KR-20 of the other items: the rest score's variance and the other items' pq.
        const double p = s.Right / count;
        const double covariance = s.TotalRight / count - *a.Mean * p;
        const double restVariance = variance + p * (1 - p) - 2 * covariance;
        if (restVariance > 1e-12)
            item.KR20IfDeleted = (k - 1) / (k - 2) * (1 - (sumPQ - p * (1 - p)) / restVariance);
        if (s.Shown < 3)
            continue;
        const double m = s.Shown;
        const double restMean = s.Rest / m;
        const double restVar = s.Rest2 / m - restMean * restMean;
        const double px = s.X / m;
        if (px * (1 - px) > 1e-12 && restVar > 1e-12)
            item.Discrimination =
                (s.XRest / m - px * restMean) / std::sqrt(px * (1 - px) * restVar);
        for (std::size_t o = 0; o < item.Options.size(); ++o) {
            OptionFigures& option = item.Options[o];
            if (s.UpperShown > 0)
                option.Upper = s.Upper[o] / s.UpperShown;
            if (s.LowerShown > 0)
                option.Lower = s.Lower[o] / s.LowerShown;
            const double po = s.OptionCount[o] / m;
            if (po * (1 - po) <= 1e-12 || restVar <= 1e-12)
                continue;
            const double rpb =
                (s.OptionRest[o] / m - po * restMean) / std::sqrt(po * (1 - po) * restVar);
            option.PointBiserial = rpb;
            if (m > 2 && rpb < 1) {
                const double t = rpb * std::sqrt((m - 2) / (1 - rpb * rpb));
                option.PValue = StudentUpperTail(t, m - 2);
            }
        }
    }

    if (!enough)
        return a;
    for (int i = 0; i < TaskCount; ++i) {
        ItemFigures& item = a.Items[std::size_t(i)];
        const int task = i + 1;
        if (!item.Difficulty)
            continue;
        const double p = AsPrinted(*item.Difficulty, 2);
        if (p > EasyAbove)
            item.Flags.push_back("слишком лёгкое (p > 0,95)");
        if (p < HardBelow)
            item.Flags.push_back("слишком трудное (p < 0,10)");
        if (item.Discrimination && AsPrinted(*item.Discrimination, 2) < LowDiscriminationBelow)
            item.Flags.push_back("слабо различает (r < 0,20)");
        if (task % SeriesLength != 1 && a.Items[std::size_t(i - 1)].Difficulty) {
            const double before = AsPrinted(*a.Items[std::size_t(i - 1)].Difficulty, 2);
            if (p - before > OutOfOrderBy + 1e-9)
                item.Flags.push_back("не по порядку: легче задания " + std::to_string(task - 1) +
                                     " (p " + Format(p, 2) + " против " + Format(before, 2) + ")");
        }
        for (int option = 1; option <= OptionCount(task); ++option) {
            if (option == item.Key)
                continue;
            const OptionFigures& o = item.Options[std::size_t(option)];
            if (o.Chosen == 0) {
                item.Flags.push_back("вариант " + std::to_string(option) + " никто не выбрал");
            } else if (o.PointBiserial && o.PValue && AsPrinted(*o.PointBiserial, 2) > 0 &&
                       AsPrinted(*o.PValue, 3) < DistractorSignificance) {
                item.Flags.push_back("неверный вариант " + std::to_string(option) +
                                     " выбирают сильные: r = " + Format(*o.PointBiserial, 2) +
                                     ", p = " + Format(*o.PValue, 3));
            }
        }
    }
    return a;
}

}  // namespace hokc
