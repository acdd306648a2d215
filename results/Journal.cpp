#include "results/Journal.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace hokc {

namespace {

constexpr std::size_t kMaxReadingsPerLine = 16;
// The monotonic count of a reading: milliseconds since some start of the system's, never negative,
// and below 2^53, so that every difference of two readings is exact in a double.
constexpr std::int64_t kMaxMonotonicMs = std::int64_t(1) << 53;
// How far one monotonic reading may lie behind the one before it. The system's monotonic clocks
// never go back, so none: a reading behind is a journal put together wrongly (lines swapped,
// edited), whose task times would come out negative.
constexpr std::int64_t kMonotonicToleranceMs = 0;
// How long after the start line a reading may be: a week is far beyond any session, and keeps
// such a journal from turning into times of years.
constexpr std::int64_t kMaxExaminationMs = 7LL * 24 * 3600 * 1000;
// A bad text is shown in an error message up to this many bytes.
constexpr std::size_t kMaxShownBytes = 60;

struct Verb {
    std::string_view Word;
    JournalEventKind Kind;
    std::size_t Fields;  // in format 2; format 1's start line has one more (the date)
};

constexpr Verb kVerbs[] = {
    {"start", JournalEventKind::Start, 4},   {"test", JournalEventKind::Test, 2},
    {"answer", JournalEventKind::Answer, 3}, {"select", JournalEventKind::Select, 3},
    {"next", JournalEventKind::Next, 2},     {"finish", JournalEventKind::Finish, 2},
    {"n20", JournalEventKind::N20, 2},       {"key", JournalEventKind::Key, 3},
};

constexpr std::string_view kBankWord = "bank";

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

// A text from the journal, quoted for a message, cut to a readable length at a character's start.
// Built by appending: GCC 12 takes "'" + std::string(...) for an overlapping copy (-Wrestrict).
std::string Shown(std::string_view text) {
    std::string shown = "'";
    if (text.size() <= kMaxShownBytes) {
        shown += text;
        shown += '\'';
        return shown;
    }
    std::size_t cut = kMaxShownBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    shown += text.substr(0, cut);
    shown += "...' (";
    shown += std::to_string(text.size());
    shown += " bytes)";
    return shown;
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

std::string ReadingsText(const std::vector<ClockReading>& readings) {
    std::string text;
    for (const ClockReading& r : readings) {
        if (!text.empty())
            text += ' ';
        text += DateText(r.Local) + 'T' + TimeText(r.Local) + '@' + std::to_string(r.MonotonicMs);
    }
    return text;
}

std::vector<std::string_view> Split(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t at = line.find(separator);
        fields.push_back(line.substr(0, at));
        if (at == std::string_view::npos)
            return fields;
        line.remove_prefix(at + 1);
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

// YYYY-MM-DDTHH:MM:SS.mmm@monotonic
bool ParseReading(std::string_view text, ClockReading& reading) {
    const std::size_t at = text.find('@');
    if (at != 23 || text[10] != 'T' || !ParseDate(text.substr(0, 10), reading.Local) ||
        !ParseTime(text.substr(11, 12), reading.Local))
        return false;
    const std::string_view count = text.substr(24);
    const char* end = count.data() + count.size();
    if (count.empty() || count.front() == '+')
        return false;
    const auto [ptr, ec] = std::from_chars(count.data(), end, reading.MonotonicMs);
    return ec == std::errc() && ptr == end;
}

std::optional<std::string> ParseReadings(std::string_view text, JournalEvent& event) {
    const std::vector<std::string_view> items = Split(text, ' ');
    if (items.size() > kMaxReadingsPerLine)
        return "more than " + std::to_string(kMaxReadingsPerLine) + " clock readings";
    for (std::string_view item : items) {
        ClockReading reading;
        if (!ParseReading(item, reading)) {
            return "bad clock reading " + Shown(item) +
                   " (expected YYYY-MM-DDTHH:MM:SS.mmm@milliseconds)";
        }
        event.Readings.push_back(reading);
    }
    event.Time = event.Readings.front().Local;
    return std::nullopt;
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
                error = "bad escape in text " + Shown(text) + " (only \\\\, \\t, \\r, \\n)";
                return false;
        }
        ++i;
    }
    return true;
}

std::optional<std::string> ParseBank(std::string_view line, JournalBank& bank) {
    const std::vector<std::string_view> fields = Split(line, '\t');
    if (fields.size() != 3)
        return "'bank' takes 2 fields after it, found " + std::to_string(fields.size() - 1);
    const std::optional<int> edition = Number(fields[1], 0, 999'999);
    if (!edition)
        return "bad edition " + Shown(fields[1]) + " (expected a number)";
    const std::string_view digits = fields[2];
    if (digits.size() != std::size_t(TaskCount))
        return "bad answer key " + Shown(digits) + " (expected 60 digits)";
    std::array<std::uint8_t, TaskCount> entries{};
    for (int task = 1; task <= TaskCount; ++task) {
        const char c = digits[std::size_t(task - 1)];
        if (c < '1' || c > '0' + OptionCount(task)) {
            return "bad answer key " + Shown(digits) + ": entry " + std::to_string(task) +
                   " is no option of its task";
        }
        entries[std::size_t(task - 1)] = std::uint8_t(c - '0');
    }
    bank.Edition = *edition;
    bank.Key = AnswerKey(entries);
    return std::nullopt;
}

// Reads one event line; on failure returns a message.
std::optional<std::string> ParseEvent(std::string_view line, int version, JournalEvent& event) {
    const std::vector<std::string_view> fields = Split(line, '\t');
    const Verb* verb = nullptr;
    for (const Verb& v : kVerbs) {
        if (v.Word == fields[0])
            verb = &v;
    }
    if (!verb)
        return "unknown event " + Shown(fields[0]);
    const bool format1 = version == 1;
    const std::size_t expected = verb->Fields + (format1 && verb->Kind == JournalEventKind::Start);
    if (fields.size() != expected) {
        std::string message = "'";
        message += verb->Word;
        message += "' takes " + std::to_string(expected - 1) + " fields after it, found " +
                   std::to_string(fields.size() - 1);
        return message;
    }
    event.Kind = verb->Kind;
    std::size_t next = 2;
    if (format1) {
        std::size_t time = 1;
        if (event.Kind == JournalEventKind::Start) {
            if (!ParseDate(fields[1], event.Time))
                return "bad date " + Shown(fields[1]) + " (expected YYYY-MM-DD)";
            time = 2;
        }
        if (!ParseTime(fields[time], event.Time))
            return "bad time " + Shown(fields[time]) + " (expected HH:MM:SS.mmm)";
        next = time + 1;
    } else if (std::optional<std::string> error = ParseReadings(fields[1], event)) {
        return error;
    }
    std::string error;
    switch (event.Kind) {
        case JournalEventKind::Start:
            if (!Unescape(fields[next], event.Code, error) ||
                !Unescape(fields[next + 1], event.Name, error))
                return error;
            break;
        case JournalEventKind::Answer:
        case JournalEventKind::Select:
        case JournalEventKind::Key: {
            const bool answer = event.Kind == JournalEventKind::Answer;
            const bool select = event.Kind == JournalEventKind::Select;
            const int min = answer ? 1 : 0;
            const int max = answer ? 8 : select ? TaskCount : 0x7FFFFFFF;
            const std::optional<int> n = Number(fields[next], min, max);
            if (!n) {
                return "bad number " + Shown(fields[next]) + " (expected " +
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

// The monotonic readings so far: the start line's and the last one. Format 1 has none: its times
// of day count one midnight each time one is earlier than the one before.
struct MonotonicTrack {
    std::optional<std::int64_t> Start;
    std::optional<std::int64_t> Last;
    std::int64_t Format1Day = 0;
    std::optional<std::int64_t> Format1Last;
};

constexpr std::int64_t kMsPerDay = 24LL * 3600 * 1000;

// Readings no clock gives: out of range, behind the reading before, or too long after the start.
std::optional<std::string> CheckClock(const JournalEvent& event, MonotonicTrack& track) {
    if (event.Readings.empty()) {
        const LocalDateTime& t = event.Time;
        const std::int64_t ms =
            ((std::int64_t(t.Hour) * 60 + t.Minute) * 60 + t.Second) * 1000 + t.Millisecond;
        if (track.Format1Last && ms < *track.Format1Last)
            ++track.Format1Day;
        track.Format1Last = ms;
        const std::int64_t since = track.Format1Day * kMsPerDay + ms;
        if (event.Kind == JournalEventKind::Start && !track.Start)
            track.Start = since;
        if (track.Start && since - *track.Start > kMaxExaminationMs)
            return "impossible clock reading: the times of day pass " +
                   std::to_string(track.Format1Day) + " midnights, more than 7 days";
        return std::nullopt;
    }
    for (const ClockReading& reading : event.Readings) {
        const std::int64_t ms = reading.MonotonicMs;
        if (ms < 0 || ms >= kMaxMonotonicMs) {
            return "impossible clock reading: monotonic count " + std::to_string(ms) +
                   " ms is out of range (0.." + std::to_string(kMaxMonotonicMs - 1) + ")";
        }
        if (track.Last && ms < *track.Last - kMonotonicToleranceMs) {
            return "impossible clock reading: monotonic count " + std::to_string(ms) +
                   " ms goes back " + std::to_string(*track.Last - ms) +
                   " ms behind the reading before it";
        }
        if (event.Kind == JournalEventKind::Start)
            track.Start = ms;
        if (track.Start && ms - *track.Start > kMaxExaminationMs) {
            return "impossible clock reading: monotonic count " + std::to_string(ms) +
                   " ms lies more than 7 days after the start line's";
        }
        track.Last = ms;
    }
    return std::nullopt;
}

}  // namespace

JournalParse ParseJournal(std::string_view text, JournalEnd end) {
    JournalParse result;
    MonotonicTrack clock;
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
        if (result.Version == 0) {
            if (line == JournalHeader || line == JournalHeaderFormat1) {
                result.Version = line == JournalHeader ? 2 : 1;
                continue;
            }
            if (line.starts_with("HOKC-Raven journal "))
                return fail("unsupported journal version " + Shown(line));
            return fail("not a journal: the first line must be '" + std::string(JournalHeader) +
                        "' or '" + std::string(JournalHeaderFormat1) + "'");
        }
        if (result.Version == 2 && line.starts_with(kBankWord) &&
            line.substr(kBankWord.size(), 1) == "\t") {
            if (result.Bank || !result.Events.empty())
                return fail("'bank' stands once, before the first command");
            JournalBank bank;
            if (std::optional<std::string> error = ParseBank(line, bank))
                return fail(std::move(*error));
            result.Bank = bank;
            continue;
        }
        JournalEvent event;
        event.LineNumber = lineNumber;
        if (std::optional<std::string> error = ParseEvent(line, result.Version, event))
            return fail(std::move(*error));
        if (std::optional<std::string> error = CheckClock(event, clock)) {
            result.ClockRefused = true;
            return fail(std::move(*error));
        }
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

std::string JournalFileStart(int bankEdition, const AnswerKey& key) {
    std::string text(JournalHeader);
    text += "\n";
    text += kBankWord;
    text += '\t' + std::to_string(bankEdition) + '\t';
    for (std::uint8_t entry : key.Entries())
        text += char('0' + entry);
    text += '\n';
    return text;
}

std::string JournalLine(const ExaminationEvent& event) {
    std::string line(WordOf(event.Kind));
    line += '\t';
    line += ReadingsText(event.Readings.empty() ? std::vector<ClockReading>{event.Reading}
                                                : event.Readings);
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
