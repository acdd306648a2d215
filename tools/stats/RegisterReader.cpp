/*
 * Reads the semicolon-separated results register in one streaming pass. RecordStream pulls bytes
 * through a callback into a buffer and hands out one record at a time. It tracks quotes, so a line
 * break inside a quoted field stays in its record. SplitFields unquotes a record into a reused
 * vector. Read checks the header and finds each task's answer and time columns by name. It then
 * parses every row in place into RegisterContents, counting unreadable, too long and torn rows and
 * writing notes. ReadRegister and ReadRegisterFile differ only in their pull callback and size
 * hint.
 */
#include "RegisterReader.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <functional>

#include "core/RussianCount.h"

namespace hokc {

namespace {

constexpr char kSeparator = ';';
// kChunk is the bytes asked of the pull per Fill; kReasonsKept caps UnreadableReasons.
constexpr std::size_t kChunk = std::size_t(1) << 20;
constexpr std::size_t kReasonsKept = 5;

// The records of a stream of bytes, one at a time: a record ends with LF (or CR LF) outside
// quotes. Only the record being read is held, and never more than MaxRegisterLine of it.
class RecordStream {
public:
    using Pull = std::function<std::size_t(char*, std::size_t)>;  // 0 at the end
    // Record: a complete record. TooLong: a line that was skipped. Torn: the final bytes without a
    // line break. End: nothing is left.
    enum class Kind { Record, TooLong, Torn, End };

    explicit RecordStream(Pull pull) : m_pull(std::move(pull)) {}

    // Scanning resumes at m_scan, not m_begin, so bytes already looked at before a Fill are not
    // rescanned and m_quoted carries over. The returned view points into m_buffer and is valid
    // only until the next call, which may erase or grow it.
    Kind Next(std::string_view& record) {
        for (;;) {
            while (m_scan < m_buffer.size()) {
                const char c = m_buffer[m_scan];
                if (c == '"') {
                    // A doubled quote toggles twice, so an escaped quote leaves the state as it
                    // was.
                    m_quoted = !m_quoted;
                } else if (c == '\n' && !m_quoted) {
                    record = std::string_view(m_buffer).substr(m_begin, m_scan - m_begin);
                    if (record.ends_with('\r'))
                        record.remove_suffix(1);
                    m_begin = m_scan = m_scan + 1;
                    return Kind::Record;
                }
                ++m_scan;
            }
            // The length is checked only once the buffer is used up. A record whose break arrives
            // in the chunk read after it passed MaxRegisterLine is still returned as a Record.
            if (m_scan - m_begin > MaxRegisterLine) {
                SkipLine();
                return Kind::TooLong;
            }
            // The leftover bytes are consumed as Torn, so the next call returns End.
            if (m_end) {
                if (m_begin == m_buffer.size())
                    return Kind::End;
                record = std::string_view(m_buffer).substr(m_begin);
                m_begin = m_scan = m_buffer.size();
                return Kind::Torn;
            }
            Fill();
        }
    }

private:
    // Bytes before the current record are dropped first, so the buffer holds only that record plus
    // the new chunk. It is grown by a full chunk and then cut back to what arrived. Receiving 0
    // bytes marks the end.
    void Fill() {
        if (m_begin > 0) {
            m_buffer.erase(0, m_begin);
            m_scan -= m_begin;
            m_begin = 0;
        }
        const std::size_t had = m_buffer.size();
        m_buffer.resize(had + kChunk);
        const std::size_t got = m_pull(m_buffer.data() + had, kChunk);
        m_buffer.resize(had + got);
        if (got == 0)
            m_end = true;
    }

    // Past the next line break, quotes or not: a line this long is no row of the program's.
    void SkipLine() {
        // The quote state inside a refused line cannot be trusted, so it is reset. The line break
        // is then searched for chunk by chunk, discarding each chunk that has none.
        m_quoted = false;
        for (;;) {
            const void* lf = std::memchr(m_buffer.data() + m_scan, '\n', m_buffer.size() - m_scan);
            if (lf) {
                m_begin = m_scan = std::size_t(static_cast<const char*>(lf) - m_buffer.data()) + 1;
                return;
            }
            m_buffer.clear();
            m_begin = m_scan = 0;
            if (m_end)
                return;
            Fill();
        }
    }

