#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PersonChecks.h"
#include "core/TimeMark.h"
#include "results/ClientCards.h"
#include "sheet/ReportFigures.h"

namespace hokc {

enum class ExaminationStatus {
    Finished,     // "завершено"
    Recovered,    // "восстановлено по журналу"
    Restarted,    // "прервано повторным запуском"
    Running,      // "идёт сейчас"
    Interrupted,  // "прервано — будет восстановлено"
    Damaged,      // a file that could not be read: the row says why
};

std::string_view StatusText(ExaminationStatus status);

// How far a running examination has come, from its journal.
struct LiveProgress {
    bool InTest = false;  // the instruction is over
    bool Past20 = false;  // the 20-minute count was taken
    int CurrentTask = 0;
    int Answered = 0;
    std::optional<LocalDateTime> TestStart;
    std::optional<LocalDateTime> LastCommand;
    // When the journal was last written, by the file system's clock: the time since the last key
    // counted on the desk's side, whatever the workstation's clock says.
    std::optional<std::filesystem::file_time_type> JournalWritten;

    // Test time at `now` (the file system's clock): the journal's own test time to its last
    // command, and the time since that command was written.
    std::optional<double> TestSeconds(std::filesystem::file_time_type now) const;
    std::optional<double> SecondsSinceLastKey(std::filesystem::file_time_type now) const;
};

// The figures the list and the history show, as the report prints them: from the report, or from
// the examination's register row without opening the report.
struct ListedFigures {
    std::string CorrectCount;
    std::string N20;
    std::string TestMinutes;
    std::string MeanTime;
};

// One row of the desk's list: an examination found in the folder, or a file that could not be
// read as one.
struct DeskExamination {
    ExaminationStatus Status = ExaminationStatus::Finished;
    std::optional<LocalDateTime> Start;
    std::string Code;
    std::string Name;
    std::optional<ListedFigures> Listed;  // when the report or the register row is whole
    // The report's own figures, once read: the list reads a report only where no register row
    // speaks for it; the window reads it when the examination is opened.
    std::shared_ptr<const ReportFigures> Figures;
    std::optional<PersonCheck> Checks;  // what in the answers is worth a second look
    int Edition = 0;                    // of the item bank; 0 when not known
    std::string Station;                // the workstation's host name, when a journal names it
    std::string ProgramVersion;
    LiveProgress Progress;          // Running and Interrupted
    std::filesystem::path Report;   // the report file, when there is one
    std::filesystem::path Journal;  // the journal, while there is one
    std::filesystem::path Sheet;    // the PDF beside the report, when it is there
    std::filesystem::path File;     // the file the row stands for
    std::string Note;               // what is wrong with the file, for Damaged
};

// "YYYY-MM-DD HH:MM:SS", which sorts as the time does; empty when not known.
std::string SortableTime(const std::optional<LocalDateTime>& time);
// "05.03.2026 9:05" as a Russian desk shows it.
std::string ShownTime(const std::optional<LocalDateTime>& time);
// Seconds from `from` to `to` by the calendar.
double SecondsBetween(const LocalDateTime& from, const LocalDateTime& to);

}  // namespace hokc
