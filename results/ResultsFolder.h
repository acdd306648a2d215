#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AnswerKey.h"
#include "core/RegionalSettings.h"
#include "core/TimeMark.h"
#include "results/DurableFiles.h"
#include "results/Journal.h"
#include "results/JournalReplay.h"
#include "results/ResultsRegister.h"

namespace hokc {

// The last line of a report completed from its journal.
inline constexpr std::string_view InterruptedLine =
    "Обследование прервано: восстановлено по журналу";
// The last line of the report of a finished examination whose journal was cut short (a full
// disk): its final lines come from its register row (times rounded to the millisecond there).
inline constexpr std::string_view CompletedFromRegisterLine =
    "Обследование завершено: отчёт дополнен по реестру results.csv";
// What a re-started examination's journal is renamed to ("<report-name>.abandoned.journal"): kept
// for an audit, never recovered.
inline constexpr std::string_view AbandonedJournalExtension = ".abandoned.journal";

// Every file operation on the results folder: the report file, the journal and the register of
// the examination in progress, the repair of a torn register and the recovery of journals left
// behind. Used from one thread at a time; other programs may share the folder: a running
// examination's journal is locked, so their recovery leaves it alone, and the register is only
// changed under its lock. A failure is handed to `onFailure` (the path and the
// system's reason) and never thrown; the files of an examination are then no longer written, so
// that each stays a true beginning of its text.
class ResultsFolder {
public:
    using FailureHandler = std::function<void(const std::filesystem::path&, const std::string&)>;

    ResultsFolder(std::filesystem::path folder, DurableFiles& files,
                  const RegionalSettings& settings, FailureHandler onFailure);

    // Told of the report file of every examination completed from its journal, after its register
    // row.
    void SetCompletedHandler(std::function<void(const std::filesystem::path& report)> handler) {
        m_onCompleted = std::move(handler);
    }

    const std::filesystem::path& Folder() const { return m_folder; }

    // A new examination: its report file (a free name from the start time and the code) with the
    // header lines, and its journal beginning with `journalStart`, both synced. An examination
    // still running is abandoned: its report keeps the lines it has, its journal is renamed
    // "<report-name>.abandoned.journal".
    void BeginExamination(const LocalDateTime& start, const std::string& code,
                          const std::vector<std::string>& headerLines,
                          const std::string& journalStart);
    // Queues a journal line; it is written and synced by SyncJournal.
    void AppendJournal(std::string line);
    void SyncJournal();
    void AppendReport(const std::vector<std::string>& lines);
    // The finish: the last journal line, the final report lines, the register row (its report
    // name is filled in here); the journal is removed once the report and the row are safely on
    // disk.
    void FinishExamination(std::string finishLine, const std::vector<std::string>& finalLines,
                           RegisterRow row);

    // Moves a last register row cut off by a crash into results.csv.damaged. False on failure.
    bool RepairRegister();
    // Appends one row (and the header when the register is new) in one write, synced; a write
    // that fails is cut off again. A register written before the report, edition and status
    // columns gets the new header first. With `unlessPresent`, a row already there is not
    // written again.
    bool AppendRegisterRow(const RegisterRow& row, bool unlessPresent = false);

    // Completes every examination whose journal was left behind by a program that died (neither
    // finished nor abandoned); returns how many.
    int RecoverInterrupted(const AnswerKey& key);

    // The paths of the examination in progress (empty before the first one).
    const std::filesystem::path& ReportPath() const { return m_report; }
    const std::filesystem::path& JournalPath() const { return m_journal; }

private:
    bool EnsureFolder();
    bool Write(const std::filesystem::path& file, DurableFiles::Mode mode,
               std::span<const std::string_view> pieces);
    bool WriteLines(const std::filesystem::path& file, DurableFiles::Mode mode,
                    const std::vector<std::string>& lines);
    bool SyncFolder();
    bool Remove(const std::filesystem::path& file);
    void AbandonExamination();
    bool UpdateRegister(const RegisterRow* row, bool unlessPresent);
    bool ReplaceRegister(std::string_view text, bool& replaced);
    bool RecoverJournal(const std::filesystem::path& journal, LockedFile& file,
                        const AnswerKey& key);
    std::vector<std::string> CompletedFromRow(const JournalParse& parse,
                                              const ReplayOutcome& outcome, const RegisterRow& row,
                                              const AnswerKey& key) const;
    bool CompleteReport(const std::filesystem::path& report, const std::vector<std::string>& lines);
    void Fail(const std::filesystem::path& path, const std::string& reason);

    std::filesystem::path m_folder;
    DurableFiles& m_files;
    const RegionalSettings& m_settings;
    FailureHandler m_onFailure;
    std::function<void(const std::filesystem::path&)> m_onCompleted;

    bool m_active = false;
    std::filesystem::path m_report;
    std::filesystem::path m_journal;
    bool m_reportOk = false;
    bool m_journalOk = false;
    std::unique_ptr<LockedFile> m_journalFile;  // open and locked while the examination runs
    std::vector<std::string> m_journalQueue;
};

// Reads a whole file. False when it cannot be read; `missing` tells a file that is not there.
bool ReadWholeFile(const std::filesystem::path& file, std::string& text, bool& missing,
                   std::string& error);

// A path as UTF-8 text.
std::string PathText(const std::filesystem::path& path);

}  // namespace hokc
