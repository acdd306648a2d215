/*
 * Reads and writes the examination journal. It starts with a header line that fixes format 1, 2 or
 * 3; format 3 then has one station line, formats 2 and 3 one bank line, and all formats
 * tab-separated event lines. ParseJournal walks the text line by line and passes each event line
 * first to ParseEvent, which splits it into typed fields, and then to CheckClock, whose
 * MonotonicTrack carries the start line's reading and the last reading across lines. Each refusal
 * is a Refusal worded in English and Russian, and it stops the parse at its line.
 * JournalFileStart, JournalLine and EscapeJournalText write format 3 text that the parser reads
 * back.
 */
#include "results/Journal.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace hokc {

namespace {

// A line with more clock readings than this is refused before any reading is parsed.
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
    // Counts the verb itself: a format 2 answer line is verb, readings and option, three fields.
    std::size_t Fields;  // in format 2; format 1's start line has one more (the date)
};

// The words ParseEvent accepts. Key has no CommandKind, so a key line can be read but WordOf never
// writes one.
constexpr Verb kVerbs[] = {
    {"start", JournalEventKind::Start, 4},   {"test", JournalEventKind::Test, 2},
    {"answer", JournalEventKind::Answer, 3}, {"select", JournalEventKind::Select, 3},
    {"next", JournalEventKind::Next, 2},     {"finish", JournalEventKind::Finish, 2},
    {"n20", JournalEventKind::N20, 2},       {"key", JournalEventKind::Key, 3},
};

constexpr std::string_view kBankWord = "bank";
constexpr std::string_view kStationWord = "station";

// The journal word for each command, matching kVerbs; a value outside the switch gives an empty
// word.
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

// Why a line is refused: in English for the tools' messages, in Russian for the window.
struct Refusal {
    std::string English;
    std::string Russian;
};

enum class Language { English, Russian };

// A text from the journal, quoted for a message, cut to a readable length at a character's start.
// Built by appending: GCC 12 takes "'" + std::string(...) for an overlapping copy (-Wrestrict).
std::string Shown(std::string_view text, Language language) {
    const bool russian = language == Language::Russian;
    std::string shown = russian ? "«" : "'";
    if (text.size() <= kMaxShownBytes) {
        shown += text;
        shown += russian ? "»" : "'";
        return shown;
    }
    // A longer text is cut at 60 bytes and moved back over UTF-8 continuation bytes (10xxxxxx) so
    // no character is split, and the full length in bytes is appended.
    std::size_t cut = kMaxShownBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    shown += text.substr(0, cut);
    shown += russian ? "...» (" : "...' (";
    shown += std::to_string(text.size());
    shown += russian ? " байт)" : " bytes)";
    return shown;
}

// The same refusal in both languages, the journal's text `bad` quoted in each.
Refusal Refuse(std::string_view english, std::string_view bad, std::string_view englishAfter,
               std::string_view russian, std::string_view russianAfter) {
    Refusal refusal;
    // Each message is prefix, quoted text and suffix; an empty prefix, as in FieldCount, puts the
    // quoted text first.
    refusal.English.append(english).append(Shown(bad, Language::English)).append(englishAfter);
    refusal.Russian.append(russian).append(Shown(bad, Language::Russian)).append(russianAfter);
    return refusal;
}

// Fixed widths match what ParseTime reads: twelve characters, HH:MM:SS.mmm.
std::string TimeText(const LocalDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", t.Hour, t.Minute, t.Second,
                  t.Millisecond);
    return text;
}

// Ten characters, YYYY-MM-DD, as ParseDate requires.
std::string DateText(const LocalDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.Year, t.Month, t.Day);
    return text;
}

// Readings joined by single spaces, each as date, T, time, @ and count: the form ParseReadings
// splits and ParseReading reads.
std::string ReadingsText(const std::vector<ClockReading>& readings) {
    std::string text;
    for (const ClockReading& r : readings) {
        if (!text.empty())
            text += ' ';
        text += DateText(r.Local) + 'T' + TimeText(r.Local) + '@' + std::to_string(r.MonotonicMs);
    }
    return text;
}

