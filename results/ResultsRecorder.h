#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/AnswerKey.h"
#include "core/Examination.h"
#include "core/ExaminationObserver.h"
#include "core/RegionalSettings.h"
#include "core/ResultsLog.h"
#include "results/DurableFiles.h"
#include "results/ResultsFolder.h"
#include "results/ResultsRegister.h"
#include "results/WriterThread.h"

namespace hokc {

// A finished examination, or one completed from its journal, whose report and register row are
// written.
struct CompletedExamination {
    std::filesystem::path ReportFile;
    std::vector<std::string> ReportLines;  // the examination's report, as in its file
    bool Recovered = false;                // completed at start (from its journal or its row)
    int Edition = 0;                       // its item bank's edition; 0 when not known
};

// Puts every examination on disk as it happens: the report file (the log's lines as they are
// appended), the journal of the commands while it runs, and a register row at the finish. All
// writing happens on a thread of its own, in the order of the commands, so the window never waits
// for the disk; a failure never touches the examination and is remembered for the operator.
// The examination and the log attached must outlive the recorder.
class ResultsRecorder final : public ExaminationObserver {
public:
    // folder: the results folder; created on first use (0700 on Linux). files: the system's
    // files (or a test's). bankEdition: the item bank's edition the examinations use.
    ResultsRecorder(std::filesystem::path folder, const RegionalSettings& settings,
                    std::unique_ptr<DurableFiles> files, int bankEdition);
    ~ResultsRecorder() override;  // writes what is queued and joins the writer
    ResultsRecorder(const ResultsRecorder&) = delete;
    ResultsRecorder& operator=(const ResultsRecorder&) = delete;

    // Something more to write for each completed examination (the examination sheet), run on the
    // writer thread after the register row; it returns an error text, empty on success. A failure
    // is reported like any other write failure and touches no other file. Set it before anything
    // is recorded.
    void SetSheetWriter(std::function<std::string(const CompletedExamination&)> writer);

    // Sets itself as the examination's observer and as the log's listener.
    void Attach(Examination& examination, ResultsLog& log);
    // Reads a complete report back into its register row's figures (see ResultsFolder); set it
    // before RecoverInterrupted.
    void SetReportReader(ResultsFolder::ReportReader reader);
    // At start-up, before anything else is written: completes every examination whose journal
    // was left behind, and repairs a torn register. Returns the number of examinations recovered.
    // Then, without waiting for it, draws the sheet of every report that has its register row
    // but no sheet.
    int RecoverInterrupted(const AnswerKey& key);
    // Appends the register rows that still wait (they are appended at the start and the finish
    // of every examination too).
    void AppendWaitingRows();
    // The window is closing: the sheet of a finish no longer waits for the end screen to be
    // drawn, and the waiting rows get one more try.
    void Closing();
    // Rows waiting for the register and journals set aside, as they stand now.
    SavingState State() const;
    // The same as a text for the operator, UTF-8; empty when there is nothing to tell.
    std::string StateText() const;
    // Told on the writer thread whenever the state changes; it must not call the recorder.
    void SetStateListener(std::function<void()> listener);
    // True when any write or sync failed since start (the report then lives only in memory).
    // Waits for the writes still queued.
    bool HasUnsavedResults() const;
    // Text for the operator about what failed (path and system error), UTF-8; empty when nothing.
    std::string FailureText() const;
    // Writes every line of the log (all examinations of this session) to the chosen file, UTF-8;
    // false on failure.
    bool SaveReportTo(const std::filesystem::path& file) const;
    // Returns when everything handed to the writer so far is on disk or has failed.
    void Flush() const;
    // The same, giving up after `timeout`; true when everything is written.
    bool WaitUntilWritten(std::chrono::milliseconds timeout) const;

    void CommandRan(const Examination& examination, const ExaminationEvent& event) override;

    const std::filesystem::path& Folder() const { return m_folder.Folder(); }
    // The report file and the journal of the latest examination (after Flush).
    std::filesystem::path ReportPath() const;
    std::filesystem::path JournalPath() const;

private:
    void OnLine(const std::string& line);
    void RecordFailure(const std::filesystem::path& path, const std::string& reason);
    void AddFailure(std::string text);
    void WriteSheet(const std::filesystem::path& report, std::vector<std::string> lines,
                    bool recovered, int edition);
    std::vector<std::string> TakePendingLines();
    void DrawMissingSheets(std::shared_ptr<const std::vector<MissingSheet>> sheets,
                           std::size_t next);

    const RegionalSettings& m_settings;
    std::unique_ptr<DurableFiles> m_files;
    const int m_bankEdition;
    const ResultsLog* m_log = nullptr;

    // The lines appended since the last command; they go out with it.
    std::vector<std::string> m_pendingLines;
    // The register row of the examination in progress, as far as it is known.
    RegisterRow m_row;
    // Its report lines so far.
    std::vector<std::string> m_examLines;
    std::function<std::string(const CompletedExamination&)> m_sheetWriter;

    mutable std::mutex m_failureMutex;
    bool m_failed = false;
    std::vector<std::string> m_failures;
    SavingState m_state;
    std::function<void()> m_stateListener;

    bool m_silentSheets = false;  // writer thread only

    std::mutex m_pauseMutex;
    std::condition_variable m_pauseEnded;
    bool m_closing = false;

    ResultsFolder m_folder;  // touched by the writer thread only, once it runs
    WriterThread m_writer;   // last: stops before what its jobs use goes away
};

}  // namespace hokc
