/*
 * Helpers behind the desk's rows: the Russian status labels, the live timing of a running
 * examination from its journal and the journal file's write time, and the text and calendar forms
 * of LocalDateTime.
 */
#include "desk/model/DeskExamination.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace hokc {

std::string_view StatusText(ExaminationStatus status) {
    switch (status) {
        case ExaminationStatus::Finished:
            return "завершено";
        case ExaminationStatus::Recovered:
            return "восстановлено по журналу";
        case ExaminationStatus::Restarted:
            return "прервано повторным запуском";
        case ExaminationStatus::Running:
            return "идёт сейчас";
        case ExaminationStatus::Interrupted:
            return "прервано — будет восстановлено";
        case ExaminationStatus::Damaged:
            // Damaged falls through to the text after the switch. Any value outside the enum gets
            // that same text.
            break;
    }
    return "файл не читается";
}

std::optional<double> LiveProgress::SecondsSinceLastKey(std::filesystem::file_time_type now) const {
    if (!JournalWritten)
        return std::nullopt;
    // The result is clamped at 0, because the journal's write time can lie after `now` when `now`
    // was read before the last write.
    return std::max(0.0, std::chrono::duration<double>(now - *JournalWritten).count());
}

std::optional<double> LiveProgress::TestSeconds(std::filesystem::file_time_type now) const {
    if (!TestStart || !LastCommand)
        return std::nullopt;
    // The workstation's test time up to its last command, plus the time since that command
    // measured on the desk by file times. With no write time known, nothing is added.
    return SecondsBetween(*TestStart, *LastCommand) + SecondsSinceLastKey(now).value_or(0.0);
}

std::string SortableTime(const std::optional<LocalDateTime>& time) {
    if (!time)
        return {};
    char text[32];
    // Zero-padded fields make the text order the same as the time order for four-digit years.
    // Nothing known gives an empty text, which sorts before any time.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time->Year, time->Month,
                  time->Day, time->Hour, time->Minute, time->Second);
    return text;
}

std::string ShownTime(const std::optional<LocalDateTime>& time) {
    if (!time)
        return {};
    char text[32];
    // The hour is not padded, as a Russian desk shows it ("9:05").
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %d:%02d", time->Day, time->Month, time->Year,
                  time->Hour, time->Minute);
    return text;
}

double SecondsBetween(const LocalDateTime& from, const LocalDateTime& to) {
    using namespace std::chrono;
    auto point = [](const LocalDateTime& t) {
        // The date becomes days since the epoch, and the time of day is added with no time zone
        // applied. Both ends are treated alike.
        const sys_days day = year_month_day{year{t.Year}, month{unsigned(t.Month)},
                                            std::chrono::day{unsigned(t.Day)}};
        return day.time_since_epoch() + hours{t.Hour} + minutes{t.Minute} + seconds{t.Second} +
               milliseconds{t.Millisecond};
    };
    // Example: 09:00:00.000 to 09:01:30.500 gives 90.5.
    return duration<double>(point(to) - point(from)).count();
}

}  // namespace hokc
