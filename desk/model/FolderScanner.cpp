/*
 * Scans a results folder into a FolderSnapshot of desk rows. The rows come from reports, journals,
 * abandoned and damaged journals and foreign CSV files, plus the register and client cards. The
 * scanner keeps caches across scans: reports by file name with their size and write time, the
 * register by existence, size and time, answer keys by edition, and per-edition figures. The
 * per-edition figures are rebuilt only when m_editionsStale is set, which happens on a new key, a
 * changed register or changed norm tables. Scan refreshes the register, rebuilds the editions if
 * they are stale, then builds rows newest first, listing from register rows where that is allowed
 * instead of reading reports.
 */
#include "desk/model/FolderScanner.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <tuple>
#include <unordered_set>

#include "core/NumberFormat.h"
#include "results/Journal.h"
#include "results/ResultsFolder.h"
#include "results/ResultsRegister.h"
#include "sheet/ExaminationSheet.h"

namespace hokc {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kReportExtension = ".txt";
constexpr std::string_view kDamagedJournalExtension = ".journal.damaged";
// Norm table files matching this prefix are not read here. Their names, sizes and write times form
// a fingerprint that marks the editions stale when it changes.
constexpr std::string_view kNormTablePrefix = "norms-e";

bool Digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects only digits, as Digits has checked, and has no overflow guard. EditionNumber limits the
// text to six digits for this reason.
int Number(std::string_view text) {
    int value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    return value;
}

// "YYYY-MM-DD_HH-MM-SS_<code>..." as the program names a report; nothing for another name.
std::optional<LocalDateTime> NameTime(std::string_view base) {
    // The fixed layout is "YYYY-MM-DD_HH-MM-SS_", 20 characters, with separators at 4, 7, 10, 13,
    // 16 and 19. At least one character of code must follow.
    if (base.size() < 21 || base[4] != '-' || base[7] != '-' || base[10] != '_' ||
        base[13] != '-' || base[16] != '-' || base[19] != '_')
        return std::nullopt;
    const std::string_view parts[] = {base.substr(0, 4),  base.substr(5, 2),  base.substr(8, 2),
                                      base.substr(11, 2), base.substr(14, 2), base.substr(17, 2)};
    for (std::string_view part : parts) {
        if (!Digits(part))
            return std::nullopt;
    }
    LocalDateTime time;
    time.Year = Number(parts[0]);
    time.Month = Number(parts[1]);
    time.Day = Number(parts[2]);
    time.Hour = Number(parts[3]);
    time.Minute = Number(parts[4]);
    time.Second = Number(parts[5]);
    // Only the ranges of the fields are checked; a day is compared with 1..31 whatever the month.
    if (time.Month < 1 || time.Month > 12 || time.Day < 1 || time.Day > 31 || time.Hour > 23 ||
        time.Minute > 59 || time.Second > 59)
        return std::nullopt;
    return time;
}

// The code part of a report's name (the safe form of the code, without " (n)").
std::string NameCode(const std::string& base) {
    // The code starts after the 20-character time prefix. "ABC (2)" gives "ABC", while "ABC (2" is
    // left as it is.
    if (base.size() <= 20)
        return {};
    std::string code = base.substr(20);
    const std::size_t number = code.rfind(" (");
    if (number != std::string::npos && code.ends_with(')'))
        code.resize(number);
    return code;
}

std::string WithoutSuffix(const std::string& name, std::string_view suffix) {
    // Expects that name ends with suffix.
    return name.substr(0, name.size() - suffix.size());
}

bool ReadText(const fs::path& file, std::string& text, std::string& error) {
    bool missing = false;
    // A file that is missing counts as a failure, just like a read error.
    return ReadWholeFile(file, text, missing, error) && !missing;
}

// A figure the register keeps to three decimals ("12,345") as the report prints it, to one
// ("12,3"); nothing where three decimals cannot tell how the report rounded (x,x50) or the text is
// no such number.
std::optional<std::string> OneDecimal(const std::string& written) {
    const std::size_t point = written.find_first_of(",.");
    // Exactly three digits must follow the separator. "12,345" becomes 12.345 and then "12,3".
    // "12,350" gives nothing, since the report may have rounded it either way.
    if (point == std::string::npos || written.size() != point + 4 ||
        !Digits(std::string_view(written).substr(0, point)) ||
        !Digits(std::string_view(written).substr(point + 1)) || written.ends_with("50"))
        return std::nullopt;
    std::string number = written;
    number[point] = '.';
    double value = 0;  // never through the C library: the desk runs under the user's locale
    std::from_chars(number.data(), number.data() + number.size(), value);
    // The result keeps the separator the register used.
    return FormatFixed(value, 0, 1, std::string(1, written[point]));
}

bool Integer(const std::string& text) {
    // An optional leading minus, then at least one digit. "-" alone fails.
    return Digits(text.starts_with('-') ? std::string_view(text).substr(1) : text);
}

ListedFigures ListedOf(const ReportFigures& figures) {
    return {figures.CorrectCount, figures.N20, figures.TestMinutes, figures.MeanTime};
}

std::optional<int> EditionNumber(const std::string& text) {
    // At most six digits, so Number stays within int.
    if (!Digits(text) || text.size() > 6)
        return std::nullopt;
    return Number(text);
}

void TakeJournal(const JournalParse& parse, DeskExamination& row) {
    if (parse.Station) {
        row.Station = parse.Station->Host;
        row.ProgramVersion = parse.Station->ProgramVersion;
    }
    // An edition from the register is kept. The journal's edition fills it in only when none is
    // known yet.
    if (parse.Bank && row.Edition == 0)
        row.Edition = parse.Bank->Edition;
    for (const JournalEvent& event : parse.Events) {
        // A later Start overrides an earlier one, so the last start in the journal supplies the
        // code and name.
        if (event.Kind == JournalEventKind::Start) {
            row.Code = event.Code;
            row.Name = event.Name;
        }
    }
    row.Progress = FollowJournal(parse);
}

}  // namespace