// Always yields at least one field. An empty line gives one empty field, and a trailing separator
// gives an empty last field, so "a\t" has two.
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
    // More than ten digits are refused before conversion, so the value fits a long long and
    // from_chars cannot overflow. Leading zeros are allowed, so 007 reads as 7.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != text.npos)
        return std::nullopt;
    long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value < min || value > max)
        return std::nullopt;
    return int(value);
}

// Needs exactly count digits starting at index at. Callers check the text's length first, since
// substr throws on a start past the end. At most four digits go into the int.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    const std::string_view part = text.substr(at, count);
    if (part.size() != count || part.find_first_not_of("0123456789") != part.npos)
        return false;
    std::from_chars(part.data(), part.data() + part.size(), value);
    return true;
}

// Hours 0..23, minutes and seconds 0..59; the milliseconds may be any three digits.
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
    // The chrono check refuses days that do not exist, such as 2023-02-29, while 2024-02-29
    // passes.
    return year_month_day{year{t.Year}, month{unsigned(t.Month)}, day{unsigned(t.Day)}}.ok();
}

// YYYY-MM-DDTHH:MM:SS.mmm@monotonic
bool ParseReading(std::string_view text, ClockReading& reading) {
    const std::size_t at = text.find('@');
    // The @ must stand at index 23, right after the 10 date characters, the T and the 12 time
    // characters. That check runs first, so text[10] exists when it is read.
    if (at != 23 || text[10] != 'T' || !ParseDate(text.substr(0, 10), reading.Local) ||
        !ParseTime(text.substr(11, 12), reading.Local))
        return false;
    const std::string_view count = text.substr(24);
    const char* end = count.data() + count.size();
    // An empty count or a plus sign is refused. A minus sign is parsed here and left to
    // CheckClock's range check, and ptr == end refuses any trailing text.
    if (count.empty() || count.front() == '+')
        return false;
    const auto [ptr, ec] = std::from_chars(count.data(), end, reading.MonotonicMs);
    return ec == std::errc() && ptr == end;
}

std::optional<Refusal> ParseReadings(std::string_view text, JournalEvent& event) {
    // Split always gives at least one item, and an empty item has no @ at 23 and fails. So when
    // every item parses, Readings is non-empty, and front() sets the event's local time from the
    // first reading.
    const std::vector<std::string_view> items = Split(text, ' ');
    if (items.size() > kMaxReadingsPerLine) {
        const std::string most = std::to_string(kMaxReadingsPerLine);
        return Refusal{"more than " + most + " clock readings",
                       "больше " + most + " показаний часов"};
    }
    for (std::string_view item : items) {
        ClockReading reading;
        if (!ParseReading(item, reading)) {
            return Refuse(
                "bad clock reading ", item, " (expected YYYY-MM-DDTHH:MM:SS.mmm@milliseconds)",
                "неверное показание часов ", " (нужно ГГГГ-ММ-ДДTЧЧ:ММ:СС.ммм@миллисекунды)");
        }
        event.Readings.push_back(reading);
    }
    event.Time = event.Readings.front().Local;
    return std::nullopt;
}

// Reverses EscapeJournalText. Each backslash must be followed by one of four letters, and a
// backslash at the very end is refused like an unknown escape. out is cleared first, so after a
// refusal it holds only the part read so far.
bool Unescape(std::string_view text, std::string& out, Refusal& error) {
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
                error = Refuse("bad escape in text ", text, " (only \\\\, \\t, \\r, \\n)",
                               "неверная обратная косая черта в тексте ",
                               " (бывают только \\\\, \\t, \\r, \\n)");
                return false;
        }
        // Steps over the escape's second character.
        ++i;
    }
    return true;
}

// "'verb' takes N fields after it, found M", in both languages.
Refusal FieldCount(std::string_view verb, std::size_t expected, std::size_t found) {
    const std::string n = std::to_string(expected);
    const std::string m = std::to_string(found);
    return Refuse("", verb, " takes " + n + " fields after it, found " + m, "после ",
                  " нужно полей: " + n + ", найдено: " + m);
}