    Pull m_pull;
    std::string m_buffer;
    std::size_t m_begin = 0;  // of the record being read
    std::size_t m_scan = 0;   // how far it has been looked at
    bool m_quoted = false;
    bool m_end = false;
};

// The fields of a record, unquoted, into `fields` (reused from record to record); their count.
std::size_t SplitFields(std::string_view record, std::vector<std::string>& fields) {
    // At least one field always comes back: an empty record gives one empty field, and "a;" gives
    // "a" and "". The record "x""y";2 in quotes gives x"y and 2. Entries past the returned count
    // keep stale text from earlier records.
    std::size_t n = 0;
    std::size_t i = 0;
    for (;;) {
        if (n == fields.size())
            fields.emplace_back();
        std::string& field = fields[n++];
        field.clear();
        if (i < record.size() && record[i] == '"') {
            ++i;
            while (i < record.size()) {
                if (record[i] == '"') {
                    if (i + 1 < record.size() && record[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += record[i++];
            }
            // Anything after the closing quote up to the separator belongs to the field as well.
            const std::size_t end = std::min(record.find(kSeparator, i), record.size());
            field.append(record.substr(i, end - i));
            i = end;
        } else {
            const std::size_t end = std::min(record.find(kSeparator, i), record.size());
            field.assign(record.substr(i, end - i));
            i = end;
        }
        if (i >= record.size())
            return n;
        ++i;  // the separator
    }
}

// The whole text must be an integer equal to -1 or in 1..OptionCount(task). An empty field, 0, a
// sign '+' or a space makes the row unreadable.
bool ParseAnswer(std::string_view text, int task, std::int8_t& answer) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || value == 0 || value < -1 ||
        value > OptionCount(task))
        return false;
    answer = std::int8_t(value);
    return true;
}

// Seconds with either decimal separator, to the millisecond (half up).
bool ParseMilliseconds(std::string_view text, std::uint32_t& ms) {
    // Up to three fraction digits are kept, and the fourth decides rounding. "2,3456" gives 2 s +
    // 345 + 1 = 2346 ms. The whole part is capped at MaxTaskSeconds, so whole·1000 + 1000 fits in
    // uint32. ".5" and "5." are accepted; "" and "." are not.
    std::size_t i = 0;
    std::uint64_t whole = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = whole * 10 + std::uint64_t(text[i] - '0');
        digits = true;
        if (whole > std::uint64_t(MaxTaskSeconds))
            return false;
    }
    std::uint64_t fraction = 0;
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        int places = 0;
        bool roundUp = false;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++places) {
            digits = true;
            if (places < 3)
                fraction = fraction * 10 + std::uint64_t(text[i] - '0');
            else if (places == 3)
                roundUp = text[i] >= '5';
        }
        for (; places < 3; ++places)
            fraction *= 10;
        fraction += roundUp;
    }
    if (!digits || i != text.size())
        return false;
    ms = std::uint32_t(whole * 1000 + fraction);
    return true;
}