// Replays the journal's events in order. Each event becomes the last command. A Start wipes all
// progress except its own time. The set counts each task once, however often it is answered.
// Select ignores numbers below 1, and Next moves past the last task back to task 1.
LiveProgress FollowJournal(const JournalParse& journal) {
    LiveProgress progress;
    std::set<int> answered;
    for (const JournalEvent& event : journal.Events) {
        progress.LastCommand = event.Time;
        switch (event.Kind) {
            case JournalEventKind::Start:
                progress = LiveProgress{};
                progress.LastCommand = event.Time;
                answered.clear();
                break;
            case JournalEventKind::Test:
                progress.InTest = true;
                progress.CurrentTask = 1;
                progress.TestStart = event.Time;
                break;
            case JournalEventKind::Answer:
                // An Answer before the test begins (CurrentTask 0) is not counted.
                if (progress.CurrentTask >= 1)
                    answered.insert(progress.CurrentTask);
                break;
            case JournalEventKind::Select:
                if (event.Number >= 1)
                    progress.CurrentTask = event.Number;
                break;
            case JournalEventKind::Next:
                progress.CurrentTask =
                    progress.CurrentTask >= TaskCount ? 1 : progress.CurrentTask + 1;
                break;
            case JournalEventKind::N20:
                progress.Past20 = true;
                break;
            case JournalEventKind::Finish:
            case JournalEventKind::Key:
                break;
        }
    }
    progress.Answered = int(answered.size());
    return progress;
}

// The probe reports whether a journal's lock is held, which tells a running examination from an
// interrupted one.
FolderScanner::FolderScanner(fs::path folder, Probe probe)
    : m_folder(std::move(folder)), m_probe(std::move(probe)) {}

void FolderScanner::SetKey(int edition, const AnswerKey& key) {
    // Keys are stored under the edition's decimal text, the same form the register uses. A new key
    // forces the edition figures to be rebuilt.
    m_keys[std::to_string(edition)] = key;
    m_editionsStale = true;
}

