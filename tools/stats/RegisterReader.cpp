#include "RegisterReader.h"

#include <charconv>
#include <optional>

#include "results/Csv.h"

namespace hokc {

namespace {

constexpr char kSeparator = ';';

bool ParseInt(std::string_view text, int& value) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

bool ParseDecimal(std::string_view text, double& value) {
    char buffer[64];
    if (text.empty() || text.size() >= sizeof buffer)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        buffer[i] = text[i] == ',' ? '.' : text[i];
    const auto [ptr, ec] = std::from_chars(buffer, buffer + text.size(), value);
    return ec == std::errc() && ptr == buffer + text.size();
}

std::string Plural(std::size_t n, const char* one, const char* few, const char* many) {
    const std::size_t d = n % 10, h = n % 100;
    const char* word = (d == 1 && h != 11)                        ? one
                       : (d >= 2 && d <= 4 && (h < 12 || h > 14)) ? few
                                                                  : many;
    return std::to_string(n) + " " + word;
}

}  // namespace

RegisterContents ReadRegister(std::string_view text) {
    RegisterContents result;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const std::size_t complete = CompleteRecordsLength(text);
    if (complete < text.size()) {
        const bool onlyHeader = complete == 0;
        if (!onlyHeader) {
            result.Notes.push_back(
                "Последняя строка регистра оборвана (запись прервана сбоем) и не учтена; "
                "программа перенесёт её в results.csv.damaged при следующем запуске.");
        }
        // A header without its line break is still a header.
        if (onlyHeader && text.find('\n') == std::string_view::npos) {
            std::string withBreak(text);
            withBreak += "\n";
            return ReadRegister(withBreak);
        }
        text = text.substr(0, complete);
    }
    std::vector<std::vector<std::string>> records = ParseCsv(text, kSeparator);
    if (records.empty()) {
        result.Error = "the register is empty: not even its header row is there";
        return result;
    }
    const std::vector<std::string>& header = records.front();
    auto column = [&](const std::string& name) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (header[i] == name)
                return i;
        }
        return std::nullopt;
    };
    std::array<std::size_t, TaskCount> answerColumn{};
    std::array<std::size_t, TaskCount> timeColumn{};
    std::string missing;
    for (int task = 1; task <= TaskCount; ++task) {
        for (const char* prefix : {"answer_", "time_"}) {
            const std::string name = prefix + std::to_string(task);
            const auto at = column(name);
            if (!at) {
                missing += missing.empty() ? name : ", " + name;
                continue;
            }
            (prefix[0] == 'a' ? answerColumn : timeColumn)[std::size_t(task - 1)] = *at;
        }
    }
    if (!missing.empty()) {
        result.Error =
            "the header row lacks the columns " + missing + " (is this the program's results.csv?)";
        return result;
    }
    const auto start = column("start");
    const auto code = column("code");
    const auto edition = column("edition");
    const auto status = column("status");
    result.HasEdition = edition.has_value();
    result.HasStatus = status.has_value();

    std::size_t unreadable = 0;
    std::string firstUnreadable;
    result.Rows.reserve(records.size() - 1);
    for (std::size_t r = 1; r < records.size(); ++r) {
        const std::vector<std::string>& record = records[r];
        if (record.size() == 1 && record[0].empty())
            continue;  // an empty line
        RegisterExamination row;
        row.Row = int(r);
        std::string why;
        if (record.size() < header.size()) {
            why = "в ней " + std::to_string(record.size()) + " полей из " +
                  std::to_string(header.size());
        }
        for (int task = 1; why.empty() && task <= TaskCount; ++task) {
            const std::size_t i = std::size_t(task - 1);
            int& answer = row.Answers[i];
            if (!ParseInt(record[answerColumn[i]], answer) || answer == 0 || answer < -1 ||
                answer > OptionCount(task))
                why = "ответ на задание " + std::to_string(task) + " «" + record[answerColumn[i]] +
                      "»";
            else if (!ParseDecimal(record[timeColumn[i]], row.Times[i]) || row.Times[i] < 0)
                why = "время задания " + std::to_string(task) + " «" + record[timeColumn[i]] + "»";
        }
        if (!why.empty()) {
            if (unreadable++ == 0)
                firstUnreadable = "строка " + std::to_string(r + 1) + ": " + why;
            continue;
        }
        if (start)
            row.Start = record[*start];
        if (code)
            row.Code = record[*code];
        row.Edition = edition ? record[*edition] : "1";
        if (row.Edition.empty())
            row.Edition = "1";
        row.Recovered = status && record[*status] == "recovered";
        result.Rows.push_back(std::move(row));
    }
    if (unreadable > 0) {
        result.Notes.push_back(
            "Не прочитано и не учтено: " + Plural(unreadable, "строка", "строки", "строк") +
            " (первая — " + firstUnreadable + ").");
    }
    if (!edition) {
        result.Notes.push_back(
            "В регистре нет столбца edition (его писали версии программы до учёта изданий банка "
            "заданий): все строки отнесены к изданию 1.");
    }
    return result;
}

}  // namespace hokc
