/*
 * Turns a RegisterRow into one register line and reads rows back out of register text. RowWriter
 * joins the fields and formats numbers with the regional decimal separator. SpreadsheetText keeps
 * typed text from being read as a formula. FormatRegisterRow writes 11 fixed columns, then every
 * task's answer, every task's time, and last report, edition, status and station. The header
 * functions name that same order, and FindRegisterRow and RegisterHasRow index into it.
 */
#include "results/ResultsRegister.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "core/NumberFormat.h"
#include "core/Report.h"
#include "results/Csv.h"

namespace hokc {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kEndOfRow = "\r\n";

std::string IsoDateTime(const LocalDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.Year, t.Month, t.Day,
                  t.Hour, t.Minute, t.Second);
    return text;
}

class RowWriter {
public:
    explicit RowWriter(std::string decimalSeparator) : m_separator(std::move(decimalSeparator)) {}

    // Text and numbers pass through CsvField while integers are written bare; Next puts the
    // separator before every field but the first.
    void Text(std::string_view text) {
        Next();
        m_row += CsvField(text, RegisterSeparator);
    }
    void Integer(long long value) {
        Next();
        m_row += FormatInt(value, 0);
    }
    void Number(double value, int decimals) {
        Next();
        m_row += CsvField(FormatFixed(value, 0, decimals, m_separator), RegisterSeparator);
    }
    std::string Finish() { return std::move(m_row) + std::string(kEndOfRow); }

private:
    void Next() {
        if (m_fields++ > 0)
            m_row += RegisterSeparator;
    }

    std::string m_separator;
    std::string m_row;
    int m_fields = 0;
};

std::string OldHeaderRowText() {
    std::string header =
        "start;code;name;instruction_seconds;test_minutes;n20;correct;answered;"
        "mean_seconds;sd_seconds;v_percent";
    // All answer_ columns come before all time_ columns, matching the two task loops in
    // FormatRegisterRow.
    for (const char* column : {"answer_", "time_"}) {
        for (int task = 1; task <= TaskCount; ++task) {
            header += ';';
            header += column;
            header += std::to_string(task);
        }
    }
    return header;
}

// Indexed by RegisterStatus, so its order must follow the enum: Finished, Recovered,
// FinishedFromReport.
constexpr std::string_view kStatusText[] = {"finished", "recovered", "finished-from-report"};

}  // namespace

std::string_view OldRegisterHeaderRow() {
    // Built on the first call; the returned view stays valid because the string is static.
    static const std::string header = OldHeaderRowText();
    return header;
}

std::string RegisterHeader() {
    std::string header(kBom);
    header += OldRegisterHeaderRow();
    header += ";report;edition;status;station";
    header += kEndOfRow;
    return header;
}

bool EarlierRegisterHeaderRow(std::string_view row) {
    const std::string_view old = OldRegisterHeaderRow();
    // Accepts the old header alone, or followed by the three columns without station; the current
    // header with station is not an earlier one.
    return row == old ||
           (row.starts_with(old) && row.substr(old.size()) == ";report;edition;status");
}

std::string SpreadsheetText(std::string_view text) {
    // A formula may hide behind blanks and line breaks; a leading tab or CR is refused as well.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // "  =1" has '=' as its first non-blank character, so it becomes "'  =1"; "-5" gets the
    // apostrophe too, and an empty text stays empty.
    const bool formula =
        first != std::string_view::npos && std::string_view("=+-@").find(text[first]) != text.npos;
    if (formula || (!text.empty() && (text.front() == '\t' || text.front() == '\r')))
        return std::string(1, '\'').append(text);
    return std::string(text);
}

