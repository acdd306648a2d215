#include "results/ResultsRecorder.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "results/Journal.h"

namespace hokc {

namespace {

constexpr std::size_t kMaxFailuresKept = 10;
constexpr std::chrono::milliseconds kSheetPause(40);

}  // namespace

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
    m_folder.SetCompletedHandler([this](const std::filesystem::path& report) {
        if (!m_sheetWriter)
            return;
        std::string text;
        bool missing = false;
        std::string error;
        if (!ReadWholeFile(report, text, missing, error) || missing) {
            RecordFailure(report, missing ? "the report is gone" : error);
            return;
        }
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        WriteSheet(report, std::move(lines), true);
    });
}

ResultsRecorder::~ResultsRecorder() = default;

void ResultsRecorder::Attach(Examination& examination, ResultsLog& log) {
    m_log = &log;
    log.SetListener([this](const std::string& line) { OnLine(line); });
    examination.SetObserver(this);
}

void ResultsRecorder::SetSheetWriter(
    std::function<std::string(const CompletedExamination&)> writer) {
    m_sheetWriter = std::move(writer);
}

void ResultsRecorder::WriteSheet(const std::filesystem::path& report,
                                 std::vector<std::string> lines, bool recovered) {
    if (!m_sheetWriter || report.empty())
        return;
    const std::string error =
        m_sheetWriter(CompletedExamination{report, std::move(lines), recovered});
    if (!error.empty())
        AddFailure("Не удалось сохранить лист обследования к «" + PathText(report) + "»: " + error);
}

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
        case CommandKind::Start: {
            m_row = RegisterRow{};
            m_row.Start = event.Reading.Local;
            m_row.Code = event.Code;
            m_row.Name = event.Name;
            m_examLines = m_pendingLines;
            m_row.Edition = m_bankEdition;
            m_writer.Post([this, start = event.Reading.Local, code = event.Code,
                           lines = TakePendingLines(),
                           journal = JournalFileStart(m_bankEdition, examination.Key(), m_station) + line] {
                m_folder.BeginExamination(start, code, lines, journal);
            });
            break;
        }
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
            m_writer.Post([this, lines = TakePendingLines(), line = std::move(line), row = m_row,
                           examLines = std::exchange(m_examLines, {})]() mutable {
                m_folder.FinishExamination(std::move(line), lines, std::move(row));
                // The report and the register row are on disk; the sheet waits until the window
                // has drawn its end screen, whose text it would otherwise contend with for
                // Qt's fonts.
                std::this_thread::sleep_for(kSheetPause);
                WriteSheet(m_folder.ReportPath(), std::move(examLines), false);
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
    m_writer.Post([&] { recovered = m_folder.RecoverInterrupted(key); });
    m_writer.Wait();
    return recovered;
}

void ResultsRecorder::Flush() const {
    m_writer.Wait();
}

bool ResultsRecorder::WaitUntilWritten(std::chrono::milliseconds timeout) const {
    return m_writer.WaitFor(timeout);
}

bool ResultsRecorder::HasUnsavedResults() const {
    Flush();
    std::lock_guard lock(m_failureMutex);
    return m_failed;
}

std::string ResultsRecorder::FailureText() const {
    std::lock_guard lock(m_failureMutex);
    std::string text;
    for (const std::string& failure : m_failures) {
        if (!text.empty())
            text += '\n';
        text += failure;
    }
    return text;
}

void ResultsRecorder::RecordFailure(const std::filesystem::path& path, const std::string& reason) {
    AddFailure("Не удалось сохранить «" + PathText(path) + "»: " + reason);
}

void ResultsRecorder::AddFailure(std::string text) {
    std::lock_guard lock(m_failureMutex);
    m_failed = true;
    if (m_failures.size() < kMaxFailuresKept &&
        std::find(m_failures.begin(), m_failures.end(), text) == m_failures.end())
        m_failures.push_back(std::move(text));
}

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