// A bank line is the word, an edition 0..999999, and one digit per task. Each digit must lie
// between 1 and OptionCount for its task and is stored as that number, so "3" becomes 3. bank is
// assigned only after every part passes.
std::optional<Refusal> ParseBank(std::string_view line, JournalBank& bank) {
    const std::vector<std::string_view> fields = Split(line, '\t');
    if (fields.size() != 3)
        return FieldCount(kBankWord, 2, fields.size() - 1);
    const std::optional<int> edition = Number(fields[1], 0, 999'999);
    if (!edition)
        return Refuse("bad edition ", fields[1], " (expected a number)", "неверная редакция ",
                      " (нужно число)");
    const std::string_view digits = fields[2];
    if (digits.size() != std::size_t(TaskCount))
        return Refuse("bad answer key ", digits, " (expected 60 digits)", "неверный ключ ",
                      " (нужно 60 цифр)");
    std::array<std::uint8_t, TaskCount> entries{};
    for (int task = 1; task <= TaskCount; ++task) {
        const char c = digits[std::size_t(task - 1)];
        if (c < '1' || c > '0' + OptionCount(task)) {
            const std::string n = std::to_string(task);
            return Refuse("bad answer key ", digits, ": entry " + n + " is no option of its task",
                          "неверный ключ ", ": в задании " + n + " нет такого варианта ответа");
        }
        entries[std::size_t(task - 1)] = std::uint8_t(c - '0');
    }
    bank.Edition = *edition;
    bank.Key = AnswerKey(entries);
    return std::nullopt;
}

// Reads one event line; on failure returns why.
std::optional<Refusal> ParseEvent(std::string_view line, int version, JournalEvent& event) {
    const std::vector<std::string_view> fields = Split(line, '\t');
    const Verb* verb = nullptr;
    // Split gives at least one field, so fields[0] exists even for a line without a tab.
    for (const Verb& v : kVerbs) {
        if (v.Word == fields[0])
            verb = &v;
    }
    if (!verb)
        return Refuse("unknown event ", fields[0], "", "неизвестная команда ", "");
    const bool format1 = version == 1;
    // Format 1's start line carries a date before its time, one field more: start, date, time,
    // code and name make five, against four in later formats.
    const std::size_t expected = verb->Fields + (format1 && verb->Kind == JournalEventKind::Start);
    if (fields.size() != expected)
        return FieldCount(verb->Word, expected - 1, fields.size() - 1);
    event.Kind = verb->Kind;
    // next is the index of the first argument after the clock: 2 when field 1 holds the readings,
    // otherwise the field after the format 1 time.
    std::size_t next = 2;
    if (format1) {
        std::size_t time = 1;
        if (event.Kind == JournalEventKind::Start) {
            if (!ParseDate(fields[1], event.Time))
                return Refuse("bad date ", fields[1], " (expected YYYY-MM-DD)", "неверная дата ",
                              " (нужно ГГГГ-ММ-ДД)");
            time = 2;
        }
        // In format 1 only the start line carries a date; other lines set only the time-of-day
        // fields of event.Time.
        if (!ParseTime(fields[time], event.Time))
            return Refuse("bad time ", fields[time], " (expected HH:MM:SS.mmm)", "неверное время ",
                          " (нужно ЧЧ:ММ:СС.ммм)");
        next = time + 1;
    } else if (std::optional<Refusal> error = ParseReadings(fields[1], event)) {
        return error;
    }
    Refusal error;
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
            // Answer takes an option 1..8, select a task 0..TaskCount, and key any non-negative
            // int up to the largest int.
            const int max = answer ? 8 : select ? TaskCount : 0x7FFFFFFF;
            const std::optional<int> n = Number(fields[next], min, max);
            if (!n) {
                return Refuse("bad number ", fields[next],
                              answer   ? " (expected an option 1..8)"
                              : select ? " (expected a task 0..60)"
                                       : " (expected a virtual-key code)",
                              "неверное число ",
                              answer   ? " (нужен вариант ответа 1..8)"
                              : select ? " (нужно задание 0..60)"
                                       : " (нужен код клавиши)");
            }
            event.Number = *n;
            break;
        }
        // Test, next, finish and n20 carry nothing after the clock.
        default:
            break;
    }
    return std::nullopt;
}

