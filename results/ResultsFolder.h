#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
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
// The examination sheet beside each report: "<report-name>.pdf".
inline constexpr std::string_view SheetExtension = ".pdf";
// Why a register row waits when another program (a spreadsheet) holds the register open.
inline constexpr std::string_view RegisterHeldText = "results.csv открыт в другой программе";

// What the operator is told about the folder besides the failures: finished examinations whose
// register rows wait for the register to be written again, and journals set aside unread.
struct SavingState {
    int WaitingRows = 0;
    std::string WaitingReason;          // the last reason an append failed
    std::vector<std::string> SetAside;  // "<name>.journal.damaged: why"
    friend bool operator==(const SavingState&, const SavingState&) = default;
};

// A report found at start without its sheet.
struct MissingSheet {
    std::filesystem::path Report;
    int Edition = 0;
};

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

    // Told of the report file of every examination completed at start (from its journal, or one
    // whose sheet is missing), after its register row; `edition` is its item bank's, 0 when not
    // known.
    using CompletedHandler = std::function<void(const std::filesystem::path& report, int edition)>;
    void SetCompletedHandler(CompletedHandler handler) { m_onCompleted = std::move(handler); }

    // Reads a complete report back into the figures of its register row (nothing for a report
    // cut short or marked interrupted): at recovery the most complete record of an examination
    // wins, and a report that holds the whole examination is that record.
    using ReportReader =
        std::function<std::optional<RegisterRow>(const std::vector<std::string>& lines)>;
    void SetReportReader(ReportReader reader) { m_reportReader = std::move(reader); }
    // Told whenever the saving state changes.
    void SetStateHandler(std::function<void(const SavingState&)> handler) {
        m_onState = std::move(handler);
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
    // name is filled in here), then `afterRow` (the sheet); the journal is removed once the
    // report is safely on disk and `afterRow` has run. A row the register does not take waits,
    // with its journal kept and locked, behind any row already waiting.
    void FinishExamination(std::string finishLine, const std::vector<std::string>& finalLines,
                           RegisterRow row, std::function<void()> afterRow = nullptr);
    // Appends the rows that wait, in order, each unless the register has it already; stops at the
    // first the register does not take. Each appended row's `afterRow` runs, then its journal
    // goes. True when no row waits.
    bool AppendWaitingRows();
    int WaitingRows() const { return int(m_waiting.size()); }

    // Moves a last register row cut off by a crash into results.csv.damaged. False on failure.
    bool RepairRegister();
    // Appends one row (and the header when the register is new) in one write, synced; a write
    // that fails is cut off again. A register written before the report, edition and status
    // columns gets the new header first. With `unlessPresent`, a row already there is not
    // written again.
    bool AppendRegisterRow(const RegisterRow& row, bool unlessPresent = false);

    // Completes every examination whose journal was left behind by a program that died (neither
    // finished nor abandoned); returns how many. A journal with clock readings no clock gives is
    // not replayed: it is kept as "<name>.journal.damaged" and named in the saving state.
    int RecoverInterrupted(const AnswerKey& key);
    // The reports that have their register row but no sheet (and no journal: their examination
    // is neither running nor to be recovered), in the register's order; each once a session.
    std::vector<MissingSheet> MissingSheets();
    // Hands one of them to the completed handler, if its sheet is still missing.
    void CompleteSheet(const MissingSheet& missing);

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
    bool UpdateRegister(const RegisterRow* row, bool unlessPresent, std::string* failure);
    void SetAside(const std::filesystem::path& journal, const std::string& why);
    void PublishState();
    bool SheetMissing(const std::filesystem::path& report) const;
    void DropJournal(const std::filesystem::path& journal, std::unique_ptr<LockedFile> file);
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
    CompletedHandler m_onCompleted;
    ReportReader m_reportReader;
    std::function<void(const SavingState&)> m_onState;

    // A finished examination whose register row the register did not take.
    struct WaitingRow {
        RegisterRow Row;
        std::filesystem::path Journal;
        std::unique_ptr<LockedFile> JournalFile;
        bool RemoveJournal = false;  // the report is whole on disk
        std::function<void()> AfterRow;
    };
    std::vector<WaitingRow> m_waiting;
    std::set<std::string> m_sheetsDrawn;  // reports whose sheet this program drew at start
    SavingState m_state;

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
