/*
 * Links the raw scores of one edition to an earlier edition through the people examined under
 * both. FirstByCode scores each code's earliest counting examination against its edition's key.
 * LinkEditions pairs the codes found in both registers and derives means, sample standard
 * deviations, correlation and a linear link whose slope is the ratio of the deviations.
 * StandardError gives each linked score's error, and EditionLinkCsv lists score, linked score and
 * error for every raw score.
 */
#include "EditionLink.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/NumberFormat.h"
#include "core/RussianCount.h"
#include "results/ClientCards.h"

namespace hokc {

namespace {

struct Taken {
    std::string Start;
    int Score = 0;
};

// Each code's first examination that counts, with its score.
std::map<std::string, Taken> FirstByCode(const std::vector<const RegisterExamination*>& rows,
                                         const AnswerKey& key, bool includeInterrupted) {
    std::map<std::string, Taken> first;
    for (const RegisterExamination* row : rows) {
        // Rows without a code are skipped, and interrupted ones too unless includeInterrupted is
        // set.
        if (row->Code.empty() || (!row->Complete() && !includeInterrupted))
            continue;
        int score = 0;
        // Answers are indexed from 0 and key entries from 1, so task i+1 is compared with answer
        // i.
        for (int i = 0; i < TaskCount; ++i)
            score += row->Answers[std::size_t(i)] == key.Entry(i + 1);
        auto [at, added] = first.try_emplace(row->Code, Taken{row->Start, score});
        // Start texts are compared as strings; on a tie the row seen first stays.
        if (!added && row->Start < at->second.Start)
            at->second = Taken{row->Start, score};
    }
    return first;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
long long DayNumber(const LocalDateTime& d) {
    const int y = d.Year - (d.Month <= 2);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (d.Month + (d.Month > 2 ? -3 : 9)) + 2) / 5 + d.Day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097LL + doe - 719468;
}

}  // namespace

double EditionLink::StandardError(int score) const {
    // z places the score on the later edition's scale; with no spread it is 0. max guards the root
    // against a negative value. Example: z = 0, r = 0.8, SDEarlier 6, 50 persons give
    // √(36·0.2·2/50) ≈ 0.54.
    const double z = SDLater > 0 ? (score - MeanLater) / SDLater : 0;
    const double r = Correlation;
    return std::sqrt(std::max(0.0, SDEarlier * SDEarlier * (1 - r) * (2 + (1 + r) * z * z)) /
                     Persons);
}

std::optional<EditionLink> LinkEditions(const std::vector<const RegisterExamination*>& later,
                                        const AnswerKey& laterKey,
                                        const std::vector<const RegisterExamination*>& earlier,
                                        const AnswerKey& earlierKey, bool includeInterrupted,
                                        std::string& why) {
    const std::map<std::string, Taken> laterFirst =
        FirstByCode(later, laterKey, includeInterrupted);
    const std::map<std::string, Taken> earlierFirst =
        FirstByCode(earlier, earlierKey, includeInterrupted);
    std::vector<double> x, y, intervals;
    EditionLink link;
    // Only codes present in both maps are paired. EarlierFirst counts the pairs whose
    // earlier-edition examination started first; an interval is kept only when both starts parse
    // as dates.
    for (const auto& [code, taken] : laterFirst) {
        const auto other = earlierFirst.find(code);
        if (other == earlierFirst.end())
            continue;
        y.push_back(taken.Score);
        x.push_back(other->second.Score);
        link.EarlierFirst += other->second.Start < taken.Start;
        const std::optional<LocalDateTime> a = ParseIsoDate(other->second.Start);
        const std::optional<LocalDateTime> b = ParseIsoDate(taken.Start);
        if (a && b)
            intervals.push_back(double(std::llabs(DayNumber(*b) - DayNumber(*a))));
    }
    link.Persons = int(x.size());
    const std::string interrupted =
        includeInterrupted ? "" : " (прерванные обследования не учитываются)";
    if (link.Persons < MinLinkPersons) {
        why = "обоими изданиями обследовано " + RussianCount(link.Persons, "лицо", "лица", "лиц") +
              interrupted + ", а нужно не меньше " + std::to_string(MinLinkPersons) +
              ": наклон связи — отношение двух стандартных отклонений, и по меньшему числу "
              "людей каждое из них известно с ошибкой больше 13 % (1/√(2(n − 1))), а с ним и "
              "каждый пересчитанный балл. Коды клиентов должны совпадать в обоих регистрах";
        return std::nullopt;
    }
    const double n = link.Persons;
    double sx = 0, sy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
    }
    link.MeanEarlier = sx / n;
    link.MeanLater = sy / n;
    double xx = 0, yy = 0, xy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double dx = x[i] - link.MeanEarlier, dy = y[i] - link.MeanLater;
        xx += dx * dx;
        yy += dy * dy;
        xy += dx * dy;
    }
    // Sample deviations divide by n − 1.
    link.SDEarlier = std::sqrt(xx / (n - 1));
    link.SDLater = std::sqrt(yy / (n - 1));
    // With no spread on either side the slope would divide by zero or be zero, so the link is
    // refused with the reason in why.
    if (xx == 0 || yy == 0) {
        why = "у " + RussianCount(link.Persons, "лица", "лиц", "лиц") +
              ", обследованных обоими изданиями, баллы " +
              (yy == 0 ? "издания, которое связывается," : "более раннего издания") +
              " одинаковы: по ним нельзя узнать, как разброс одного издания соответствует "
              "разбросу другого";
        return std::nullopt;
    }
    link.Correlation = xy / std::sqrt(xx * yy);
    // The slope uses the deviations alone, with no correlation; correlation enters only the
    // standard error. The intercept maps the later mean onto the earlier mean.
    link.Slope = link.SDEarlier / link.SDLater;
    link.Intercept = link.MeanEarlier - link.Slope * link.MeanLater;
    if (!intervals.empty()) {
        std::sort(intervals.begin(), intervals.end());
        const std::size_t m = intervals.size() / 2;
        // For an even count the two middle values are averaged: days 3, 10, 20 and 40 give (10 +
        // 20)/2 = 15.
        link.MedianIntervalDays =
            intervals.size() % 2 ? intervals[m] : (intervals[m - 1] + intervals[m]) / 2;
    }
    return link;
}

std::string EditionLinkCsv(const EditionLink& link, const std::string& decimalSeparator) {
    std::string s =
        "\xEF\xBB\xBF"
        "score_e" +
        link.Edition + ";linked_e" + link.EarlierEdition + ";se\r\n";
    // One row for each raw score from 0 through TaskCount, fields split by ';' and lines ended by
    // CRLF; numbers take the caller's decimal separator.
    for (int score = 0; score <= TaskCount; ++score) {
        s += std::to_string(score) + ';' + FormatFixed(link.Linked(score), 0, 3, decimalSeparator) +
             ';' + FormatFixed(link.StandardError(score), 0, 3, decimalSeparator) + "\r\n";
    }
    return s;
}

}  // namespace hokc