// The monotonic readings so far: the start line's and the last one. Format 1 has none: its times
// of day count one midnight each time one is earlier than the one before.
struct MonotonicTrack {
    // The start line's count and the last reading of any line; both stay empty until a reading
    // sets them.
    std::optional<std::int64_t> Start;
    std::optional<std::int64_t> Last;
    // Midnights passed so far, and the previous format 1 line's time of day in milliseconds.
    std::int64_t Format1Day = 0;
    std::optional<std::int64_t> Format1Last;
};

constexpr std::int64_t kMsPerDay = 24LL * 3600 * 1000;

// Readings no clock gives: out of range, behind the reading before, or too long after the start.
std::optional<Refusal> CheckClock(const JournalEvent& event, MonotonicTrack& track) {
    // Format 1 turns the time of day into milliseconds and adds a day each time it falls below the
    // previous line's. For example, 23:59:59.000 followed by 00:00:01.000 puts the second line at
    // 86,400,000 + 1,000 ms. Only the first start line sets Start, and lines before it are not
    // held to the week.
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
        if (track.Start && since - *track.Start > kMaxExaminationMs) {
            // The message counts the midnights passed, not the time elapsed.
            const std::string days = std::to_string(track.Format1Day);
            return Refusal{"impossible clock reading: the times of day pass " + days +
                               " midnights, more than 7 days",
                           "невозможное показание часов: время суток проходит полночь " + days +
                               " раз, это больше 7 суток"};
        }
        return std::nullopt;
    }
    for (const ClockReading& reading : event.Readings) {
        const std::int64_t ms = reading.MonotonicMs;
        const std::string count = std::to_string(ms);
        const std::string english = "impossible clock reading: monotonic count " + count + " ms ";
        const std::string russian =
            "невозможное показание часов: монотонный счёт " + count + " мс ";
        // Checks each reading of the line in turn against the one before it, so readings within a
        // single line may not go back either.
        if (ms < 0 || ms >= kMaxMonotonicMs) {
            const std::string range = "(0.." + std::to_string(kMaxMonotonicMs - 1) + ")";
            return Refusal{english + "is out of range " + range,
                           russian + "вне допустимого диапазона " + range};
        }
        if (track.Last && ms < *track.Last - kMonotonicToleranceMs) {
            const std::string back = std::to_string(*track.Last - ms);
            return Refusal{english + "goes back " + back + " ms behind the reading before it",
                           russian + "идёт назад: на " + back + " мс меньше предыдущего"};
        }
        // Every reading of a start line replaces Start, so the last one counts, and a later start
        // line restarts the week. Lines before any start line are not held to the week.
        if (event.Kind == JournalEventKind::Start)
            track.Start = ms;
        if (track.Start && ms - *track.Start > kMaxExaminationMs) {
            return Refusal{english + "lies more than 7 days after the start line's",
                           russian + "позже показания строки start больше чем на 7 суток"};
        }
        track.Last = ms;
    }
    return std::nullopt;
}

}  // namespace

