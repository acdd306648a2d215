/*
 * Fits a Rasch model to a register by conditional maximum likelihood, then derives person measures
 * and fit from the fitted difficulties. FitRasch scores the complete examinations that were shown
 * every task, keeps the items that some but not all examinees got right, and groups informative
 * persons by raw score. Newton steps on the difficulties use the elementary symmetric functions
 * from Symmetric. A second Newton loop then finds one measure per raw score, and the
 * log-likelihood tables and item fit are computed at those measures.
 */
#include "Rasch.h"

#include <algorithm>
#include <cmath>

#include "core/RussianCount.h"

namespace hokc {

namespace {

// The elementary symmetric functions γ_0..γ_m of the values, leaving out index `skip` (or none).
std::vector<double> Symmetric(const std::vector<double>& values, int skip) {
    // Each value is folded in one at a time, and r runs downwards so that gamma[r - 1] still holds
    // its value from before value i was added. For values {2, 3}: after 2, gamma is {1, 2, 0};
    // after 3, gamma[2] = 0 + 3·2 = 6 and gamma[1] = 2 + 3·1 = 5. When `skip` is set, m stops one
    // short, so the last entry stays 0.
    std::vector<double> gamma(values.size() + 1, 0.0);
    gamma[0] = 1;
    std::size_t m = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (int(i) == skip)
            continue;
        ++m;
        for (std::size_t r = m; r > 0; --r)
            gamma[r] += values[i] * gamma[r - 1];
    }
    return gamma;
}

}  // namespace

int RaschModel::EstimatedCount() const {
    return int(std::count_if(Items.begin(), Items.end(),
                             [](const RaschItem& item) { return item.Estimated; }));
}

// The logistic function of theta minus the difficulty. At theta equal to the difficulty it gives
// 0.5; at difficulty 1 and theta 0 it gives 1/(1 + e) ≈ 0.27. `index` must lie in [0, TaskCount).
double RaschModel::Probability(int index, double theta) const {
    return 1 / (1 + std::exp(Items[std::size_t(index)].Difficulty - theta));
}

// Items that are not estimated are skipped, so their default difficulty of 0 adds nothing. Each
// estimated item adds at most 0.25, which it reaches at P = 0.5.
double RaschModel::Information(double theta) const {
    double sum = 0;
    for (int i = 0; i < TaskCount; ++i) {
        if (!Items[std::size_t(i)].Estimated)
            continue;
        const double p = Probability(i, theta);
        sum += p * (1 - p);
    }
    return sum;
}

