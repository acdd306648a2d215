/*
 * Works out the finish figures of a test from the per-task records and the answer key. These are
 * the number of correct answers, the number of answered tasks, the mean and sample standard
 * deviation of the answered tasks' times, their coefficient of variation and the 20-minute count.
 * CountCorrect is used both alone and inside ComputeScore.
 */
#include "core/ScoreSummary.h"

#include <cmath>

namespace hokc {

int CountCorrect(const TaskRecords& tasks, const AnswerKey& key) {
    int count = 0;
    for (int task = 1; task <= TaskCount; ++task) {
        // Tasks are numbered from 1 for the key, but the records array is indexed from 0.
        if (tasks[std::size_t(task - 1)].Answer == int(key.Entry(task)))
            ++count;
    }
    return count;
}

ScoreSummary ComputeScore(const TaskRecords& tasks, const AnswerKey& key, std::int32_t n20,
                          double testMinutes) {
    ScoreSummary s;
    s.TestMinutes = testMinutes;
    s.CorrectCount = CountCorrect(tasks, key);

    double sum = 0.0;
    double sumOfSquares = 0.0;
    int n = 0;
    for (const TaskRecord& record : tasks) {
        // Unanswered tasks (-1) are left out of all time statistics, so their time never enters
        // the mean or the standard deviation.
        if (record.Answer == -1)
            continue;
        sum += record.Time;
        sumOfSquares += record.Time * record.Time;
        ++n;
    }
    s.AnsweredCount = n;
    if (n >= 2) {
        // Sample variance computed as (n·Σx² − (Σx)²) / (n(n−1)). Example: times 10 and 20 give
        // (2·500 − 900)/2 = 50, so TimeSD ≈ 7.07. With a single answered task the standard
        // deviation stays 0.
        const double radicand = (n * sumOfSquares - sum * sum) / double(n * (n - 1));
        // All times equal can leave a tiny negative radicand after rounding.
        s.TimeSD = radicand > 0 ? std::sqrt(radicand) : 0.0;
    }
    s.MeanTime = n >= 1 ? sum / n : 0.0;
    s.N20 = n20 == 0 ? s.CorrectCount : n20;
    // The value is a percentage. With the times above, the mean is 15, so TimeV = 100·7.07/15 ≈
    // 47.1. A zero mean gives 0 instead of a division by zero.
    s.TimeV = s.MeanTime > 0 ? 100.0 * s.TimeSD / s.MeanTime : 0.0;
    return s;
}

}  // namespace hokc