const FolderScanner::CachedReport& FolderScanner::ReadReport(const fs::path& file) {
    std::error_code sizeError, timeError;
    const std::uintmax_t size = fs::file_size(file, sizeError);
    const fs::file_time_type time = fs::last_write_time(file, timeError);
    // The cache is keyed by file name only, since the folder is fixed. The entry is created on
    // first use.
    CachedReport& cached = m_reports[PathText(file.filename())];
    // The cached result is reused only when both stat calls succeeded, the size and time match,
    // and an earlier read left either figures or an error. Any stat error forces a new read.
    if (!sizeError && !timeError && cached.Size == size && cached.Time == time &&
        (cached.Figures || !cached.Error.empty()))
        return cached;
    // The entry is reset before reading, so a failed read leaves null figures and an error, which
    // the check above then reuses.
    cached = CachedReport{size, time, nullptr, {}};
    std::string text;
    if (!ReadText(file, text, cached.Error))
        return cached;
    ReportParse parse = ParseReportText(text);
    if (parse.Figures)
        cached.Figures = std::make_shared<const ReportFigures>(std::move(*parse.Figures));
    else
        cached.Error = parse.Reason.empty() ? "отчёт не читается" : parse.Reason;
    return cached;
}

std::shared_ptr<const ReportFigures> FolderScanner::Figures(const DeskExamination& examination,
                                                            std::string& error) {
    // Figures already on the row are used first. A row without a report, such as a journal only or
    // a damaged file, gives its Note as the error.
    if (examination.Figures)
        return examination.Figures;
    if (examination.Report.empty()) {
        error = examination.Note;
        return nullptr;
    }
    const CachedReport& cached = ReadReport(examination.Report);
    error = cached.Error;
    return cached.Figures;
}

void FolderScanner::RefreshRegister() {
    const fs::path file = m_folder / RegisterFileName;
    std::error_code existsError, sizeError, timeError;
    const bool exists = fs::exists(file, existsError);
    const std::uintmax_t size = exists ? fs::file_size(file, sizeError) : 0;
    const fs::file_time_type time =
        exists ? fs::last_write_time(file, timeError) : fs::file_time_type{};
    // The register is re-read only when its existence, size or write time changed. A stat error
    // also forces a re-read.
    if (!sizeError && !timeError && exists == m_register.Exists && size == m_register.Size &&
        time == m_register.Time)
        return;
    // All cached register data is dropped, including the person checks and the damaged rows,
    // before anything is read again.
    m_register = RegisterCache{};
    // An edition whose reports gave no key may have a readable one among the new rows.
    std::erase_if(m_keys, [](const auto& known) { return !known.second; });
    m_register.Exists = exists;
    m_register.Size = size;
    m_register.Time = time;
    m_editionsStale = true;
    if (!exists)
        return;
    RegisterReadOptions options;
    options.KeepTexts = true;
    m_register.Contents = ReadRegisterFile(file, options);
    const RegisterContents& contents = m_register.Contents;
    for (std::size_t i = 0; i < contents.Texts.size(); ++i) {
        if (!contents.Texts[i].Report.empty())
            m_register.ByReport[contents.Texts[i].Report] = i;
    }
    auto problem = [&](std::string note) {
        DeskExamination row;
        row.Status = ExaminationStatus::Damaged;
        row.File = file;
        row.Note = std::move(note);
        m_register.Damaged.push_back(std::move(row));
    };
    // An unreadable register gives one damaged row and no rows from the register.
    if (!contents.Error.empty()) {
        problem("реестр results.csv не прочитан: " + contents.Reason);
        return;
    }
    for (const std::string& reason : contents.UnreadableReasons)
        problem("реестр results.csv, " + reason + ": строка не прочитана");
    // Unreadable rows beyond those with a named reason are reported together in one row with the
    // remaining count.
    if (contents.Unreadable > contents.UnreadableReasons.size()) {
        problem("реестр results.csv: строк не прочитано сверх названных: " +
                std::to_string(contents.Unreadable - contents.UnreadableReasons.size()));
    }
    if (contents.Torn) {
        problem(
            "последняя строка реестра results.csv оборвана; программа исправит её при "
            "следующем запуске");
    }
}