// The first record is the header. Every later record is counted, parsed and either kept, dropped
// by the edition filter or recorded as unreadable.
RegisterContents Read(RecordStream& stream, const RegisterReadOptions& options,
                      std::size_t sizeHint) {
    RegisterContents result;
    std::string_view record;
    RecordStream::Kind kind = stream.Next(record);
    if (kind == RecordStream::Kind::TooLong) {
        result.Error = "its first line is longer than 1 MB: this is no results register";
        result.Reason = "первая строка длиннее 1 МБ: это не реестр результатов";
        return result;
    }
    if (kind == RecordStream::Kind::End) {
        result.Error = "the register is empty: not even its header row is there";
        result.Reason = "реестр пуст: в нём нет даже строки заголовка";
        return result;
    }
    // A header without its line break is still a header.
    std::string headerText(record);
    // The UTF-8 byte order mark is removed from the header only.
    if (headerText.starts_with("\xEF\xBB\xBF"))
        headerText.erase(0, 3);
    std::vector<std::string> header;
    header.resize(SplitFields(headerText, header));
    // A blank first line splits into one empty field and counts as an empty register.
    if (header.size() == 1 && header[0].empty()) {
        result.Error = "the register is empty: not even its header row is there";
        result.Reason = "реестр пуст: в нём нет даже строки заголовка";
        return result;
    }
    // The first column with exactly this name wins.
    auto column = [&](const std::string& name) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (header[i] == name)
                return i;
        }
        return std::nullopt;
    };
    std::vector<std::string> fields;
    std::array<std::size_t, TaskCount> answerColumn{};
    std::array<std::size_t, TaskCount> timeColumn{};
    std::string missing;
    int missingCount = 0;
    std::string missingFirst;  // the first few, for the desk's note
    // Every task needs both answer_N and time_N. Error lists all missing names. Reason lists them
    // when there are at most three; otherwise it gives the count and the first three, which
    // missingFirst froze.
    for (int task = 1; task <= TaskCount; ++task) {
        for (const char* prefix : {"answer_", "time_"}) {
            const std::string name = prefix + std::to_string(task);
            const auto at = column(name);
            if (!at) {
                missing += missing.empty() ? name : ", " + name;
                if (++missingCount <= 3)
                    missingFirst = missing;
                continue;
            }
            (prefix[0] == 'a' ? answerColumn : timeColumn)[std::size_t(task - 1)] = *at;
        }
    }
    if (!missing.empty()) {
        result.Error =
            "the header row lacks the columns " + missing + " (is this the program's results.csv?)";
        result.Reason = "в строке заголовка нет столбцов программы: " +
                        (missingCount <= 3 ? missing
                                           : std::to_string(missingCount) + ", начиная с " +
                                                 missingFirst + ", …") +
                        " (это не реестр results.csv программы?)";
        return result;
    }
    const auto start = column("start");
    const auto code = column("code");
    const auto edition = column("edition");
    const auto status = column("status");
    const auto station = column("station");
    const auto name = column("name");
    const auto report = column("report");
    const auto n20 = column("n20");
    const auto correct = column("correct");
    const auto testMinutes = column("test_minutes");
    const auto meanSeconds = column("mean_seconds");
    // A row of an earlier version of the program, appended under the header that already names
    // the station, lacks that one field.
    const std::size_t fieldsNeeded =
        header.size() - (station && *station + 1 == header.size() ? 1 : 0);
    // With station as the last header column, a row one field short is still read. For that reason
    // text() checks the index against the row's own count, so station comes back empty instead of
    // stale text from an earlier row.
    auto text = [&](const std::optional<std::size_t>& at, std::size_t count) {
        return at && *at < count ? fields[*at] : std::string();
    };
    result.HasEdition = edition.has_value();
    result.HasStatus = status.has_value();

    auto unreadable = [&](std::size_t line, const std::string& why) {
        ++result.Unreadable;
        if (result.UnreadableReasons.size() < kReasonsKept)
            result.UnreadableReasons.push_back("строка " + std::to_string(line) + ": " + why);
    };
    // Rows of the program are about 1 KB; room for the rows of the whole file at once keeps the
    // vector from moving them again and again.
    result.Rows.reserve(std::min<std::size_t>(sizeHint / 600 + 16, std::size_t(1) << 22));
    // `line` counts records, not physical lines, so a quoted line break does not advance it. Row
    // is line - 1.
    std::size_t line = 1;  // the header's
    bool torn = false;
    for (;;) {
        kind = stream.Next(record);
        if (kind == RecordStream::Kind::End)
            break;
        ++line;
        if (kind == RecordStream::Kind::Torn) {
            torn = true;
            break;
        }
        // Too long and unreadable rows count in DataRows; a torn row or an empty line does not.
        ++result.DataRows;
        if (kind == RecordStream::Kind::TooLong) {
            unreadable(line, "длиннее 1 МБ");
            continue;
        }
        if (record.empty()) {
            --result.DataRows;  // an empty line
            continue;
        }
        const std::size_t count = SplitFields(record, fields);
        if (count < fieldsNeeded) {
            unreadable(line, "в ней " + RussianCount((long long)count, "поле", "поля", "полей") +
                                 " из " + std::to_string(header.size()));
            continue;
        }
        // Read in place: a row is a few hundred bytes, and moving each one in costs as much as
        // reading it.
        RegisterExamination& row = result.Rows.emplace_back();
        row.Row = int(line - 1);
        std::string why;
        for (int task = 1; why.empty() && task <= TaskCount; ++task) {
            const std::size_t i = std::size_t(task - 1);
            const std::string& answer = fields[answerColumn[i]];
            const std::string& time = fields[timeColumn[i]];
            if (!ParseAnswer(answer, task, row.Answers[i]))
                why =
                    "ответ на задание " + std::to_string(task) + " «" + answer.substr(0, 40) + "»";
            else if (!ParseMilliseconds(time, row.TimesMs[i]))
                why = "время задания " + std::to_string(task) + " «" + time.substr(0, 40) + "»";
        }
        if (!why.empty()) {
            result.Rows.pop_back();
            unreadable(line, why);
            continue;
        }
        // A missing edition column or an empty field both mean "1". Editions counts every readable
        // row before the filter.
        row.Edition = edition ? fields[*edition] : "1";
        if (row.Edition.empty())
            row.Edition = "1";
        ++result.Editions[row.Edition];
        if (options.Edition && row.Edition != *options.Edition) {
            result.Rows.pop_back();
            continue;
        }
        if (start)
            row.Start = fields[*start];
        if (code)
            row.Code = fields[*code];
        row.Recovered = status && fields[*status] == "recovered";
        if (options.KeepTexts) {
            result.Texts.push_back({text(name, count), text(report, count), text(station, count),
                                    text(edition, count), text(n20, count), text(correct, count),
                                    text(testMinutes, count), text(meanSeconds, count)});
        }
    }
    result.Torn = torn;
    if (torn) {
        result.Notes.push_back(
            "Последняя строка регистра оборвана (запись прервана сбоем) и не учтена; "
            "программа перенесёт её в results.csv.damaged при следующем запуске.");
    }
    if (result.Unreadable > 0) {
        result.Notes.push_back(
            "Не прочитано и не учтено: " +
            RussianCount((long long)result.Unreadable, "строка", "строки", "строк") +
            " (первая — " + result.UnreadableReasons.front() + ").");
    }
    if (!edition) {
        result.Notes.push_back(
            "В регистре нет столбца edition (его писали версии программы до учёта изданий банка "
            "заданий): все строки отнесены к изданию 1.");
    }
    return result;
}

}  // namespace

