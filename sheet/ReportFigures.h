#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/AnswerKey.h"

namespace hokc {

// One task as the report's task lines give it.
struct ReportTask {
    int Answer = -1;       // -1: not answered
    double Time = 0.0;     // seconds
    std::string TimeText;  // as printed, e.g. "12,35"
    int Key = 0;
    bool Right() const { return Answer != -1 && Answer == Key; }
    // A task never shown has neither an answer nor a moment of time: the test starts on task 1,
    // and every visit is credited its time.
    bool Presented() const { return Answer != -1 || Time > 0; }
};

// The figures of one examination, read back from its 67-line report. The texts are exactly as the
// report prints them (blanks of the field widths trimmed), so that whatever shows them gives the
// report's own figures.
struct ReportFigures {
    std::string Title;
    std::string Code;
    std::string Name;
    std::string DateTime;  // date and time of the start
    std::string EndTime;   // "Окончание теста"
    std::string InstructionSeconds;
    std::string TestMinutes;
    std::string N20;
    std::string CorrectCount;
    std::string MeanTime;
    std::string TimeSD;
    std::string TimeV;
    std::array<ReportTask, TaskCount> Tasks{};
    bool Interrupted = false;  // the report ends with the mark of a recovered examination

    int AnsweredCount() const;
    int RightCount() const;
    // Right answers among tasks first..last.
    int RightCount(int first, int last) const;
    // Tasks shown among tasks first..last.
    int PresentedCount(int first = 1, int last = TaskCount) const;
};

struct ReportParse {
    std::optional<ReportFigures> Figures;
    std::string Error;   // "line N: ..." when Figures is empty: the tools' words
    std::string Reason;  // the same in Russian ("строка N: ..."), for the windows
};

// Reads the last complete examination of a results report (an examination re-started before its
// finish leaves lines that are skipped). Either decimal separator.
ReportParse ParseReport(const std::vector<std::string>& lines);
ReportParse ParseReportText(std::string_view text);
// A report file's text as lines: without a byte-order mark, LF or CR LF line ends.
std::vector<std::string> ReportTextLines(std::string_view text);

}  // namespace hokc