std::optional<RaschModel> FitRasch(const std::vector<const RegisterExamination*>& rows,
                                   const AnswerKey& key, int minExaminations, std::string& why) {
    const std::array<std::uint8_t, TaskCount> keys = key.Entries();
    RaschModel model;
    // The scored matrix of the complete examinations that were shown every task.
    std::vector<std::array<std::uint8_t, TaskCount>> matrix;
    // Recovered examinations are skipped. A row with any task never presented is dropped whole:
    // the loop stops at that task, and the partly filled x is discarded.
    for (const RegisterExamination* row : rows) {
        if (!row->Complete())
            continue;
        bool all = true;
        std::array<std::uint8_t, TaskCount> x{};
        for (int i = 0; i < TaskCount && all; ++i) {
            all = row->Presented(i);
            // An unanswered task holds -1, which matches no key entry, so it scores 0.
            x[std::size_t(i)] = row->Answers[std::size_t(i)] == keys[std::size_t(i)];
        }
        if (all)
            matrix.push_back(x);
    }
    model.Examinations = int(matrix.size());
    std::array<int, TaskCount> right{};
    for (const auto& x : matrix) {
        for (int i = 0; i < TaskCount; ++i)
            right[std::size_t(i)] += x[std::size_t(i)];
    }
    std::vector<int> items;  // the estimable ones
    // An item answered right by every examination or by none has no finite conditional estimate.
    // It is left with Estimated false and takes no part in the rest of the fit.
    for (int i = 0; i < TaskCount; ++i) {
        if (right[std::size_t(i)] > 0 && right[std::size_t(i)] < model.Examinations)
            items.push_back(i);
    }
    const int k = int(items.size());
    std::vector<int> count(std::size_t(k) + 1, 0);  // persons per raw score over these items
    std::vector<double> s(std::size_t(k), 0.0);     // right answers per item, informative persons
    // Persons scoring 0 or k carry no conditional information and are left out. The expectations
    // below depend only on the raw score, so persons are pooled in count[r].
    for (const auto& x : matrix) {
        int r = 0;
        for (int i : items)
            r += x[std::size_t(i)];
        if (r == 0 || r == k)
            continue;
        ++model.Informative;
        ++count[std::size_t(r)];
        for (int j = 0; j < k; ++j)
            s[std::size_t(j)] += x[std::size_t(items[std::size_t(j)])];
    }
    // At least two items are needed, because the difficulties are centred on their mean.
    if (model.Informative < minExaminations || k < 2) {
        why = "для калибровки нужно не меньше " + std::to_string(minExaminations) +
              " завершённых обследований, которым предъявлены все задания, с баллом не 0 и не "
              "максимальным; их " +
              std::to_string(model.Informative);
        return std::nullopt;
    }

    // Newton steps on the conditional likelihood with the diagonal of its information matrix;
    // the difficulties centred after each step.
    std::vector<double> beta(std::size_t(k), 0.0), info(std::size_t(k), 0.0);
    // Start values are the log-odds of a wrong answer among informative persons: p = 0.8 gives log
    // 0.25 ≈ -1.39, so an easy item starts negative.
    for (int j = 0; j < k; ++j) {
        const double p = s[std::size_t(j)] / model.Informative;
        beta[std::size_t(j)] = std::log((1 - p) / p);
    }
    for (model.Iterations = 1; model.Iterations <= 500; ++model.Iterations) {
        std::vector<double> eps(static_cast<std::size_t>(k));
        for (int j = 0; j < k; ++j)
            eps[std::size_t(j)] = std::exp(-beta[std::size_t(j)]);
        // Given raw score r, item j is right with probability eps_j · γ_{r-1}(without j) / γ_r,
        // where eps_j = exp(-beta_j).
        const std::vector<double> gamma = Symmetric(eps, -1);
        double largest = 0;
        std::vector<double> step(static_cast<std::size_t>(k));
        for (int j = 0; j < k; ++j) {
            const std::vector<double> without = Symmetric(eps, j);
            double expected = 0, information = 0;
            // Only the informative scores 1 to k - 1 enter, and scores held by nobody are skipped.
            for (int r = 1; r < k; ++r) {
                if (count[std::size_t(r)] == 0)
                    continue;
                const double pi =
                    eps[std::size_t(j)] * without[std::size_t(r - 1)] / gamma[std::size_t(r)];
                expected += count[std::size_t(r)] * pi;
                information += count[std::size_t(r)] * pi * (1 - pi);
            }
            info[std::size_t(j)] = information;
            // d logL / d beta_j = expected - observed; the step moves beta towards the observed.
            step[std::size_t(j)] = (expected - s[std::size_t(j)]) / information;
            largest = std::max(largest, std::abs(step[std::size_t(j)]));
        }
        double mean = 0;
        for (int j = 0; j < k; ++j) {
            // Each step is clamped to ±1 logit so a poor start cannot overshoot. Re-centring keeps
            // the mean at 0, since the conditional likelihood does not change when every
            // difficulty shifts together. Convergence is judged on the unclamped largest step. If
            // 500 iterations pass without it, Converged stays false and Iterations ends at 501.
            beta[std::size_t(j)] += std::clamp(step[std::size_t(j)], -1.0, 1.0);
            mean += beta[std::size_t(j)];
        }
        mean /= k;
        for (double& b : beta)
            b -= mean;
        if (largest < 1e-8) {
            model.Converged = true;
            break;
        }
    }
    // SE uses the diagonal information of the last iteration, computed before that iteration's
    // step was applied.
    for (int j = 0; j < k; ++j) {
        RaschItem& item = model.Items[std::size_t(items[std::size_t(j)])];
        item.Estimated = true;
        item.Difficulty = beta[std::size_t(j)];
        item.SE = 1 / std::sqrt(info[std::size_t(j)]);
    }

    // Person measures per raw score (maximum likelihood given the difficulties).
    model.Measure.assign(std::size_t(k) + 1, std::nullopt);
    model.MeasureSE.assign(std::size_t(k) + 1, std::nullopt);
    // The measure for score r solves r = Σ P by Newton steps clamped to ±1. It starts at log(r/(k
    // - r)): r = 3 and k = 10 give log(3/7) ≈ -0.85. Scores 0 and k remain nullopt.
    for (int r = 1; r < k; ++r) {
        double theta = std::log(double(r) / (k - r));
        double information = 1;
        for (int n = 0; n < 100; ++n) {
            double expected = 0;
            information = 0;
            for (int i : items) {
                const double p = model.Probability(i, theta);
                expected += p;
                information += p * (1 - p);
            }
            const double delta = std::clamp((r - expected) / information, -1.0, 1.0);
            theta += delta;
            if (std::abs(delta) < 1e-10)
                break;
        }
        model.Measure[std::size_t(r)] = theta;
        model.MeasureSE[std::size_t(r)] = 1 / std::sqrt(information);
    }

    model.LogRight.assign(std::size_t(k) + 1, {});
    model.LogWrong.assign(std::size_t(k) + 1, {});
    model.LogLikelihoodMean.assign(std::size_t(k) + 1, 0.0);
    model.LogLikelihoodVariance.assign(std::size_t(k) + 1, 0.0);
    // At each informative score's measure, the mean log-likelihood is Σ [p log p + (1 - p) log(1 -
    // p)] and the variance is Σ p(1 - p)(log p - log(1 - p))². Items that are not estimated, and
    // scores 0 and k, keep zeros.
    for (int r = 1; r < k; ++r) {
        const std::size_t at = std::size_t(r);
        for (int i : items) {
            const double p = model.Probability(i, *model.Measure[at]);
            const double right = std::log(p), wrong = std::log(1 - p);
            model.LogRight[at][std::size_t(i)] = right;
            model.LogWrong[at][std::size_t(i)] = wrong;
            model.LogLikelihoodMean[at] += p * right + (1 - p) * wrong;
            model.LogLikelihoodVariance[at] += p * (1 - p) * (right - wrong) * (right - wrong);
        }
    }

    // Fit: squared standardised residuals of the informative persons.
    std::vector<double> outfit(TaskCount, 0.0), squared(TaskCount, 0.0), variance(TaskCount, 0.0);
    // Outfit averages the squared standardised residuals over informative persons. Infit divides
    // the summed squared residuals by the summed variances. At p = 0.5, a right answer gives
    // residual 0.5 and a standardised square of 0.25/0.25 = 1, the value expected under fit.
    for (const auto& x : matrix) {
        int r = 0;
        for (int i : items)
            r += x[std::size_t(i)];
        if (r == 0 || r == k)
            continue;
        const double theta = *model.Measure[std::size_t(r)];
        for (int i : items) {
            const double p = model.Probability(i, theta);
            const double residual = x[std::size_t(i)] - p;
            outfit[std::size_t(i)] += residual * residual / (p * (1 - p));
            squared[std::size_t(i)] += residual * residual;
            variance[std::size_t(i)] += p * (1 - p);
        }
    }
    for (int i : items) {
        RaschItem& item = model.Items[std::size_t(i)];
        item.Outfit = outfit[std::size_t(i)] / model.Informative;
        item.Infit = squared[std::size_t(i)] / variance[std::size_t(i)];
    }
    return model;
}

}  // namespace hokc
