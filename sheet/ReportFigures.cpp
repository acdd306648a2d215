/*
 * Reads a results report back into ReportFigures. ReportTextLines splits the file's text into
 * lines, ParseReport searches them from the end for the report title, and ParseAt checks the 67
 * lines after each title one by one. Header and summary figures are kept as the printed text, and
 * task lines are parsed into numbers. The first line that does not fit stops the parse, and the
 * ReportParse it returns gives English and Russian reasons that name that line. The count methods
 * of ReportFigures work over the parsed task array, and ParseAt uses RightCount to check the
 * report's own total.
 */
#include "sheet/ReportFigures.h"

#include <charconv>
#include <sstream>

#include "results/ResultsFolder.h"

namespace hokc {

namespace {

constexpr std::string_view kTitle = "Результаты выполнения теста \"Матрицы Равена\"";
constexpr std::size_t kReportLines = 67;

// Strips spaces only, not tabs; an empty or all-space text gives an empty string.
std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// The text between `before` and `after` (the first `after` behind `before`).
bool Between(std::string_view line, std::string_view before, std::string_view after,
             std::string& value) {
    // `before` may stand anywhere in the line, so callers that need it at the start also check
    // starts_with. An empty `after` takes the rest of the line, and a value that is empty after
    // trimming counts as not found. Example: "Tcp = 12,4 сек  SD" with "Tcp = " and " сек  SD"
    // gives "12,4".
    const std::size_t start = line.find(before);
    if (start == std::string_view::npos)
        return false;
    const std::size_t from = start + before.size();
    const std::size_t end = after.empty() ? line.size() : line.find(after, from);
    if (end == std::string_view::npos)
        return false;
    value = Trimmed(line.substr(from, end - from));
    return !value.empty();
}

// Only an integer that fills the whole text passes; a leading plus sign or space fails, since
// from_chars accepts neither.
bool ParseInt(std::string_view text, int& value) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// A comma or a point may separate decimals. The character filter rejects exponents and other text,
// and the end check rejects leftovers such as the second point of "1.2.3".
bool ParseDecimal(std::string text, double& value) {
    for (char& c : text) {
        if (c == ',')
            c = '.';
    }
    if (text.empty() || text.find_first_not_of("-0123456789.") != std::string::npos)
        return false;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// Why the report cannot be read, in the tools' English and the windows' Russian.
ReportParse Refused(std::size_t line, const std::string& english, const std::string& russian) {
    const std::string number = std::to_string(line + 1);
    return {std::nullopt, "line " + number + ": " + english, "строка " + number + ": " + russian};
}

// The examination whose title stands at `first`.
ReportParse ParseAt(const std::vector<std::string>& lines, std::size_t first) {
    // `first` is a title's index, so the subtraction cannot wrap; a title with fewer than 66 lines
    // after it is refused at the title line.
    if (lines.size() - first < kReportLines) {
        const std::string count = std::to_string(lines.size() - first);
        return Refused(first,
                       "the report of this examination ends after " + count + " of its 67 lines",
                       "отчёт этого обследования обрывается после " + count + " из 67 строк");
    }
    ReportFigures f;
    f.Title = lines[first];
    const std::string& header = lines[first + 1];
    // The code marker must open the line. The name marker is its first occurrence and the date
    // marker its last, which must come after the name. find positions and marker sizes are both
    // byte counts, so the Cyrillic markers cut the line correctly. Code and Name are taken
    // untrimmed.
    const std::size_t code = header.find("Код: ");
    const std::size_t name = header.find("  Имя: ");
    const std::size_t date = header.rfind("  Дата ПФО: ");
    if (code != 0 || name == std::string::npos || date == std::string::npos || date < name)
        return Refused(first + 1, "not the code, name and date line",
                       "это не строка кода, имени и даты");
    f.Code =
        header.substr(std::string_view("Код: ").size(), name - std::string_view("Код: ").size());
    f.Name = header.substr(name + std::string_view("  Имя: ").size(),
                           date - name - std::string_view("  Имя: ").size());
    f.DateTime = header.substr(date + std::string_view("  Дата ПФО: ").size());

    const std::string& instruction = lines[first + 2];
    // starts_with pins the label to the line's start, which Between alone would not.
    if (!instruction.starts_with("T-инструкции ") ||
        !Between(instruction, "T-инструкции ", " sec", f.InstructionSeconds))
        return Refused(first + 2, "not the instruction time line",
                       "это не строка времени инструкции");
    const std::string& end = lines[first + 3];
    if (!Between(end, "Окончание теста: ", "", f.EndTime) || !end.starts_with("Окончание"))
        return Refused(first + 3, "not the end-of-test line", "это не строка окончания теста");

    const std::string& summary = lines[first + 4];
    // Each summary figure must stand between its own label and the next one; if any is missing,
    // the whole line is refused.
    if (!summary.starts_with("T-выполнения ") ||
        !Between(summary, "T-выполнения ", " мин", f.TestMinutes) ||
        !Between(summary, "N20 = ", "  N общее", f.N20) ||
        !Between(summary, "N общее = ", "  Tcp", f.CorrectCount) ||
        !Between(summary, "Tcp = ", " сек  SD", f.MeanTime) ||
        !Between(summary, "SD = ", " сек  V", f.TimeSD) ||
        !Between(summary, "  V = ", " %", f.TimeV))
        return Refused(first + 4, "not the summary line", "это не итоговая строка");

    // Task lines begin at first + 7, so the two lines after the summary are not read; these
    // indexes rely on the length check above.
    for (int task = 1; task <= TaskCount; ++task) {
        const std::size_t index = first + 6 + std::size_t(task);
        std::istringstream fields(lines[index]);
        std::string answer, time, key, extra;
        // A task line needs exactly three fields: `!fields` catches fewer, and a successful read
        // into `extra` catches a fourth. The answer must be -1 or 1..OptionCount(task), and the
        // key must be 1..OptionCount(task). Example: "3 12,35 5" gives Answer 3, Time 12.35 and
        // Key 5.
        fields >> answer >> time >> key;
        ReportTask& t = f.Tasks[std::size_t(task - 1)];
        if (!fields || (fields >> extra) || !ParseInt(answer, t.Answer) ||
            !ParseDecimal(time, t.Time) || !ParseInt(key, t.Key) || t.Key < 1 ||
            t.Key > OptionCount(task) || t.Answer == 0 || t.Answer < -1 ||
            t.Answer > OptionCount(task))
            return Refused(
                index, "not the line of task " + std::to_string(task) + " (answer, time, key)",
                "это не строка задания " + std::to_string(task) + " (ответ, время, ключ)");
        // The time is kept as printed, comma included, so the page shows the report's own figure.
        t.TimeText = time;
    }
    int correct = 0;
    // The printed total must equal the right answers recounted from the task lines; a mismatch is
    // reported against the summary line.
    if (!ParseInt(f.CorrectCount, correct) || correct != f.RightCount()) {
        const std::string right = std::to_string(f.RightCount());
        return Refused(
            first + 4,
            "N общее = " + f.CorrectCount + ", but the task lines hold " + right + " right answers",
            "N общее = " + f.CorrectCount + ", а в строках заданий верных ответов " + right);
    }
    const std::size_t after = first + kReportLines;
    // When the report ends the text, there is no line after it and Interrupted stays false.
    f.Interrupted = after < lines.size() && lines[after] == InterruptedLine;
    return {std::move(f), {}, {}};
}

}  // namespace

// Counts the tasks with an answer other than -1, whether right or wrong.
int ReportFigures::AnsweredCount() const {
    int n = 0;
    for (const ReportTask& t : Tasks)
        n += t.Answer != -1;
    return n;
}

int ReportFigures::RightCount() const {
    return RightCount(1, TaskCount);
}

// Tasks are numbered from one and the range includes both ends; the array index is not checked, so
// first must be at least 1 and last at most TaskCount.
int ReportFigures::RightCount(int first, int last) const {
    int n = 0;
    for (int task = first; task <= last; ++task)
        n += Tasks[std::size_t(task - 1)].Right();
    return n;
}

// Same numbering and range rule as RightCount(first, last).
int ReportFigures::PresentedCount(int first, int last) const {
    int n = 0;
    for (int task = first; task <= last; ++task)
        n += Tasks[std::size_t(task - 1)].Presented();
    return n;
}

ReportParse ParseReport(const std::vector<std::string>& lines) {
    // Scanning from the end makes the last title that parses win. If none parses, the result is
    // the error of the latest title tried; if the text has no title at all, it is this no-title
    // reason.
    ReportParse last{std::nullopt, "no report title (\"" + std::string(kTitle) + "\") in the text",
                     "в тексте нет заголовка отчёта («" + std::string(kTitle) + "»)"};
    bool tried = false;
    // `i-- > 0` walks from size-1 down to 0 and ends at once, without wrapping, on an empty
    // vector.
    for (std::size_t i = lines.size(); i-- > 0;) {
        if (lines[i] != kTitle)
            continue;
        ReportParse parse = ParseAt(lines, i);
        if (parse.Figures)
            return parse;
        if (!tried)
            last = std::move(parse);
        tried = true;
    }
    return last;
}

std::vector<std::string> ReportTextLines(std::string_view text) {
    // A leading UTF-8 byte-order mark is dropped so the first line can equal the title exactly.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A final newline adds no empty last line, because the loop stops once start reaches the end;
    // blank lines inside the text are kept. Example: "a\r\nb\n" gives {"a", "b"}.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

ReportParse ParseReportText(std::string_view text) {
    return ParseReport(ReportTextLines(text));
}

}  // namespace hokc