std::string FormatRegisterRow(const RegisterRow& row, const RegionalSettings& settings) {
    RowWriter w(settings.DecimalSeparator());
    w.Text(IsoDateTime(row.Start));
    w.Text(SpreadsheetText(OneLine(row.Code)));
    w.Text(SpreadsheetText(OneLine(row.Name)));
    w.Number(row.InstructionSeconds, 3);
    w.Number(row.Summary.TestMinutes, 3);
    w.Integer(row.Summary.N20);
    w.Integer(row.Summary.CorrectCount);
    w.Integer(row.Summary.AnsweredCount);
    w.Number(row.Summary.MeanTime, 3);
    w.Number(row.Summary.TimeSD, 3);
    w.Number(row.Summary.TimeV, 2);
    for (const TaskRecord& task : row.Tasks)
        w.Integer(task.Answer);
    for (const TaskRecord& task : row.Tasks)
        w.Number(task.Time, 3);
    w.Text(row.Report);
    // An edition of 0 is written as an empty field rather than as 0.
    w.Text(row.Edition > 0 ? std::to_string(row.Edition) : std::string());
    w.Text(kStatusText[std::size_t(row.Status)]);
    w.Text(SpreadsheetText(OneLine(row.Station)));
    return w.Finish();
}

namespace {

// With 3 tasks, for example, the answers sit at columns 11 to 13, the times at 14 to 16 and the
// report at 17.
constexpr std::size_t kReportColumn = 11 + 2 * TaskCount;

template <typename T>
bool ParseField(std::string text, T& value) {
    // Commas become points, so a field written with either decimal separator parses: "1,5" reads
    // as 1.5, while "1.5x" or an empty field fails because the whole text must be consumed.
    for (char& c : text) {
        if (c == ',')
            c = '.';
    }
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end;
}

}  // namespace

std::optional<RegisterRow> FindRegisterRow(std::string_view registerText, std::string_view report) {
    // Start, code, name, edition, status and station are not read back; only the figures and the
    // tasks are.
    for (const std::vector<std::string>& record : ParseCsv(registerText, RegisterSeparator)) {
        // Rows too short to hold a report column are skipped; the header row is scanned as well.
        if (record.size() <= kReportColumn || record[kReportColumn] != report)
            continue;
        RegisterRow row;
        row.Report = std::string(report);
        ScoreSummary& s = row.Summary;
        bool ok = ParseField(record[3], row.InstructionSeconds) &&
                  ParseField(record[4], s.TestMinutes) && ParseField(record[5], s.N20) &&
                  ParseField(record[6], s.CorrectCount) && ParseField(record[7], s.AnsweredCount) &&
                  ParseField(record[8], s.MeanTime) && ParseField(record[9], s.TimeSD) &&
                  ParseField(record[10], s.TimeV);
        // Stops at the first bad task; an answer must be -1 or lie between 1 and that task's
        // option count.
        for (int task = 0; ok && task < TaskCount; ++task) {
            TaskRecord& t = row.Tasks[std::size_t(task)];
            ok = ParseField(record[std::size_t(11 + task)], t.Answer) &&
                 ParseField(record[std::size_t(11 + TaskCount + task)], t.Time) &&
                 (t.Answer == -1 || (t.Answer >= 1 && t.Answer <= OptionCount(task + 1)));
        }
        // A matching row that fails to parse is passed over, and a later row with the same report
        // may still be returned.
        if (ok)
            return row;
    }
    return std::nullopt;
}

bool RegisterHasRow(std::string_view registerText, const RegisterRow& row) {
    const std::string startText = IsoDateTime(row.Start);
    // Rows of earlier versions kept control characters as they were typed.
    const std::string codeTexts[] = {SpreadsheetText(OneLine(row.Code)), SpreadsheetText(row.Code)};
    const std::string nameTexts[] = {SpreadsheetText(OneLine(row.Name)), SpreadsheetText(row.Name)};
    const auto records = ParseCsv(registerText, RegisterSeparator);
    // Starts at 1 to skip the header row.
    for (std::size_t i = 1; i < records.size(); ++i) {
        const std::vector<std::string>& record = records[i];
        // A row with a report cell is matched by its report alone; only rows without one fall back
        // to start, code and name.
        if (record.size() > kReportColumn && !record[kReportColumn].empty()) {
            if (record[kReportColumn] == row.Report)
                return true;
        } else if (record.size() >= 3 && record[0] == startText &&
                   std::find(std::begin(codeTexts), std::end(codeTexts), record[1]) !=
                       std::end(codeTexts) &&
                   std::find(std::begin(nameTexts), std::end(nameTexts), record[2]) !=
                       std::end(nameTexts)) {
            return true;
        }
    }
    return false;
}

}  // namespace hokc