// The pull copies from the view and advances it. The size hint is the view's full size, because
// the argument is evaluated before Read starts consuming it.
RegisterContents ReadRegister(std::string_view text, const RegisterReadOptions& options) {
    RecordStream stream([&text](char* to, std::size_t most) {
        const std::size_t n = std::min(most, text.size());
        std::memcpy(to, text.data(), n);
        text.remove_prefix(n);
        return n;
    });
    return Read(stream, options, text.size());
}

// A stream error (bad) ends the pull and replaces everything read so far with the "cannot be read"
// error. End of file only ends the stream normally. If the file size cannot be found, the size
// hint is 0.
RegisterContents ReadRegisterFile(const std::filesystem::path& file,
                                  const RegisterReadOptions& options) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        RegisterContents result;
        result.Error = "cannot be read";
        result.Reason = "файл не читается";
        return result;
    }
    bool failed = false;
    RecordStream stream([&](char* to, std::size_t most) -> std::size_t {
        if (failed)
            return 0;
        in.read(to, std::streamsize(most));
        if (in.bad()) {
            failed = true;
            return 0;
        }
        return std::size_t(in.gcount());
    });
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    RegisterContents result = Read(stream, options, ec ? 0 : std::size_t(size));
    if (failed) {
        result = RegisterContents{};
        result.Error = "cannot be read";
        result.Reason = "файл не читается";
    }
    return result;
}

}  // namespace hokc