JournalParse ParseJournal(std::string_view text, JournalEnd end) {
    JournalParse result;
    MonotonicTrack clock;
    // Counts every physical line, blank and comment lines too, so ErrorLine and LineNumber count
    // from the text's first line.
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        // With DropUnfinished, a last line that lacks its line feed is left out and flagged
        // instead of parsed; otherwise it is read like the others.
        if (lf == std::string_view::npos && end == JournalEnd::DropUnfinished) {
            result.DroppedTornLine = true;
            break;
        }
        // A CR before the LF is dropped, so CRLF text reads the same as LF text.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Blank lines and lines starting with # are skipped anywhere, before the header too.
        if (line.empty() || line.front() == '#')
            continue;
        // Stops the parse: the result handed back keeps the events read so far, with Ok false and
        // the message in both languages.
        auto fail = [&](Refusal why) {
            result.Ok = false;
            result.ErrorLine = lineNumber;
            result.Error = std::move(why.English);
            result.Reason = std::move(why.Russian);
            return result;
        };
        // The first line that is neither blank nor a comment must be one of the three headers,
        // which set Version to 3, 2 or 1.
        if (result.Version == 0) {
            if (line == JournalHeader || line == JournalHeaderFormat2 ||
                line == JournalHeaderFormat1) {
                result.Version = line == JournalHeader ? 3 : line == JournalHeaderFormat2 ? 2 : 1;
                continue;
            }
            // A line with the journal header's prefix but an unknown version is refused as such,
            // rather than as not a journal.
            if (line.starts_with("HOKC-Raven journal "))
                return fail(Refuse("unsupported journal version ", line, "",
                                   "журнал неизвестной версии ", ""));
            const std::string format1 = std::string(JournalHeaderFormat1);
            return fail(Refuse("not a journal: the first line must be ", JournalHeader,
                               " or '" + format1 + "'", "не журнал: первой строкой должно быть ",
                               " или «" + format1 + "»"));
        }
        // The word must be followed by a tab, so a word that merely begins with station goes on to
        // ParseEvent. Only format 3 has this line, once, before the bank line and the events.
        if (result.Version == 3 && line.starts_with(kStationWord) &&
            line.substr(kStationWord.size(), 1) == "\t") {
            if (result.Station || result.Bank || !result.Events.empty())
                return fail(Refuse("", kStationWord,
                                   " stands once, before the bank and the first command", "строка ",
                                   " бывает одна, до строки bank и первой команды"));
            const std::vector<std::string_view> fields = Split(line, '\t');
            JournalStation station;
            Refusal error;
            if (fields.size() != 3)
                return fail(FieldCount(kStationWord, 2, fields.size() - 1));
            if (!Unescape(fields[1], station.Host, error) ||
                !Unescape(fields[2], station.ProgramVersion, error))
                return fail(std::move(error));
            result.Station = std::move(station);
            continue;
        }
        // In format 1 a bank line is not taken here, so ParseEvent refuses it as an unknown event.
        if (result.Version >= 2 && line.starts_with(kBankWord) &&
            line.substr(kBankWord.size(), 1) == "\t") {
            if (result.Bank || !result.Events.empty())
                return fail(Refuse("", kBankWord, " stands once, before the first command",
                                   "строка ", " бывает одна, до первой команды"));
            JournalBank bank;
            if (std::optional<Refusal> error = ParseBank(line, bank))
                return fail(std::move(*error));
            result.Bank = bank;
            continue;
        }
        JournalEvent event;
        event.LineNumber = lineNumber;
        if (std::optional<Refusal> error = ParseEvent(line, result.Version, event))
            return fail(std::move(*error));
        // ClockRefused tells a refused clock apart from a malformed line. The clock track carries
        // over from line to line.
        if (std::optional<Refusal> error = CheckClock(event, clock)) {
            result.ClockRefused = true;
            return fail(std::move(*error));
        }
        result.Events.push_back(std::move(event));
    }
    return result;
}

// Escapes the backslash, tab, CR and LF, so a text can neither split a tab-separated field nor end
// its line; Unescape reverses exactly these four.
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

// A prefix check only: nothing after the header is looked at.
bool LooksLikeJournal(std::string_view text) {
    return text.starts_with(JournalHeader) || text.starts_with(JournalHeaderFormat2) ||
           text.starts_with(JournalHeaderFormat1);
}

// Writes the format 3 head that ParseJournal reads back: the header, the station line with both
// texts escaped, and the bank line with one character '0' + entry per key entry, the form
// ParseBank reads.
std::string JournalFileStart(int bankEdition, const AnswerKey& key, const JournalStation& station) {
    std::string text(JournalHeader);
    text += "\n";
    text += kStationWord;
    text += '\t' + EscapeJournalText(station.Host) + '\t' +
            EscapeJournalText(station.ProgramVersion) + '\n';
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
    // An event with an empty Readings list is written with its single Reading, so the clock field
    // is never empty.
    line += ReadingsText(event.Readings.empty() ? std::vector<ClockReading>{event.Reading}
                                                : event.Readings);
    // Start adds its escaped code and name, answer and select their number. The field counts match
    // kVerbs: answer makes three, start four.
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
