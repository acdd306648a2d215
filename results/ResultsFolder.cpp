#include "results/ResultsFolder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "core/Clock.h"
#include "core/Report.h"
#include "results/Csv.h"
#include "results/Journal.h"
#include "results/JournalReplay.h"
#include "results/ReportName.h"
#include "results/ResultsRegister.h"

namespace hokc {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxNameNumber = 9999;
constexpr std::string_view kReportExtension = ".txt";
constexpr std::string_view kDamagedSuffix = ".damaged";
constexpr std::string_view kNewRegisterSuffix = ".new";

std::string Joined(const std::vector<std::string>& lines, std::size_t from = 0) {
    std::string text;
    for (std::size_t i = from; i < lines.size(); ++i) {
        text += lines[i];
        text += '\n';
    }
    return text;
}

std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The code is UTF-8 whatever the system's own encoding of file names.
fs::path Utf8Path(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

}  // namespace

std::string PathText(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool ReadWholeFile(const fs::path& file, std::string& text, bool& missing, std::string& error) {
    text.clear();
    missing = false;
    std::error_code ec;
    const bool exists = fs::exists(file, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    if (!exists) {
        missing = true;
        return true;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "файл не открывается для чтения";
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        error = "файл не читается";
        return false;
    }
    text = std::move(buffer).str();
    return true;
}

ResultsFolder::ResultsFolder(fs::path folder, DurableFiles& files, const RegionalSettings& settings,
                             FailureHandler onFailure)
    : m_folder(std::move(folder)),
      m_files(files),
      m_settings(settings),
      m_onFailure(std::move(onFailure)) {}

void ResultsFolder::Fail(const fs::path& path, const std::string& reason) {
    if (m_onFailure)
        m_onFailure(path, reason);
}

bool ResultsFolder::Write(const fs::path& file, DurableFiles::Mode mode,
                          std::span<const std::string_view> pieces) {
    std::string error;
    if (m_files.Write(file, mode, pieces, true, error) == DurableFiles::Status::Ok)
        return true;
    Fail(file, error.empty() ? "такой файл уже есть" : error);
    return false;
}

bool ResultsFolder::WriteLines(const fs::path& file, DurableFiles::Mode mode,
                               const std::vector<std::string>& lines) {
    const std::string text = Joined(lines);
    const std::string_view piece = text;
    return Write(file, mode, {&piece, 1});
}

bool ResultsFolder::SyncFolder() {
    std::string error;
    if (m_files.SyncFolder(m_folder, error))
        return true;
    Fail(m_folder, error);
    return false;
}

bool ResultsFolder::Remove(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    if (ec) {
        Fail(file, ec.message());
        return false;
    }
    return SyncFolder();
}

bool ResultsFolder::EnsureFolder() {
    std::error_code ec;
    if (fs::is_directory(m_folder, ec))
        return true;
    std::string error;
    if (!m_files.CreateFolder(m_folder, error)) {
        Fail(m_folder, error);
        return false;
    }
    if (!fs::is_directory(m_folder, ec)) {
        Fail(m_folder, ec ? ec.message() : "это не папка");
        return false;
    }
    if (m_folder.has_parent_path() && !m_files.SyncFolder(m_folder.parent_path(), error)) {
        Fail(m_folder.parent_path(), error);
        return false;
    }
    return true;
}

void ResultsFolder::BeginExamination(const LocalDateTime& start, const std::string& code,
                                     const std::vector<std::string>& headerLines,
                                     const std::string& journalStart) {
    SyncJournal();  // an examination re-started keeps every line of its journal
    if (m_active)
        AbandonExamination();
    if (!m_waiting.empty())
        AppendWaitingRows();
    m_active = true;
    m_report.clear();
    m_journal.clear();
    m_reportOk = false;
    m_journalOk = false;
    m_journalQueue.clear();
    if (!EnsureFolder())
        return;

    const std::string header = Joined(headerLines);
    for (int number = 1; number <= kMaxNameNumber; ++number) {
        const std::string base = ReportBaseName(start, code, number);
        const fs::path report = m_folder / Utf8Path(base + std::string(kReportExtension));
        fs::path journal = report;
        journal.replace_extension(JournalExtension);
        std::error_code ec;
        if (fs::exists(journal, ec))
            continue;  // a journal left behind keeps its name until it is recovered
        std::string error;
        const std::string_view headerPiece = header;
        const DurableFiles::Status status =
            m_files.Write(report, DurableFiles::Mode::CreateNew, {&headerPiece, 1}, true, error);
        if (status == DurableFiles::Status::Exists)
            continue;
        if (status == DurableFiles::Status::Failed) {
            Fail(report, error);
            return;
        }
        m_report = report;
        m_journal = journal;
        m_reportOk = true;
        // Created and locked before anything is in it: another program's recovery that comes
        // first finds an empty file and leaves it.
        const DurableFiles::Status locked =
            m_files.Lock(journal, DurableFiles::LockMode::CreateNew, m_journalFile, error);
        if (locked != DurableFiles::Status::Ok) {
            Fail(journal, error.empty() ? "такой файл уже есть" : error);
            return;
        }
        const std::string_view piece = journalStart;
        m_journalOk = m_journalFile->Append({&piece, 1}, error);
        if (!m_journalOk)
            Fail(journal, error);
        SyncFolder();
        return;
    }
    Fail(m_folder, "нет свободного имени файла для отчёта обследования");
}

void ResultsFolder::AbandonExamination() {
    m_active = false;
    std::error_code ec;
    if (m_journalFile && fs::exists(m_journal, ec)) {
        fs::path abandoned = m_journal;
        abandoned.replace_extension(AbandonedJournalExtension);
        fs::rename(m_journal, abandoned, ec);
        if (ec)
            Fail(m_journal, ec.message());
        else
            SyncFolder();
    }
    m_journalFile.reset();
}

void ResultsFolder::AppendJournal(std::string line) {
    if (m_active && m_journalOk)
        m_journalQueue.push_back(std::move(line));
}

void ResultsFolder::SyncJournal() {
    if (m_journalQueue.empty())
        return;
    std::vector<std::string_view> pieces(m_journalQueue.begin(), m_journalQueue.end());
    std::string error;
    std::uint64_t size = 0;
    m_journalOk =
        m_journalFile && m_journalFile->Size(size, error) && m_journalFile->Append(pieces, error);
    if (!m_journalOk) {
        Fail(m_journal, error);
        // A journal is a true beginning of the commands or nothing: what a failed write left is
        // cut off again where possible.
        std::string ignored;
        if (m_journalFile)
            m_journalFile->Truncate(size, ignored);
    }
    std::error_code ec;
    if (m_journalOk && !fs::exists(m_journal, ec)) {
        m_journalOk = false;
        Fail(m_journal, "файл удалён");
    }
    m_journalQueue.clear();
}

void ResultsFolder::AppendReport(const std::vector<std::string>& lines) {
    if (m_active && m_reportOk)
        m_reportOk = WriteLines(m_report, DurableFiles::Mode::Append, lines);
}

void ResultsFolder::FinishExamination(std::string finishLine,
                                      const std::vector<std::string>& finalLines, RegisterRow row,
                                      std::function<void()> afterRow) {
    if (!m_active)
        return;
    AppendJournal(std::move(finishLine));
    SyncJournal();
    AppendReport(finalLines);
    m_active = false;
    if (!EnsureFolder()) {
        m_journalFile.reset();
        return;
    }
    row.Report = m_report.empty() ? std::string() : PathText(m_report.filename());
    // Behind the rows already waiting, so that the register keeps the order of the finishes.
    m_waiting.push_back(WaitingRow{std::move(row), m_journal, std::move(m_journalFile),
                                   m_reportOk && !m_journal.empty(), std::move(afterRow)});
    AppendWaitingRows();
}

bool ResultsFolder::AppendWaitingRows() {
    std::size_t appended = 0;
    std::string failure;
    for (; appended < m_waiting.size(); ++appended) {
        WaitingRow& waiting = m_waiting[appended];
        if (!UpdateRegister(&waiting.Row, true, &failure))
            break;
        // The journal goes only after the sheet: a program that dies in between leaves the
        // journal, and the next start completes the sheet from it.
        if (waiting.AfterRow)
            waiting.AfterRow();
        if (waiting.RemoveJournal)
            DropJournal(waiting.Journal, std::move(waiting.JournalFile));
        waiting.JournalFile.reset();
    }
    m_waiting.erase(m_waiting.begin(), m_waiting.begin() + std::ptrdiff_t(appended));
    m_state.WaitingRows = int(m_waiting.size());
    if (m_waiting.empty())
        m_state.WaitingReason.clear();
    else if (!failure.empty())
        m_state.WaitingReason = failure;
    PublishState();
    return m_waiting.empty();
}

void ResultsFolder::DropJournal(const fs::path& journal, std::unique_ptr<LockedFile> file) {
    Remove(journal);
    file.reset();  // the lock goes after the file: nobody else recovers it in between
}

void ResultsFolder::PublishState() {
    if (m_onState)
        m_onState(m_state);
}

void ResultsFolder::SetAside(const fs::path& journal, const std::string& why) {
    fs::path damaged = journal;
    damaged += kDamagedSuffix;
    std::error_code ec;
    fs::rename(journal, damaged, ec);
    if (ec) {
        Fail(journal, ec.message());
        return;
    }
    SyncFolder();
    m_state.SetAside.push_back(PathText(damaged.filename()) + ": " + why);
    PublishState();
}

bool ResultsFolder::RepairRegister() {
    return UpdateRegister(nullptr, false, nullptr);
}

bool ResultsFolder::AppendRegisterRow(const RegisterRow& row, bool unlessPresent) {
    return UpdateRegister(&row, unlessPresent, nullptr);
}

// Everything under the register's lock, so that two programs never interleave: the repair of a
// torn last row, the new header of an old register, the check for the row and its append. With
// `failure`, why the register could not be written goes there instead of to the failure handler.
bool ResultsFolder::UpdateRegister(const RegisterRow* row, bool unlessPresent,
                                   std::string* failure) {
    const fs::path file = m_folder / RegisterFileName;
    auto Fail = [&](const fs::path& path, const std::string& reason) {
        if (!failure)
            this->Fail(path, reason);
        else if (reason == RegisterHeldText)
            *failure = reason;
        else
            *failure = "«" + PathText(path) + "»: " + reason;
    };
    std::error_code ec;
    if (!row && !fs::exists(file, ec))
        return true;
    std::unique_ptr<LockedFile> locked;
    std::string text;
    // After a replace the name is another file's: that one is locked and read in its turn.
    for (bool replaced = true; replaced;) {
        std::string error;
        const DurableFiles::Status status = m_files.Lock(
            file, row ? DurableFiles::LockMode::OpenOrCreate : DurableFiles::LockMode::Open, locked,
            error);
        if (status == DurableFiles::Status::Missing)
            return true;
        if (status == DurableFiles::Status::Busy) {
            Fail(file, std::string(RegisterHeldText));
            return false;
        }
        if (status != DurableFiles::Status::Ok) {
            Fail(file, error);
            return false;
        }
        if (!locked->ReadAll(text, error)) {
            Fail(file, error);
            return false;
        }
        const std::size_t complete = CompleteRecordsLength(text);
        if (complete != text.size()) {
            const std::string tail = text.substr(complete) + "\r\n";
            const std::string_view piece = tail;
            if (!Write(m_folder / DamagedRegisterFileName, DurableFiles::Mode::CreateOrAppend,
                       {&piece, 1}))
                return false;
            if (!locked->Truncate(complete, error)) {
                Fail(file, error);
                return false;
            }
            text.resize(complete);
        }
        if (!row)
            return true;
        if (!ReplaceRegister(text, replaced))
            return false;
    }
    if (unlessPresent && RegisterHasRow(text, *row))
        return true;

    const bool fresh = text.empty();
    const std::string rowText =
        (fresh ? RegisterHeader() : std::string()) + FormatRegisterRow(*row, m_settings);
    const std::string_view piece = rowText;
    std::string error;
    if (!locked->Append({&piece, 1}, error)) {
        Fail(file, error);
        // A row cut off by a full disk would read as a whole row with a wrong last value.
        std::string ignored;
        if (!locked->Truncate(text.size(), ignored))
            Fail(file, ignored);
        return false;
    }
    return !fresh || SyncFolder();
}

// Under the register's lock, a whole register takes the place of the file under its name:
// - for a register of the program's earlier versions, its rows as they are under the header with
//   the columns added since, written to a new file first;
// - for an empty register, that new file when a crash or a failure stopped its replace halfway.
// The new file is kept when the replace fails: it may be the only whole copy.
bool ResultsFolder::ReplaceRegister(std::string_view text, bool& replaced) {
    replaced = false;
    const fs::path file = m_folder / RegisterFileName;
    fs::path fresh = file;
    fresh += kNewRegisterSuffix;
    std::error_code ec;
    if (text.empty()) {
        if (!fs::exists(fresh, ec))
            return true;
    } else {
        std::string_view rest = text;
        const std::string header = RegisterHeader();
        const std::string_view bom = std::string_view(header).substr(0, 3);
        if (rest.starts_with(bom))
            rest.remove_prefix(bom.size());
        const std::size_t end = rest.find("\r\n");
        if (end == std::string_view::npos || !EarlierRegisterHeaderRow(rest.substr(0, end)))
            return true;
        rest.remove_prefix(end + 2);
        // One left by a crash holds no more than the register: nobody makes it without its lock.
        fs::remove(fresh, ec);
        const std::string_view pieces[] = {header, rest};
        if (!Write(fresh, DurableFiles::Mode::CreateNew, pieces)) {
            fs::remove(fresh, ec);
            return false;
        }
    }
    std::string error;
    if (!m_files.Replace(fresh, file, error)) {
        Fail(file, error);
        return false;
    }
    replaced = true;
    return SyncFolder();
}

int ResultsFolder::RecoverInterrupted(const AnswerKey& key) {
    std::error_code ec;
    if (!fs::is_directory(m_folder, ec))
        return 0;
    RepairRegister();
    std::vector<fs::path> journals;
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = PathText(it->path().filename());
        if (name.ends_with(JournalExtension) && !name.ends_with(AbandonedJournalExtension) &&
            it->is_regular_file(ec))
            journals.push_back(it->path());
    }
    if (ec) {
        Fail(m_folder, ec.message());
        return 0;
    }
    std::sort(journals.begin(), journals.end());
    int recovered = 0;
    for (const fs::path& journal : journals) {
        // A journal another program holds is an examination still running there.
        std::unique_ptr<LockedFile> locked;
        std::string error;
        const DurableFiles::Status status =
            m_files.Lock(journal, DurableFiles::LockMode::TryOpen, locked, error);
        if (status == DurableFiles::Status::Failed)
            Fail(journal, error);
        if (status == DurableFiles::Status::Ok && RecoverJournal(journal, *locked, key))
            ++recovered;
    }
    return recovered;
}

bool ResultsFolder::RecoverJournal(const fs::path& journal, LockedFile& file,
                                   const AnswerKey& key) {
    std::string text;
    std::string error;
    if (!file.ReadAll(text, error)) {
        Fail(journal, error);
        return false;
    }
    const JournalParse parse = ParseJournal(text, JournalEnd::DropUnfinished);
    // Times no clock gives would reach the report, the register and the sheet: none of it is used.
    if (parse.ClockRefused) {
        SetAside(journal, "строка " + std::to_string(parse.ErrorLine) + ": " + parse.Reason);
        return false;
    }
    const bool started =
        std::any_of(parse.Events.begin(), parse.Events.end(),
                    [](const JournalEvent& e) { return e.Kind == JournalEventKind::Start; });
    // Nothing to recover yet: it may be one another program has just made and not yet written.
    if (parse.Ok && !started)
        return false;
    const AnswerKey& journalKey = JournalKey(parse, key);
    const int edition = parse.Bank ? parse.Bank->Edition : 0;
    const std::string station = parse.Station ? parse.Station->Host : std::string();
    const ReplayOutcome outcome = ReplayJournal(parse.Events, journalKey, m_settings, true);
    fs::path report = journal;
    report.replace_extension(kReportExtension);
    const std::string reportName = PathText(report.filename());

    // Besides the journal, the examination may have left its register row and a whole report.
    std::optional<RegisterRow> registered;
    std::optional<RegisterRow> reported;
    if (outcome.Started) {
        std::string found;
        bool missing = false;
        if (ReadWholeFile(m_folder / RegisterFileName, found, missing, error))
            registered = FindRegisterRow(found, reportName);
        if (m_reportReader && ReadWholeFile(report, found, missing, error) && !missing)
            reported = m_reportReader(TextLines(found));
    }

    bool completed = false;  // a finished examination with its row: it gets its sheet
    if (!outcome.Started) {
        // Nothing but a damaged beginning.
    } else if (outcome.Finished && !outcome.FinishedByReplay) {
        // The journal holds the whole examination.
        if (!CompleteReport(report, outcome.Lines))
            return false;
        RegisterRow row = outcome.Row;
        row.Report = reportName;
        row.Edition = edition;
        row.Station = station;
        if (!AppendRegisterRow(row, true))
            return false;
        completed = true;
    } else if (reported) {
        // The report holds the whole examination, and its journal was cut short (a full disk):
        // the report is the most complete record, and the row, when missing, is made from it.
        if (!registered) {
            RegisterRow row = *reported;
            row.Start = outcome.Row.Start;
            row.Code = outcome.Row.Code;
            row.Name = outcome.Row.Name;
            row.Report = reportName;
            row.Edition = edition;
            row.Station = station;
            row.Status = RegisterStatus::FinishedFromReport;
            if (!AppendRegisterRow(row, true))
                return false;
        }
        completed = true;
    } else if (registered && outcome.FinishedByReplay) {
        // A journal cut short of an examination that did finish: its register row has every
        // answer, and the report is completed from it.
        if (!CompleteReport(report, CompletedFromRow(parse, outcome, *registered, journalKey)))
            return false;
        completed = true;
    } else {
        std::vector<std::string> lines = outcome.Lines;
        if (!outcome.Finished || outcome.FinishedByReplay)
            lines.emplace_back(InterruptedLine);
        if (!CompleteReport(report, lines))
            return false;
        if (outcome.Finished) {
            RegisterRow row = outcome.Row;
            row.Report = reportName;
            row.Edition = edition;
            row.Station = station;
            row.Status = RegisterStatus::Recovered;
            if (!AppendRegisterRow(row, true))
                return false;
            completed = true;
        }
    }
    // The sheet before the journal goes: a program that dies in between leaves the journal.
    if (completed && m_onCompleted) {
        m_sheetsDrawn.insert(reportName);
        m_onCompleted(report, edition);
    }
    // A journal that could not be read to its end is kept for a person to look at.
    if (!parse.Ok) {
        SetAside(journal, "строка " + std::to_string(parse.ErrorLine) + ": " + parse.Reason);
    } else if (!Remove(journal)) {
        return false;
    }
    return outcome.Started;
}

std::vector<MissingSheet> ResultsFolder::MissingSheets() {
    std::vector<MissingSheet> missingSheets;
    std::string text;
    bool missing = false;
    std::string error;
    if (!m_onCompleted || !ReadWholeFile(m_folder / RegisterFileName, text, missing, error) ||
        missing)
        return missingSheets;
    constexpr std::size_t kReportColumn = 11 + 2 * TaskCount;
    const std::vector<std::vector<std::string>> records = ParseCsv(text, RegisterSeparator);
    for (std::size_t i = 1; i < records.size(); ++i) {
        const std::vector<std::string>& record = records[i];
        if (record.size() <= kReportColumn + 1)
            continue;
        const std::string& name = record[kReportColumn];
        // The register is a file anyone may edit: only a report's own name in this folder.
        if (!name.ends_with(kReportExtension) || name.find_first_of("/\\:") != name.npos ||
            name.starts_with(".") || !m_sheetsDrawn.insert(name).second)
            continue;
        int edition = 0;
        const std::string& editionText = record[kReportColumn + 1];
        std::from_chars(editionText.data(), editionText.data() + editionText.size(), edition);
        const fs::path report = m_folder / Utf8Path(name);
        if (SheetMissing(report))
            missingSheets.push_back({report, edition});
    }
    return missingSheets;
}

// A journal first: its examination is running elsewhere or is recovered from it; once it is
// gone, the sheet is in place.
bool ResultsFolder::SheetMissing(const fs::path& report) const {
    fs::path journal = report;
    journal.replace_extension(JournalExtension);
    fs::path sheet = report;
    sheet.replace_extension(SheetExtension);
    std::error_code ec;
    return !fs::exists(journal, ec) && !ec && fs::is_regular_file(report, ec) && !ec &&
           !fs::exists(sheet, ec) && !ec;
}

void ResultsFolder::CompleteSheet(const MissingSheet& missing) {
    if (m_onCompleted && SheetMissing(missing.Report))
        m_onCompleted(missing.Report, missing.Edition);
}

std::vector<std::string> ResultsFolder::CompletedFromRow(const JournalParse& parse,
                                                         const ReplayOutcome& outcome,
                                                         const RegisterRow& row,
                                                         const AnswerKey& key) const {
    constexpr std::size_t kFinalLines = 64;
    std::vector<std::string> lines(outcome.Lines.begin(),
                                   outcome.Lines.end() - std::ptrdiff_t(kFinalLines));
    // The finish time is not in the row: the test's start and its length give it to the second.
    ManualClock clock;
    for (const JournalEvent& event : parse.Events) {
        if (event.Kind == JournalEventKind::Test && !event.Readings.empty())
            clock.Set(event.Readings.front());
        else if (event.Kind == JournalEventKind::Test)
            clock.Set({event.Time, 0});
    }
    // A register is a file anyone may edit: a test length beyond a week is taken for none.
    const double minutes = row.Summary.TestMinutes;
    clock.Advance(minutes >= 0 && minutes <= 7 * 24 * 60.0 ? std::llround(minutes * 60'000.0) : 0);
    ResultsLog log;
    std::int32_t n20 = row.Summary.N20;
    WriteFinalReport(log, m_settings, clock.Reading().Local, row.Tasks, key, n20,
                     row.Summary.TestMinutes);
    lines.insert(lines.end(), log.Lines().begin(), log.Lines().end());
    lines.emplace_back(CompletedFromRegisterLine);
    return lines;
}

bool ResultsFolder::CompleteReport(const fs::path& report, const std::vector<std::string>& lines) {
    std::string existing;
    bool missing = false;
    std::string error;
    if (!ReadWholeFile(report, existing, missing, error)) {
        Fail(report, error);
        return false;
    }
    // The lines already there stay as they were written; the replay gives the rest.
    std::size_t kept = 0;
    std::size_t done = 0;
    while (done < lines.size()) {
        const std::string& line = lines[done];
        if (existing.compare(kept, line.size(), line) != 0 ||
            kept + line.size() >= existing.size() || existing[kept + line.size()] != '\n')
            break;
        kept += line.size() + 1;
        ++done;
    }
    // Whole lines that differ from the replay (a clock read a millisecond apart) still stand for
    // the replay's lines; a piece after the last line break was cut off by the crash.
    const std::size_t lastBreak = existing.rfind('\n');
    if (lastBreak != std::string::npos && lastBreak + 1 > kept) {
        done += std::size_t(std::count(existing.begin() + std::ptrdiff_t(kept),
                                       existing.begin() + std::ptrdiff_t(lastBreak + 1), '\n'));
        kept = lastBreak + 1;
    }
    if (kept < existing.size()) {
        std::error_code ec;
        fs::resize_file(report, kept, ec);
        if (ec) {
            Fail(report, ec.message());
            return false;
        }
    }
    const std::string rest = done < lines.size() ? Joined(lines, done) : std::string();
    const std::string_view piece = rest;
    if (!Write(report, DurableFiles::Mode::CreateOrAppend, {&piece, 1}))
        return false;
    return !missing || SyncFolder();
}

}  // namespace hokc
