#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <unordered_map>
#include <string>
#include <vector>

#include "desk/model/DeskExamination.h"
#include "platform/LockProbe.h"
#include "results/ClientCards.h"

namespace hokc {

// What the desk knows of a results folder at one moment.
struct FolderSnapshot {
    std::vector<DeskExamination> Examinations;  // newest first; damaged files last
    ClientCardsFile Clients;
    std::string Error;  // the folder itself cannot be read
};

// Reads a results folder as the examinee programs leave it: the reports, the journals of
// examinations running, interrupted or re-started, the register and the client cards. Only shared
// reads: a running examination is never held up. A report is read again only when its size or
// time changed, so that a folder of thousands is scanned again in a moment.
class FolderScanner {
public:
    using Probe = std::function<LockState(const std::filesystem::path&)>;

    explicit FolderScanner(std::filesystem::path folder, Probe probe = &ProbeLock);

    const std::filesystem::path& Folder() const { return m_folder; }
    FolderSnapshot Scan();

private:
    struct CachedReport {
        std::uintmax_t Size = 0;
        std::filesystem::file_time_type Time;
        std::optional<ReportFigures> Figures;
        std::string Error;
    };

    const CachedReport& ReadReport(const std::filesystem::path& file, std::uintmax_t size,
                                   std::filesystem::file_time_type time);

    std::filesystem::path m_folder;
    Probe m_probe;
    std::unordered_map<std::string, CachedReport> m_reports;  // by file name: quick to look up
};

// The progress of an examination from its journal's commands.
LiveProgress FollowJournal(const struct JournalParse& journal);

}  // namespace hokc
