#include "results/Journal.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>

#include "core/AnswerKey.h"

namespace hokc {

namespace {

struct Verb {
    std::string_view Word;
    JournalEventKind Kind;
    std::size_t Fields;
};

constexpr Verb kVerbs[] = {
    {"start", JournalEventKind::Start, 5},   {"test", JournalEventKind::Test, 2},
    {"answer", JournalEventKind::Answer, 3}, {"select", JournalEventKind::Select, 3},
    {"next", JournalEventKind::Next, 2},     {"finish", JournalEventKind::Finish, 2},
    {"n20", JournalEventKind::N20, 2},       {"key", JournalEventKind::Key, 3},
};

std::string_view WordOf(CommandKind kind) {
    switch (kind) {
        case CommandKind::Start:
            return "start";
        case CommandKind::Test:
            return "test";
        case CommandKind::Answer:
            return "answer";
        case CommandKind::Select:
            return "select";
        case CommandKind::Next:
            return "next";
        case CommandKind::Finish:
            return "finish";
        case CommandKind::N20:
            return "n20";
    }
    return "";
}

std::string TimeText(const LocalDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", t.Hour, t.Minute, t.Second,
                  t.Millisecond);
    return text;
}

std::string DateText(const LocalDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.Year, t.Month, t.Day);
    return text;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

// Digits only, no sign; `min`..`max`.
std::optional<int> Number(std::string_view text, int min, int max) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != text.npos)
        return std::nullopt;
    long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value < min || value > max)
        return std::nullopt;
    return int(value);
}

bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    const std::string_view part = text.substr(at, count);
    if (part.size() != count || part.find_first_not_of("0123456789") != part.npos)
        return false;
    std::from_chars(part.data(), part.data() + part.size(), value);
    return true;
}

bool ParseTime(std::string_view text, LocalDateTime& t) {
    return text.size() == 12 && text[2] == ':' && text[5] == ':' && text[8] == '.' &&
           Digits(text, 0, 2, t.Hour) && Digits(text, 3, 2, t.Minute) &&
           Digits(text, 6, 2, t.Second) && Digits(text, 9, 3, t.Millisecond) && t.Hour < 24 &&
           t.Minute < 60 && t.Second < 60;
}

bool ParseDate(std::string_view text, LocalDateTime& t) {
    if (!(text.size() == 10 && text[4] == '-' && text[7] == '-' && Digits(text, 0, 4, t.Year) &&
          Digits(text, 5, 2, t.Month) && Digits(text, 8, 2, t.Day)))
        return false;
    using namespace std::chrono;
    return year_month_day{year{t.Year}, month{unsigned(t.Month)}, day{unsigned(t.Day)}}.ok();
}

bool Unescape(std::string_view text, std::string& out, std::string& error) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        switch (next) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            default:
                error = "bad escape in text '" + std::string(text) + "' (only \\\\, \\t, \\r, \\n)";
                return false;
        }
        ++i;
    }
    return true;
}

// Reads one event line; on failure returns a message.
std::optional<std::string> ParseEvent(std::string_view line, JournalEvent& event) {
    const std::vector<std::string_view> fields = SplitFields(line);
    const Verb* verb = nullptr;
    for (const Verb& v : kVerbs) {
        if (v.Word == fields[0])
            verb = &v;
    }
    if (!verb)
        return "unknown event '" + std::string(fields[0]) + "'";
    if (fields.size() != verb->Fields) {
        std::string message(1, '\'');
        message += verb->Word;
        message += "' takes " + std::to_string(verb->Fields - 1) + " fields after it, found " +
                   std::to_string(fields.size() - 1);
        return message;
    }
    event.Kind = verb->Kind;
    std::size_t next = 1;
    if (event.Kind == JournalEventKind::Start) {
        if (!ParseDate(fields[1], event.Time))
            return "bad date '" + std::string(fields[1]) + "' (expected YYYY-MM-DD)";
        next = 2;
    }
    if (!ParseTime(fields[next], event.Time))
        return "bad time '" + std::string(fields[next]) + "' (expected HH:MM:SS.mmm)";
    std::string error;
    switch (event.Kind) {
        case JournalEventKind::Start:
            if (!Unescape(fields[3], event.Code, error) || !Unescape(fields[4], event.Name, error))
                return error;
            break;
        case JournalEventKind::Answer:
        case JournalEventKind::Select:
        case JournalEventKind::Key: {
            const bool answer = event.Kind == JournalEventKind::Answer;
            const bool select = event.Kind == JournalEventKind::Select;
            const int min = answer ? 1 : 0;
            const int max = answer ? 8 : select ? TaskCount : 0x7FFFFFFF;
            const std::optional<int> n = Number(fields[2], min, max);
            if (!n) {
                return "bad number '" + std::string(fields[2]) + "' (expected " +
                       (answer   ? "an option 1..8"
                        : select ? "a task 0..60"
                                 : "a virtual-key code") +
                       ")";
            }
            event.Number = *n;
            break;
        }
        default:
            break;
    }
    return std::nullopt;
}

}  // namespace

JournalParse ParseJournal(std::string_view text, JournalEnd end) {
    JournalParse result;
    bool headerSeen = false;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        if (lf == std::string_view::npos && end == JournalEnd::DropUnfinished) {
            result.DroppedTornLine = true;
            break;
        }
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        auto fail = [&](std::string message) {
            result.Ok = false;
            result.ErrorLine = lineNumber;
            result.Error = std::move(message);
            return result;
        };
        if (!headerSeen) {
            if (line == JournalHeader) {
                headerSeen = true;
                continue;
            }
            if (line.starts_with("HOKC-Raven journal "))
                return fail("unsupported journal version '" + std::string(line) + "'");
            return fail("not a journal: the first line must be '" + std::string(JournalHeader) +
                        "'");
        }
        JournalEvent event;
        event.LineNumber = lineNumber;
        if (std::optional<std::string> error = ParseEvent(line, event))
            return fail(std::move(*error));
        result.Events.push_back(std::move(event));
    }
    return result;
}

std::string EscapeJournalText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\n':
                escaped += "\\n";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string JournalFileStart() {
    return std::string(JournalHeader) + "\n";
}

std::string JournalLine(const ExaminationEvent& event) {
    std::string line(WordOf(event.Kind));
    line += '\t';
    if (event.Kind == CommandKind::Start)
        line += DateText(event.Reading.Local) + '\t';
    line += TimeText(event.Reading.Local);
    switch (event.Kind) {
        case CommandKind::Start:
            line += '\t' + EscapeJournalText(event.Code) + '\t' + EscapeJournalText(event.Name);
            break;
        case CommandKind::Answer:
        case CommandKind::Select:
            line += '\t' + std::to_string(event.Argument);
            break;
        default:
            break;
    }
    line += '\n';
    return line;
}

}  // namespace hokc