// Keys are remembered per edition, failures included (a stored nullopt), until RefreshRegister
// forgets the failures.
const AnswerKey* FolderScanner::KeyOf(const std::string& edition) {
    const auto known = m_keys.find(edition);
    if (known != m_keys.end())
        return known->second ? &*known->second : nullptr;
    // Each task line of a report names its key: one whole report of the edition gives it.
    std::optional<AnswerKey>& key = m_keys[edition];
    const RegisterContents& contents = m_register.Contents;
    int tried = 0;
    // Walks backwards from the newest register row and tries at most three rows of this edition
    // that name a report, readable or not. The first report read whole supplies the key from its
    // per-task Key column.
    for (std::size_t i = contents.Rows.size(); i-- > 0 && tried < 3;) {
        if (contents.Rows[i].Edition != edition || contents.Texts[i].Report.empty())
            continue;
        ++tried;
        const CachedReport& report = ReadReport(m_folder / contents.Texts[i].Report);
        if (report.Figures) {
            std::array<std::uint8_t, TaskCount> entries{};
            for (int task = 0; task < TaskCount; ++task)
                entries[std::size_t(task)] =
                    std::uint8_t(report.Figures->Tasks[std::size_t(task)].Key);
            key = AnswerKey(entries);
            break;
        }
    }
    return key ? &*key : nullptr;
}

// Rebuilds the per-edition figures for every edition that appears in the register or has a known
// key. An edition is kept only if its text is a number and it has a key. The person check of each
// register row is then recomputed against its edition's key and model, if there is one.
void FolderScanner::RefreshEditions() {
    m_editionsStale = false;
    m_editions.clear();
    const RegisterContents& contents = m_register.Contents;
    std::set<std::string> editions;
    for (const auto& [edition, rows] : contents.Editions)
        editions.insert(edition);
    for (const auto& [edition, key] : m_keys) {
        if (key)
            editions.insert(edition);
    }
    std::map<std::string, const EditionFolderFigures*> byText;
    for (const std::string& edition : editions) {
        const std::optional<int> number = EditionNumber(edition);
        const AnswerKey* key = KeyOf(edition);
        if (!number || !key)
            continue;
        auto figures = std::make_shared<const EditionFolderFigures>(
            ReadEditionFolderFigures(m_folder, contents, m_register.Exists, edition, *key));
        byText[edition] = figures.get();
        m_editions[*number] = std::move(figures);
    }
    // Rows whose edition got no figures keep nullopt.
    m_register.Checks.assign(contents.Rows.size(), std::nullopt);
    for (std::size_t i = 0; i < contents.Rows.size(); ++i) {
        const RegisterExamination& row = contents.Rows[i];
        const auto figures = byText.find(row.Edition);
        if (figures == byText.end())
            continue;
        const RaschModel* model = figures->second->Model ? &*figures->second->Model : nullptr;
        // KeyOf returns the remembered key here: byText holds only editions whose key was found.
        m_register.Checks[i] = CheckPerson(row, *KeyOf(row.Edition), model);
    }
}

// Fills the row from the register alone, when its texts reproduce what the report prints. It
// returns false, leaving the row as it was, when the report has to be read instead.
bool FolderScanner::ListFromRegister(DeskExamination& row, std::size_t index) const {
    const RegisterExamination& r = m_register.Contents.Rows[index];
    const RegisterRowTexts& t = m_register.Contents.Texts[index];
    // A code or name a spreadsheet would take for a formula got an apostrophe in the register:
    // the report has it as typed.
    if (r.Code.starts_with('\'') || t.Name.starts_with('\'') || !Integer(t.Correct) ||
        !Integer(t.N20))
        return false;
    const std::optional<std::string> minutes = OneDecimal(t.TestMinutes);
    const std::optional<std::string> mean = OneDecimal(t.MeanSeconds);
    if (!minutes || !mean)
        return false;
    row.Listed = ListedFigures{t.Correct, t.N20, *minutes, *mean};
    row.Code = r.Code;
    row.Name = t.Name;
    // The status comes from the register's Recovered flag.
    row.Status = r.Recovered ? ExaminationStatus::Recovered : ExaminationStatus::Finished;
    // Guards against Checks not being sized to the register's rows.
    if (index < m_register.Checks.size())
        row.Checks = m_register.Checks[index];
    return true;
}

