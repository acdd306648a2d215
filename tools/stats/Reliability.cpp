/*
 * Computes KR-20 and the standard error of measurement for one edition from its register rows.
 * ReliabilityFromRegister turns a missing or unreadable register into a reason in Why. Otherwise
 * it reads the rows and passes them to ReliabilityOf. ReliabilityOf scores each complete row
 * against the key in one pass, then either fills KR20 and SEM or explains in Why why it could not.
 */
#include "Reliability.h"

#include <cmath>

#include "core/RussianCount.h"

namespace hokc {

EditionReliability ReliabilityOf(const std::vector<const RegisterExamination*>& rows,
                                 const AnswerKey& key) {
    EditionReliability r;
    // Per task, how many complete examinations answered it right; the p of task i is right[i] / n.
    std::array<double, TaskCount> right{};
    double sum = 0, squares = 0;
    for (const RegisterExamination* row : rows) {
        if (!row->Complete())
            continue;
        ++r.Complete;
        int total = 0;
        for (int i = 0; i < TaskCount; ++i) {
            // Key entries are numbered from 1, while answers are indexed from 0.
            const bool ok = row->Answers[std::size_t(i)] == key.Entry(i + 1);
            right[std::size_t(i)] += ok;
            total += ok;
        }
        sum += total;
        squares += double(total) * total;
        // Comparing the first ten characters as strings finds the newest date, because YYYY-MM-DD
        // sorts in time order.
        const std::string date = row->Start.substr(0, 10);
        if (date > r.Date)
            r.Date = date;
    }
    if (r.Complete < MinReliabilityExaminations) {
        r.Why = "в регистре " +
                RussianCount(r.Complete, "завершённое обследование", "завершённых обследования",
                             "завершённых обследований") +
                " этого издания, а для надёжности нужно не меньше " +
                std::to_string(MinReliabilityExaminations);
        return r;
    }
    const double n = r.Complete;
    const double mean = sum / n;
    // Population variance of the totals, E[X²] − mean². For example, totals 10, 20 and 30 give
    // 1400/3 − 400 ≈ 66.7.
    const double variance = squares / n - mean * mean;
    double sumPQ = 0;
    for (double count : right)
        sumPQ += count / n * (1 - count / n);
    // Identical totals leave zero variance, and the KR-20 formula divides by it. The small
    // tolerance also catches rounding residue from the subtraction above.
    if (variance <= 1e-12) {
        r.Why = "все завершённые обследования этого издания (" + std::to_string(r.Complete) +
                ") дали один и тот же балл";
        return r;
    }
    const double k = TaskCount;
    // Worked example: k = 60, ΣPQ = 10 and variance 50 give 60/59 · (1 − 0.2) ≈ 0.814.
    r.KR20 = k / (k - 1) * (1 - sumPQ / variance);
    const double sd = std::sqrt(variance * n / (n - 1));
    // With n = 30, variance 50 and KR-20 0.814, the SD is √(50 · 30/29) ≈ 7.19 and the SEM is 7.19
    // · √0.186 ≈ 3.1. The clamp keeps the root's argument from going below zero.
    r.SEM = sd * std::sqrt(std::max(0.0, 1 - *r.KR20));
    return r;
}

EditionReliability ReliabilityFromRegister(const std::filesystem::path& registerFile,
                                           const std::string& edition, const AnswerKey& key) {
    std::error_code ec;
    // The error_code overload reports a filesystem error as false instead of throwing, so that
    // case also ends in the missing-register reason.
    if (!std::filesystem::exists(registerFile, ec)) {
        EditionReliability r;
        r.Why = "в папке нет регистра results.csv";
        return r;
    }
    const RegisterContents contents = ReadRegisterFile(registerFile, {edition});
    if (!contents.Error.empty()) {
        EditionReliability r;
        r.Why = "регистр results.csv не прочитан (" + contents.Error + ")";
        return r;
    }
    // These pointers point into contents.Rows, which lives until ReliabilityOf below has returned.
    std::vector<const RegisterExamination*> rows;
    rows.reserve(contents.Rows.size());
    for (const RegisterExamination& row : contents.Rows)
        rows.push_back(&row);
    return ReliabilityOf(rows, key);
}

}  // namespace hokc
