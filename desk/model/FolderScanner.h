#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "RegisterReader.h"
#include "desk/model/DeskExamination.h"
#include "platform/LockProbe.h"
#include "results/ClientCards.h"
#include "sheet/SheetFolderFigures.h"

namespace hokc {

// Per bank edition: the register's reliability and item difficulties and the newest norm table.
using FolderEditions = std::map<int, std::shared_ptr<const EditionFolderFigures>>;

// What the desk knows of a results folder at one moment.
struct FolderSnapshot {
    std::vector<DeskExamination> Examinations;  // newest first; damaged files last
    ClientCardsFile Clients;
    // Per bank edition: the register's reliability and item difficulties and the newest norm
    // table, read once per change of the register or of the norm tables.
    FolderEditions Editions;
    std::string Error;  // the folder itself cannot be read
};

// Reads a results folder as the examinee programs leave it: the reports, the journals of
// examinations running, interrupted or re-started, the register and the client cards. Only shared
// reads: a running examination is never held up. A finished examination's row comes from its
// register row; its report is read only where no whole row speaks for it, and then again only
// when its size or time changed, so that a folder of thousands is read in a moment.
class FolderScanner {
public:
    using Probe = std::function<LockState(const std::filesystem::path&)>;

    explicit FolderScanner(std::filesystem::path folder, Probe probe = &ProbeLock);

    const std::filesystem::path& Folder() const { return m_folder; }
    // The answer key of an edition (the program's own); other editions' keys are taken from one
    // of their reports.
    void SetKey(int edition, const AnswerKey& key);
    FolderSnapshot Scan();
    // The report's figures of an examination of the last scan, read when not read yet; nothing,
    // with the reason in `error`, when the report cannot be read whole.
    std::shared_ptr<const ReportFigures> Figures(const DeskExamination& examination,
                                                 std::string& error);

private:
    struct CachedReport {
        std::uintmax_t Size = 0;
        std::filesystem::file_time_type Time;
        std::shared_ptr<const ReportFigures> Figures;
        std::string Error;
    };
    struct RegisterCache {
        bool Exists = false;
        std::uintmax_t Size = 0;
        std::filesystem::file_time_type Time;
        RegisterContents Contents;
        std::unordered_map<std::string, std::size_t> ByReport;  // row by report file name
        std::vector<DeskExamination> Damaged;                   // a row per part not read
        std::vector<std::optional<PersonCheck>> Checks;         // per row, once keys are known
    };

    const CachedReport& ReadReport(const std::filesystem::path& file);
    void RefreshRegister();
    void RefreshEditions();
    const AnswerKey* KeyOf(const std::string& edition);
    bool ListFromRegister(DeskExamination& row, std::size_t index) const;

    std::filesystem::path m_folder;
    Probe m_probe;
    std::unordered_map<std::string, CachedReport> m_reports;  // by file name: quick to look up
    RegisterCache m_register;
    std::map<std::string, std::optional<AnswerKey>> m_keys;  // by edition; nothing: none found
    FolderEditions m_editions;
    std::string m_normTables;  // names, sizes and times of the norm tables last read
    bool m_editionsStale = true;
};

// The progress of an examination from its journal's commands.
LiveProgress FollowJournal(const struct JournalParse& journal);

}  // namespace hokc
