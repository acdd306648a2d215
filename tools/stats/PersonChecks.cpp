/*
 * Looks for answer patterns in one examination that are worth a second look. It checks for many
 * fast answers and for a long run of one option with enough of it wrong. Given a Rasch model, it
 * also computes the standardised log-likelihood lz of the pattern at its raw score. Each finding
 * adds a Russian note. The register overload only builds the presented mask and calls the array
 * overload.
 */
#include "PersonChecks.h"

#include <cmath>
#include <cstdio>

#include "core/RussianCount.h"

namespace hokc {

namespace {

// Two decimals with a Unicode minus sign and a decimal comma, as lz is printed in its note.
std::string Decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string s = text;
    if (s[0] == '-')
        s.replace(0, 1, "−");
    for (char& c : s) {
        if (c == '.')
            c = ',';
    }
    return s;
}

}  // namespace

PersonCheck CheckPerson(const std::array<std::int8_t, TaskCount>& answers,
                        const std::array<std::uint32_t, TaskCount>& timesMs,
                        const std::array<bool, TaskCount>& presented, const AnswerKey& key,
                        const RaschModel* model) {
    PersonCheck c;
    const std::array<std::uint8_t, TaskCount> keys = key.Entries();
    int run = 0, runWrong = 0;
    for (int i = 0; i < TaskCount; ++i) {
        const int answer = answers[std::size_t(i)];
        if (answer != -1 && timesMs[std::size_t(i)] < FastAnswerSeconds * 1000)
            ++c.Fast;
        // A run continues only while consecutive tasks carry the same answer; an unanswered task
        // (-1) ends it.
        const bool continues = answer != -1 && i > 0 && answers[std::size_t(i - 1)] == answer;
        run = answer == -1 ? 0 : continues ? run + 1 : 1;
        const bool wrong = answer != -1 && answer != keys[std::size_t(i)];
        runWrong = answer == -1 ? 0 : continues ? runWrong + wrong : int(wrong);
        // A run is recorded only when at least LongRunWrongAtLeast of its tasks are wrong, or all
        // of a shorter run, so a run of one option that matches the key is not reported.
        if (run > c.LongestRun && runWrong >= std::min(LongRunWrongAtLeast, run)) {
            c.LongestRun = run;
            c.RunOption = answer;
            // The 1-based number of the run's first task: a run of 5 ending at index 9, task 10,
            // starts at 9 + 2 - 5 = 6.
            c.RunFirst = i + 2 - run;
        }
    }
    if (c.Fast >= ManyFastAnswers) {
        c.Notes.push_back(RussianCount(c.Fast, "ответ дан", "ответа даны", "ответов даны") +
                          " быстрее 2 с: стоит посмотреть, не отвечал ли обследуемый наугад");
    }
    if (c.LongestRun >= LongRun) {
        c.Notes.push_back(RussianCount(c.LongestRun, "задание", "задания", "заданий") +
                          " подряд (" + std::to_string(c.RunFirst) + "–" +
                          std::to_string(c.RunFirst + c.LongestRun - 1) + ") с одним вариантом " +
                          std::to_string(c.RunOption) + ": стоит посмотреть");
    }

    // lz needs a model, every task shown and a score that is not extreme.
    bool all = model != nullptr;
    for (int i = 0; i < TaskCount && all; ++i)
        all = presented[std::size_t(i)];
    if (!all)
        return c;
    // The raw score counts only the items the model estimated, since the model's tables are
    // indexed by that score.
    int r = 0;
    for (int i = 0; i < TaskCount; ++i) {
        if (model->Items[std::size_t(i)].Estimated)
            r += answers[std::size_t(i)] == keys[std::size_t(i)];
    }
    // A score beyond the model's tables or without a measure leaves lz empty.
    if (std::size_t(r) >= model->Measure.size() || !model->Measure[std::size_t(r)])
        return c;
    const std::size_t at = std::size_t(r);
    double l0 = 0;
    for (int i = 0; i < TaskCount; ++i) {
        if (!model->Items[std::size_t(i)].Estimated)
            continue;
        l0 += answers[std::size_t(i)] == keys[std::size_t(i)] ? model->LogRight[at][std::size_t(i)]
                                                              : model->LogWrong[at][std::size_t(i)];
    }
    if (model->LogLikelihoodVariance[at] <= 0)
        return c;
    // The observed log-likelihood, standardised by its expected mean and variance at this score; a
    // low value means a pattern unlikely for the score.
    c.Lz = (l0 - model->LogLikelihoodMean[at]) / std::sqrt(model->LogLikelihoodVariance[at]);
    if (*c.Lz < MisfitBelow) {
        c.Notes.push_back("рисунок ответов необычен для такого балла (lz = " + Decimal(*c.Lz) +
                          "): стоит посмотреть, это не вывод");
    }
    return c;
}

PersonCheck CheckPerson(const RegisterExamination& row, const AnswerKey& key,
                        const RaschModel* model) {
    std::array<bool, TaskCount> presented{};
    for (int i = 0; i < TaskCount; ++i)
        presented[std::size_t(i)] = row.Presented(i);
    return CheckPerson(row.Answers, row.TimesMs, presented, key, model);
}

}  // namespace hokc
