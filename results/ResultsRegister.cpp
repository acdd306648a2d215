#include "results/ResultsRegister.h"

#include <cstdio>

#include "core/NumberFormat.h"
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

}  // namespace

std::string RegisterHeader() {
    std::string header(kBom);
    header +=
        "start;code;name;instruction_seconds;test_minutes;n20;correct;answered;"
        "mean_seconds;sd_seconds;v_percent";
    for (const char* column : {"answer_", "time_"}) {
        for (int task = 1; task <= TaskCount; ++task) {
            header += ';';
            header += column;
            header += std::to_string(task);
        }
    }
    header += kEndOfRow;
    return header;
}

std::string SpreadsheetText(std::string_view text) {
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        return std::string(1, '\'').append(text);
    return std::string(text);
}

std::string FormatRegisterRow(const RegisterRow& row, const RegionalSettings& settings) {
    RowWriter w(settings.DecimalSeparator());
    w.Text(IsoDateTime(row.Start));
    w.Text(SpreadsheetText(row.Code));
    w.Text(SpreadsheetText(row.Name));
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
    return w.Finish();
}

bool RegisterHasRow(std::string_view registerText, const LocalDateTime& start,
                    std::string_view code, std::string_view name) {
    const std::string startText = IsoDateTime(start);
    const std::string codeText = SpreadsheetText(code);
    const std::string nameText = SpreadsheetText(name);
    for (const std::vector<std::string>& record : ParseCsv(registerText, RegisterSeparator)) {
        if (record.size() >= 3 && record[0] == startText && record[1] == codeText &&
            record[2] == nameText)
            return true;
    }
    return false;
}

}  // namespace hokc
