/*
 * Scores each examination against the key and turns the register into item figures. One pass
 * builds per-row totals, a right/wrong matrix and answer counts. Later passes derive the score
 * distribution, per-item difficulty and times, rest-score discrimination, KR-20 and its SEM. Below
 * the examination minimum the reliability and discrimination figures are cleared and no flags are
 * raised. Otherwise each item is checked against the thresholds of ItemAnalysis.h, and its
 * distractors are compared within the top 27 % by total score.
 */
#include "ItemAnalysis.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace hokc {

namespace {

// Takes the values by copy because nth_element reorders them. For an even count the lower middle
// is the largest of the half that nth_element leaves before mid: for 3, 1, 4, 2, mid is 2, upper
// is 3 and lower is 2, giving 2.5.
double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    const std::size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(mid), values.end());
    const double upper = values[mid];
    if (values.size() % 2 == 1)
        return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + std::ptrdiff_t(mid));
    return (lower + upper) / 2;
}

// Two decimal places with a decimal comma, as the flag texts print their figures.
std::string Format2(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    for (char* c = text; *c; ++c) {
        if (*c == '.')
            *c = ',';
    }
    return text;
}

}  // namespace

ItemAnalysis AnalyseItems(const std::vector<const RegisterExamination*>& rows, const AnswerKey& key,
                          int minExaminations) {
    ItemAnalysis a;
    a.MinExaminations = minExaminations;
    const std::size_t n = rows.size();
    a.Examinations = int(n);
    a.Items.resize(TaskCount);
    for (int task = 1; task <= TaskCount; ++task) {
        a.Items[std::size_t(task - 1)].Task = task;
        a.Items[std::size_t(task - 1)].Key = key.Entry(task);
    }
    // With no examinations only the task numbers and keys are filled; the other figures stay at
    // their defaults.
    if (n == 0)
        return a;

    // Scores: one pass over the rows.
    std::vector<int> totals(n);
    // Row-major layout: row r's task i sits at r * TaskCount + i, so the item pass reuses it
    // instead of comparing with the key again.
    std::vector<std::uint8_t> right(n * TaskCount);
    for (std::size_t r = 0; r < n; ++r) {
        const RegisterExamination& row = *rows[r];
        int total = 0;
        for (int i = 0; i < TaskCount; ++i) {
            const bool ok = row.Answers[std::size_t(i)] == key.Entry(i + 1);
            right[r * TaskCount + std::size_t(i)] = ok;
            total += ok;
            // An answer below zero is counted in Chosen[0], the not-answered slot.
            a.Items[std::size_t(i)]
                .Chosen[std::size_t(std::max(int(row.Answers[std::size_t(i)]), 0))]++;
        }
        totals[r] = total;
        a.Histogram[std::size_t(total)]++;
        if (row.Recovered) {
            a.Recovered++;
            a.RecoveredHistogram[std::size_t(total)]++;
        }
    }

    const double count = double(n);
    double sum = 0, squares = 0;
    for (int t : totals) {
        sum += t;
        squares += double(t) * t;
    }
    a.Mean = sum / count;
    // Population variance from the running sums, clamped at zero against rounding. The next line
    // rescales it by n / (n - 1) for the sample SD.
    const double variance = std::max(0.0, squares / count - a.Mean * a.Mean);  // population
    a.SD = n > 1 ? std::sqrt(variance * count / (count - 1)) : 0;
    a.Median = Median(std::vector<double>(totals.begin(), totals.end()));
    a.Lowest = *std::min_element(totals.begin(), totals.end());
    a.Highest = *std::max_element(totals.begin(), totals.end());
    int below = 0;
    for (int score = 0; score <= TaskCount; ++score) {
        const int equal = a.Histogram[std::size_t(score)];
        // Mid-rank: those below plus half of those at the score. With 10 examinations, 2 below 30
        // and 4 at it, score 30 gets 100 * (2 + 2) / 10 = 40.
        a.PercentileRank[std::size_t(score)] = 100.0 * (below + equal / 2.0) / count;
        below += equal;
    }

    // The high group for the distractors: the top 27 % by total score.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Stable, so among equal totals the earlier rows enter the high group.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return totals[x] > totals[y]; });
    // The ceiling of 27 % of the count, at least one: 30 examinations give 9.
    const std::size_t highCount =
        std::max<std::size_t>(1, std::size_t(std::ceil(HighGroupShare * count)));

    double sumPQ = 0;
    for (int i = 0; i < TaskCount; ++i) {
        ItemFigures& item = a.Items[std::size_t(i)];
        double rightSum = 0, restSum = 0, restSquares = 0, cross = 0;
        std::vector<double> times(n);
        double timeSum = 0;
        for (std::size_t r = 0; r < n; ++r) {
            const double x = right[r * TaskCount + std::size_t(i)];
            // The rest score leaves the item out of the total, so the item's own right answer does
            // not inflate its correlation.
            const double rest = totals[r] - x;
            rightSum += x;
            restSum += rest;
            restSquares += rest * rest;
            cross += x * rest;
            times[r] = rows[r]->Time(i);
            timeSum += times[r];
        }
        const double p = rightSum / count;
        item.Difficulty = p;
        item.NotAnswered = item.Chosen[0] / count;
        item.MeanTime = timeSum / count;
        item.MedianTime = Median(std::move(times));
        sumPQ += p * (1 - p);
        const double restMean = restSum / count;
        const double covariance = cross / count - p * restMean;
        const double restVariance = restSquares / count - restMean * restMean;
        const double itemVariance = p * (1 - p);
        // An item that everyone got right or wrong, or a constant rest score, leaves
        // Discrimination empty instead of dividing by zero.
        if (itemVariance > 1e-12 && restVariance > 1e-12)
            item.Discrimination = covariance / std::sqrt(itemVariance * restVariance);
    }
    if (variance > 1e-12) {
        const double k = TaskCount;
        // KR-20 from the sum of the item variances p(1 - p) against the population variance of the
        // totals.
        a.KR20 = k / (k - 1) * (1 - sumPQ / variance);
        a.SEM = a.SD * std::sqrt(std::max(0.0, 1 - *a.KR20));
    }

    // Cleared here, after being computed, so that too few examinations show nothing rather than
    // unstable figures.
    if (!a.Enough()) {
        a.KR20.reset();
        a.SEM.reset();
        for (ItemFigures& item : a.Items)
            item.Discrimination.reset();
        return a;
    }
    for (int i = 0; i < TaskCount; ++i) {
        ItemFigures& item = a.Items[std::size_t(i)];
        const int task = i + 1;
        if (item.Difficulty > EasyAbove)
            item.Flags.push_back("слишком лёгкое (p > 0,95)");
        if (item.Difficulty < HardBelow)
            item.Flags.push_back("слишком трудное (p < 0,10)");
        if (item.Discrimination && *item.Discrimination < LowDiscriminationBelow)
            item.Flags.push_back("слабо различает (r < 0,20)");
        // The first task of each run of 12 has no predecessor to compare with.
        if (task % 12 != 1) {
            const double before = a.Items[std::size_t(i - 1)].Difficulty;
            if (item.Difficulty - before > OutOfOrderBy)
                item.Flags.push_back("не по порядку: легче задания " + std::to_string(task - 1) +
                                     " (p " + Format2(item.Difficulty) + " против " +
                                     Format2(before) + ")");
        }
        std::array<int, 9> high{};
        for (std::size_t h = 0; h < highCount; ++h)
            high[std::size_t(std::max(int(rows[order[h]]->Answers[std::size_t(i)]), 0))]++;
        for (int option = 1; option <= OptionCount(task); ++option) {
            if (option == item.Key)
                continue;
            // An unchosen distractor is flagged as unused; a chosen one is compared with the key
            // within the high group.
            if (item.Chosen[std::size_t(option)] == 0)
                item.Flags.push_back("вариант " + std::to_string(option) + " никто не выбрал");
            else if (high[std::size_t(option)] > high[std::size_t(item.Key)])
                item.Flags.push_back("сильные чаще выбирают вариант " + std::to_string(option) +
                                     ", чем ключ");
        }
    }
    return a;
}

}  // namespace hokc
