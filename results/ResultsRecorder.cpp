/*
 * Records each examination through one writer thread. CommandRan turns every examination command
 * into a job posted to m_writer, and each job carries the log lines that OnLine gathered since the
 * previous command. Those jobs drive m_folder to open, extend and finish the report, the journal
 * and the register row. When a report is finished, or completed at start-up, the sheet writer runs
 * on the same thread with the report's lines. Write failures gather in a capped, deduplicated list
 * under m_failureMutex, which also guards the saving state the folder reports.
 */
#include "results/ResultsRecorder.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "results/Journal.h"

namespace hokc {

namespace {

// At most this many distinct failure texts are kept for the operator; later failures still set
// m_failed.
constexpr std::size_t kMaxFailuresKept = 10;
// How long a finished examination's sheet waits for the end screen, unless Closing cuts the wait
// short.
constexpr std::chrono::milliseconds kSheetPause(40);

// Rows waiting for the register: how many, why, and when they are written (the journal of each
// stays until then, so a restart writes them too).
std::string WaitingText(const SavingState& state) {
    // No waiting rows gives no text, so StateText and FailureText add nothing for this part.
    if (state.WaitingRows == 0)
        return {};
    std::string text = "Ожидают записи в реестр строк: " + std::to_string(state.WaitingRows);
    if (!state.WaitingReason.empty())
        text += " — " + state.WaitingReason;
    text +=
        ". Запись повторяется в начале и в конце каждого обследования, при закрытии "
        "программы и при следующем её запуске.";
    return text;
}

}  // namespace

// m_files is declared, and so initialized, before m_folder, which is handed *m_files. m_writer
// comes last, so its journal-sync and failure callbacks find m_folder already built.
ResultsRecorder::ResultsRecorder(std::filesystem::path folder, const RegionalSettings& settings,
                                 std::unique_ptr<DurableFiles> files, int bankEdition)
    : m_settings(settings),
      m_files(std::move(files)),
      m_bankEdition(bankEdition),
      m_folder(std::move(folder), *m_files, settings,
               [this](const std::filesystem::path& path, const std::string& reason) {
                   RecordFailure(path, reason);
               }),
      m_writer([this] { m_folder.SyncJournal(); },
               [this](const std::string& what) { RecordFailure(m_folder.Folder(), what); }) {
    // Runs when the folder has a completed report: the report is read back from disk and split
    // into lines for the sheet writer, marked as recovered.
    m_folder.SetCompletedHandler([this](const std::filesystem::path& report, int edition) {
        if (!m_sheetWriter)
            return;
        std::string text;
        bool missing = false;
        std::string error;
        // A missing or unreadable report skips the sheet; the failure is recorded only when late
        // sheets are not being drawn silently.
        if (!ReadWholeFile(report, text, missing, error) || missing) {
            if (!m_silentSheets)
                RecordFailure(report, missing ? "отчёта больше нет в папке" : error);
            return;
        }
        std::vector<std::string> lines;
        // Splits on '\n' without a trailing empty line: "a\nb\n" gives "a" and "b" (start goes 0,
        // 2, 4 and stops at size 4); an empty file gives no lines.
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        WriteSheet(report, std::move(lines), true, edition);
    });
    m_folder.SetStateHandler([this](const SavingState& state) {
        // Under the lock, so that a listener taken away is never called afterwards.
        std::lock_guard lock(m_failureMutex);
        // The listener is called with the lock held, so anything it calls that takes
        // m_failureMutex, State included, would deadlock.
        m_state = state;
        if (m_stateListener)
            m_stateListener();
    });
}

ResultsRecorder::~ResultsRecorder() = default;

// m_log is kept for SaveReportTo; from here on, every line the log appends reaches OnLine, and
// every command reaches CommandRan.
void ResultsRecorder::Attach(Examination& examination, ResultsLog& log) {
    m_log = &log;
    log.SetListener([this](const std::string& line) { OnLine(line); });
    examination.SetObserver(this);
}

void ResultsRecorder::SetSheetWriter(
    std::function<std::string(const CompletedExamination&)> writer) {
    m_sheetWriter = std::move(writer);
}

void ResultsRecorder::SetReportReader(ResultsFolder::ReportReader reader) {
    m_folder.SetReportReader(std::move(reader));
}

void ResultsRecorder::WriteSheet(const std::filesystem::path& report,
                                 std::vector<std::string> lines, bool recovered, int edition) {
    if (!m_sheetWriter || report.empty())
        return;
    const std::string error =
        m_sheetWriter(CompletedExamination{report, std::move(lines), recovered, edition});
    if (!error.empty() && !m_silentSheets)
        AddFailure("Не удалось сохранить лист обследования к «" + PathText(report) + "»: " + error);
}

// Lines wait here until the next command's job carries them to the writer along with that command.
void ResultsRecorder::OnLine(const std::string& line) {
    m_pendingLines.push_back(line);
}

std::vector<std::string> ResultsRecorder::TakePendingLines() {
    std::vector<std::string> lines;
    lines.swap(m_pendingLines);
    return lines;
}

void ResultsRecorder::CommandRan(const Examination& examination, const ExaminationEvent& event) {
    std::string line = JournalLine(event);
    switch (event.Kind) {
        // A new row begins from the start event; m_examLines copies the pending lines before
        // TakePendingLines empties them in the capture below.
        case CommandKind::Start: {
            m_row = RegisterRow{};
            m_row.Start = event.Reading.Local;
            m_row.Code = event.Code;
            m_row.Name = event.Name;
            m_examLines = m_pendingLines;
            m_row.Edition = m_bankEdition;
            m_row.Station = m_station.Host;
            // The captures are evaluated now, on the caller's thread, so the job keeps this
            // command's values even though it runs later.
            m_writer.Post(
                [this, start = event.Reading.Local, code = event.Code, lines = TakePendingLines(),
                 journal = JournalFileStart(m_bankEdition, examination.Key(), m_station) + line] {
                    m_folder.BeginExamination(start, code, lines, journal);
                });
            break;
        }
        // The journal line is synced before the report lines are appended; each test command
        // overwrites the instruction time.
        case CommandKind::Test:
            m_row.InstructionSeconds = event.InstructionSeconds;
            m_examLines.insert(m_examLines.end(), m_pendingLines.begin(), m_pendingLines.end());
            m_writer.Post([this, lines = TakePendingLines(), line = std::move(line)]() mutable {
                m_folder.AppendJournal(std::move(line));
                m_folder.SyncJournal();
                m_folder.AppendReport(lines);
            });
            break;
        case CommandKind::Finish: {
            m_row.Summary = *event.Summary;
            m_row.Tasks = examination.Tasks();
            m_examLines.insert(m_examLines.end(), m_pendingLines.begin(), m_pendingLines.end());
            // The row is copied and m_examLines emptied here, so the next Start begins from
            // nothing even while this job still waits in the queue.
            m_writer.Post([this, lines = TakePendingLines(), line = std::move(line), row = m_row,
                           examLines = std::exchange(m_examLines, {})]() mutable {
                // The report path is read when the completion callback is built, before
                // FinishExamination runs.
                m_folder.FinishExamination(
                    std::move(line), lines, std::move(row),
                    [this, report = m_folder.ReportPath(), examLines = std::move(examLines)] {
                        // The report and the register row are on disk; the sheet waits until
                        // the window has drawn its end screen, whose text it would otherwise
                        // contend with for Qt's fonts.
                        std::unique_lock lock(m_pauseMutex);
                        // Waits kSheetPause at most; thanks to the predicate, a Closing call made
                        // before or during the wait ends it at once.
                        m_pauseEnded.wait_for(lock, kSheetPause, [this] { return m_closing; });
                        lock.unlock();
                        WriteSheet(report, examLines, false, m_bankEdition);
                    });
            });
            break;
        }
        default:
            m_writer.Post([this, line = std::move(line)]() mutable {
                m_folder.AppendJournal(std::move(line));
            });
            break;
    }
}

int ResultsRecorder::RecoverInterrupted(const AnswerKey& key) {
    int recovered = 0;
    // recovered is captured by reference, so the Wait below is needed before the local is read or
    // goes out of scope.
    m_writer.Post([&] { recovered = m_folder.RecoverInterrupted(key); });
    m_writer.Wait();
    // One job a sheet, each posting the next: an examination started meanwhile is written between
    // them, not after them all.
    m_writer.Post([this] {
        DrawMissingSheets(std::make_shared<std::vector<MissingSheet>>(m_folder.MissingSheets()), 0);
    });
    return recovered;
}

void ResultsRecorder::DrawMissingSheets(std::shared_ptr<const std::vector<MissingSheet>> sheets,
                                        std::size_t next) {
    // Ends the chain once every sheet, counted from 0, has had its own job.
    if (next >= sheets->size())
        return;
    m_writer.Post([this, sheets, next] {
        m_silentSheets = true;  // a sheet drawn late fails silently, and is tried again next start
        m_folder.CompleteSheet((*sheets)[next]);
        m_silentSheets = false;
        // Posting from inside a job queues the next sheet behind whatever was posted meanwhile.
        DrawMissingSheets(sheets, next + 1);
    });
}

void ResultsRecorder::AppendWaitingRows() {
    m_writer.Post([this] { m_folder.AppendWaitingRows(); });
}

void ResultsRecorder::Closing() {
    {
        std::lock_guard lock(m_pauseMutex);
        // Set under m_pauseMutex so a waiting sheet cannot miss it between checking the predicate
        // and sleeping; the notify after the release wakes it.
        m_closing = true;
    }
    m_pauseEnded.notify_all();
    AppendWaitingRows();
}

SavingState ResultsRecorder::State() const {
    std::lock_guard lock(m_failureMutex);
    return m_state;
}

void ResultsRecorder::SetStateListener(std::function<void()> listener) {
    std::lock_guard lock(m_failureMutex);
    m_stateListener = std::move(listener);
}

std::string ResultsRecorder::StateText() const {
    const SavingState state = State();
    // Waiting rows come first, then one line per journal set aside, joined by line breaks.
    std::string text = WaitingText(state);
    for (const std::string& aside : state.SetAside) {
        if (!text.empty())
            text += '\n';
        text += "Журнал отложен, не прочитан: " + aside;
    }
    return text;
}

void ResultsRecorder::Flush() const {
    m_writer.Wait();
}

bool ResultsRecorder::WaitUntilWritten(std::chrono::milliseconds timeout) const {
    return m_writer.WaitFor(timeout);
}

bool ResultsRecorder::HasUnsavedResults() const {
    // Flushes first, so failures from writes still queued are counted.
    Flush();
    std::lock_guard lock(m_failureMutex);
    return m_failed || m_state.WaitingRows > 0;
}

std::string ResultsRecorder::FailureText() const {
    std::string text;
    {
        std::lock_guard lock(m_failureMutex);
        for (const std::string& failure : m_failures) {
            if (!text.empty())
                text += '\n';
            text += failure;
        }
    }
    if (const std::string waiting = WaitingText(State()); !waiting.empty())
        text += (text.empty() ? "" : "\n") + waiting;
    return text;
}

void ResultsRecorder::RecordFailure(const std::filesystem::path& path, const std::string& reason) {
    AddFailure("Не удалось сохранить «" + PathText(path) + "»: " + reason);
}

// m_failed is set for every failure, but a text already kept is not repeated and none is added
// past kMaxFailuresKept: an 11th distinct failure only sets the flag.
void ResultsRecorder::AddFailure(std::string text) {
    std::lock_guard lock(m_failureMutex);
    m_failed = true;
    if (m_failures.size() < kMaxFailuresKept &&
        std::find(m_failures.begin(), m_failures.end(), text) == m_failures.end())
        m_failures.push_back(std::move(text));
}

// The log lines, each ending in '\n', go out as one piece that replaces the file; the error text
// is dropped and only Ok or not is returned.
bool ResultsRecorder::SaveReportTo(const std::filesystem::path& file) const {
    std::string text;
    if (m_log) {
        for (const std::string& line : m_log->Lines()) {
            text += line;
            text += '\n';
        }
    }
    const std::string_view piece = text;
    std::string error;
    return m_files->Write(file, DurableFiles::Mode::Replace, {&piece, 1}, true, error) ==
           DurableFiles::Status::Ok;
}

std::filesystem::path ResultsRecorder::ReportPath() const {
    Flush();
    return m_folder.ReportPath();
}

std::filesystem::path ResultsRecorder::JournalPath() const {
    Flush();
    return m_folder.JournalPath();
}

}  // namespace hokc
