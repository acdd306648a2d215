/*
 * Turns a report into the figures of a register row. ParseReport checks the report's layout, then
 * Number converts each printed summary figure into the numeric type of its RegisterRow field.
 */
#include "sheet/ReportRow.h"

#include <charconv>
#include <cmath>

#include "sheet/ReportFigures.h"

namespace hokc {

namespace {

// Accepts a comma or a point. T comes from the target member, so an integer member refuses "1,5":
// from_chars stops at the separator and leaves text over.
template <typename T>
bool Number(std::string text, T& value) {
    for (char& c : text) {
        if (c == ',')
            c = '.';
    }
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end;
}

}  // namespace

std::optional<RegisterRow> RegisterRowFromReport(const std::vector<std::string>& lines) {
    const ReportParse parse = ParseReport(lines);
    // An interrupted examination gives no row even when all its lines parse.
    if (!parse.Figures || parse.Figures->Interrupted)
        return std::nullopt;
    const ReportFigures& f = *parse.Figures;
    RegisterRow row;
    ScoreSummary& s = row.Summary;
    if (!Number(f.InstructionSeconds, row.InstructionSeconds) ||
        !Number(f.TestMinutes, s.TestMinutes) || !Number(f.N20, s.N20) ||
        !Number(f.CorrectCount, s.CorrectCount) || !Number(f.MeanTime, s.MeanTime) ||
        !Number(f.TimeSD, s.TimeSD) || !Number(f.TimeV, s.TimeV))
        return std::nullopt;
    s.AnsweredCount = f.AnsweredCount();
    // Only answers and times are copied; the keys and printed time texts are not carried into the
    // row.
    for (int task = 0; task < TaskCount; ++task) {
        row.Tasks[std::size_t(task)].Answer = f.Tasks[std::size_t(task)].Answer;
        row.Tasks[std::size_t(task)].Time = f.Tasks[std::size_t(task)].Time;
    }
    return row;
}

}  // namespace hokc
