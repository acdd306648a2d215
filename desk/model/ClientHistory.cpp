/*
 * Builds a client's examination history and the change in correct answers between two of the
 * client's examinations. It adds a reliable change index when the edition's reliability from the
 * register allows one. ReliabilityFor takes the edition's figures from a scan's FolderEditions,
 * and CompareExaminations uses them. ReportNumber turns the figures a report prints back into
 * numbers.
 */
#include "desk/model/ClientHistory.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "results/ResultsRegister.h"

namespace hokc {

std::optional<double> ReportNumber(const std::string& text) {
    std::string number = text;
    // A report prints decimal commas. std::from_chars reads only a point and ignores the locale,
    // so "20,0" is read as 20.0.
    std::replace(number.begin(), number.end(), ',', '.');
    double value = 0.0;
    const char* end = number.data() + number.size();
    const auto [ptr, ec] = std::from_chars(number.data(), end, value);
    // The whole text must be a number: "20 " or "abc" gives nothing, and so does an empty text.
    if (number.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

std::vector<DeskExamination> ClientHistory(const std::vector<DeskExamination>& examinations,
                                           const std::string& code) {
    std::vector<DeskExamination> history;
    for (const DeskExamination& e : examinations) {
        // Only rows with listed figures and a start time are kept. CompareExaminations
        // dereferences both of these for its two arguments.
        if (e.Code == code && e.Listed && e.Start &&
            (e.Status == ExaminationStatus::Finished || e.Status == ExaminationStatus::Recovered))
            history.push_back(e);
    }
    // The sort key is the text from SortableTime, which orders like the time. Rows with equal
    // times keep the order they had in `examinations`.
    std::stable_sort(history.begin(), history.end(),
                     [](const DeskExamination& a, const DeskExamination& b) {
                         return SortableTime(a.Start) < SortableTime(b.Start);
                     });
    return history;
}

ScoreChange CompareExaminations(const DeskExamination& earlier, const DeskExamination& later,
                                const EditionReliability& reliability) {
    ScoreChange change;
    // A count that cannot be read counts as 0 in the difference.
    const double before = ReportNumber(earlier.Listed->CorrectCount).value_or(0.0);
    const double after = ReportNumber(later.Listed->CorrectCount).value_or(0.0);
    change.Difference = after - before;
    // Calendar seconds divided by 86400 give fractional days; 36 hours is 1.5.
    change.IntervalDays = SecondsBetween(*earlier.Start, *later.Start) / 86400.0;
    change.Comparable = earlier.Edition == later.Edition;
    // Different editions: no index and no practice-effect note. Only the editions note is
    // returned.
    if (!change.Comparable) {
        change.Notes.push_back("обследования по разным изданиям банка заданий (" +
                               std::to_string(earlier.Edition) + " и " +
                               std::to_string(later.Edition) +
                               "): баллы не сравниваются (на шкалу прежнего издания их "
                               "переводит raven-stats --link-to)");
        return change;
    }
    // Edition 0 means unknown. The editions are equal here, so both examinations are unknown.
    if (earlier.Edition == 0) {
        change.Notes.push_back(
            "издание банка заданий не известно: индекс надёжного изменения "
            "не вычисляется");
    } else if (!reliability.KR20) {
        change.Notes.push_back("индекс надёжного изменения не вычисляется: " + reliability.Why);
    } else if (reliability.SEM <= 0.0) {
        change.Notes.push_back("ошибка измерения по реестру равна нулю: индекс не вычисляется");
    } else {
        // Example: a difference of 4 with SEM 2 gives RCI = 4 / (2·√2) ≈ 1.41.
        change.Rci = change.Difference / (reliability.SEM * std::sqrt(2.0));
    }
    // 182.5 days is half of 365. The note is added whether or not an index was computed.
    if (change.IntervalDays < 182.5) {
        change.Notes.push_back(
            "между обследованиями меньше шести месяцев: возможен эффект "
            "повторного выполнения");
    }
    return change;
}

}  // namespace hokc

namespace hokc {

EditionReliability ReliabilityFor(const FolderEditions& editions,
                                  const DeskExamination& examination) {
    // An unknown edition, or one the scan found no figures for, gets a default EditionReliability
    // whose Why says why. CompareExaminations then skips the index and passes Why on.
    EditionReliability none;
    if (examination.Edition <= 0) {
        none.Why = "издание банка заданий не известно";
        return none;
    }
    const auto figures = editions.find(examination.Edition);
    if (figures == editions.end()) {
        none.Why = "ключ издания " + std::to_string(examination.Edition) +
                   " не найден ни в одном его отчёте";
        return none;
    }
    // The scanned edition's Reliability is returned as a copy of the one the snapshot holds.
    return figures->second->Reliability;
}

}  // namespace hokc