FolderSnapshot FolderScanner::Scan() {
    FolderSnapshot snapshot;
    std::map<std::string, fs::path> reports;  // by base name
    std::map<std::string, fs::path> journals, abandoned;
    std::vector<fs::path> damagedJournals, foreignCsv;
    std::unordered_set<std::string> sheets;
    std::string normTables;
    std::error_code ec;
    // A directory iteration error ends the loop and is reported below as the snapshot's only
    // result.
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError))
            continue;
        const std::string name = PathText(it->path().filename());
        // The first test that matches decides, so each file name lands in exactly one group.
        if (name.ends_with(AbandonedJournalExtension)) {
            abandoned[WithoutSuffix(name, AbandonedJournalExtension)] = it->path();
        } else if (name.ends_with(JournalExtension)) {
            journals[WithoutSuffix(name, JournalExtension)] = it->path();
        } else if (name.ends_with(kDamagedJournalExtension)) {
            damagedJournals.push_back(it->path());
        } else if (name.ends_with(kReportExtension) &&
                   NameTime(WithoutSuffix(name, kReportExtension))) {
            reports.emplace_hint(reports.end(), WithoutSuffix(name, kReportExtension), it->path());
        } else if (name.ends_with(".pdf")) {
            sheets.insert(WithoutSuffix(name, ".pdf"));
        } else if (name.starts_with(kNormTablePrefix) && name.ends_with(".csv")) {
            // Each norm table adds one line of name, size and write time to the fingerprint.
            normTables +=
                name + '|' + std::to_string(it->file_size(entryError)) + '|' +
                std::to_string(it->last_write_time(entryError).time_since_epoch().count()) + '\n';
        } else if (name.ends_with(".csv") && name != RegisterFileName &&
                   name != ClientCardsFileName) {
            foreignCsv.push_back(it->path());
        }
    }
    if (ec) {
        snapshot.Error = PathText(m_folder) + ": " + ec.message();
        return snapshot;
    }

    RefreshRegister();
    if (normTables != m_normTables) {
        m_normTables = std::move(normTables);
        m_editionsStale = true;
    }
    if (m_editionsStale)
        RefreshEditions();
    // The snapshot shares the cached edition figures through their shared pointers.
    snapshot.Editions = m_editions;
    auto modelOf = [&](int edition) -> const RaschModel* {
        const auto figures = m_editions.find(edition);
        // Null for an unknown edition, or for an edition without a model.
        return figures != m_editions.end() && figures->second->Model ? &*figures->second->Model
                                                                     : nullptr;
    };
    // A copy, so the cached register problems survive this scan's additions.
    std::vector<DeskExamination> damaged = m_register.Damaged;

    std::set<std::string> bases;
    for (const auto& [base, path] : reports)
        bases.insert(bases.end(), base);
    for (const auto& [base, path] : journals)
        bases.insert(base);
    std::vector<DeskExamination>& rows = snapshot.Examinations;
    rows.reserve(bases.size() + damaged.size());
    // Report names begin with the start time: newest first is the names' order backwards.
    for (auto name = bases.rbegin(); name != bases.rend(); ++name) {
        const std::string& base = *name;
        DeskExamination row;
        row.Start = NameTime(base);
        const auto report = reports.find(base);
        const auto journal = journals.find(base);
        const auto restarted = abandoned.find(base);
        // The register is looked up only when a report exists, by the report's file name.
        const auto reg = report != reports.end()
                             ? m_register.ByReport.find(base + std::string(kReportExtension))
                             : m_register.ByReport.end();
        const bool registered = reg != m_register.ByReport.end();
        if (registered) {
            const RegisterRowTexts& texts = m_register.Contents.Texts[reg->second];
            // A bad edition text in the register becomes 0, meaning unknown.
            row.Edition = EditionNumber(texts.Edition).value_or(0);
            row.Station = texts.Station;
        }
        bool listed = false;
        if (report != reports.end()) {
            row.Report = report->second;
            row.File = row.Report;
            if (sheets.contains(base))
                row.Sheet = SheetFile(row.Report);
            // The register shortcut is taken only when a register row exists and there is no
            // journal. Otherwise the report is read through the cache.
            listed = registered && journal == journals.end() && ListFromRegister(row, reg->second);
            if (!listed) {
                const CachedReport& cached = ReadReport(report->second);
                row.Figures = cached.Figures;
                if (cached.Figures) {
                    row.Listed = ListedOf(*cached.Figures);
                    row.Code = cached.Figures->Code;
                    row.Name = cached.Figures->Name;
                } else {
                    row.Note = cached.Error;
                }
            }
        }

        if (journal != journals.end()) {
            row.Journal = journal->second;
            if (row.File.empty())
                row.File = row.Journal;
            std::string text, error;
            const JournalParse parse = ReadText(journal->second, text, error)
                                           ? ParseJournal(text, JournalEnd::DropUnfinished)
                                           : JournalParse{};
            TakeJournal(parse, row);
            std::error_code timeError;
            const fs::file_time_type written = fs::last_write_time(journal->second, timeError);
            if (!timeError)
                row.Progress.JournalWritten = written;
            const LockState lock = m_probe(journal->second);
            // A journal's status overrides anything the report gave: Running while its lock is
            // held, otherwise Interrupted.
            row.Status = lock == LockState::Held ? ExaminationStatus::Running
                                                 : ExaminationStatus::Interrupted;
            // A whole journal clears any report error left in Note.
            if (!parse.Ok)
                row.Note = "журнал повреждён (строка " + std::to_string(parse.ErrorLine) + ": " +
                           parse.Reason + "); при восстановлении он будет сохранён";
            else
                row.Note.clear();
        } else if (listed) {
            // The status came with the register row.
        } else if (row.Figures) {
            // Recovered when either the report or the register says so.
            const bool recovered = registered && m_register.Contents.Rows[reg->second].Recovered;
            row.Status = row.Figures->Interrupted || recovered ? ExaminationStatus::Recovered
                                                               : ExaminationStatus::Finished;
            row.Checks = CheckReportedPerson(*row.Figures, modelOf(row.Edition));
        } else if (restarted != abandoned.end()) {
            // Neither a journal nor readable report figures, but an abandoned journal: the row is
            // Restarted and takes its code and name from that journal. The report's read error is
            // cleared.
            row.Status = ExaminationStatus::Restarted;
            std::string text, error;
            if (ReadText(restarted->second, text, error))
                TakeJournal(ParseJournal(text, JournalEnd::DropUnfinished), row);
            row.Note.clear();
        } else {
            // A report that cannot be read and has no journal becomes Damaged. The read error is
            // kept after the prefix.
            row.Status = ExaminationStatus::Damaged;
            row.Note = "отчёт неполный и без журнала: " + row.Note;
        }
        if (row.Code.empty())
            row.Code = NameCode(base);
        rows.push_back(std::move(row));
    }
    for (const fs::path& file : damagedJournals) {
        DeskExamination row;
        row.Status = ExaminationStatus::Damaged;
        row.File = file;
        const std::string base = WithoutSuffix(PathText(file.filename()), kDamagedJournalExtension);
        row.Start = NameTime(base);
        std::string text, error;
        if (ReadText(file, text, error)) {
            // A damaged journal is parsed as given, so the events before the broken line still
            // supply the code, name and progress.
            const JournalParse parse = ParseJournal(text, JournalEnd::AsGiven);
            TakeJournal(parse, row);
            row.Note = "журнал повреждён, отложен при восстановлении: строка " +
                       std::to_string(parse.ErrorLine) + ": " + parse.Reason;
        } else {
            row.Note = "журнал повреждён и не читается: " + error;
        }
        // The code is taken from the file name only when the name has the program's time prefix.
        if (row.Code.empty() && row.Start)
            row.Code = NameCode(base);
        damaged.push_back(std::move(row));
    }
    for (const fs::path& file : foreignCsv) {
        DeskExamination row;
        row.Status = ExaminationStatus::Damaged;
        row.File = file;
        row.Note = "файл CSV другой программы: не прочитан";
        damaged.push_back(std::move(row));
    }
    auto key = [](const DeskExamination& row) {
        // A row without a start time sorts as year 0, after every dated row.
        const LocalDateTime t = row.Start.value_or(LocalDateTime{0, 0, 0});
        return std::tuple(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
    };
    auto newer = [&](const DeskExamination& a, const DeskExamination& b) {
        return key(a) > key(b);
    };
    // The rows are already newest first when every base is the program's own name. Otherwise a
    // stable sort restores that order and keeps ties in name order.
    if (!std::is_sorted(rows.begin(), rows.end(), newer))  // only names not the program's own
        std::stable_sort(rows.begin(), rows.end(), newer);
    // Damaged and foreign files follow the examinations, unsorted.
    for (DeskExamination& row : damaged)
        rows.push_back(std::move(row));

    // The client cards are read again on every scan, without a cache.
    snapshot.Clients = ReadClientCards(m_folder / ClientCardsFileName);
    return snapshot;
}

}  // namespace hokc
