#include "desk/model/FolderScanner.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "results/Csv.h"
#include "results/Journal.h"
#include "results/ResultsFolder.h"
#include "results/ResultsRegister.h"
#include "sheet/ExaminationSheet.h"

namespace hokc {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kReportExtension = ".txt";
constexpr std::string_view kDamagedJournalExtension = ".journal.damaged";
constexpr std::size_t kRegisterColumns = 134;
constexpr std::size_t kOldRegisterColumns = 131;
constexpr std::size_t kReportColumn = 131;
constexpr std::size_t kEditionColumn = 132;
constexpr std::size_t kStatusColumn = 133;

bool Digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Number(std::string_view text) {
    int value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    return value;
}

// "YYYY-MM-DD_HH-MM-SS_<code>..." as the program names a report; nothing for another name.
std::optional<LocalDateTime> NameTime(std::string_view base) {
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
    if (time.Month < 1 || time.Month > 12 || time.Day < 1 || time.Day > 31 || time.Hour > 23 ||
        time.Minute > 59 || time.Second > 59)
        return std::nullopt;
    return time;
}

// The code part of a report's name (the safe form of the code, without " (n)").
std::string NameCode(const std::string& base) {
    if (base.size() <= 20)
        return {};
    std::string code = base.substr(20);
    const std::size_t number = code.rfind(" (");
    if (number != std::string::npos && code.ends_with(')'))
        code.resize(number);
    return code;
}

std::string WithoutSuffix(const std::string& name, std::string_view suffix) {
    return name.substr(0, name.size() - suffix.size());
}

bool ReadText(const fs::path& file, std::string& text, std::string& error) {
    bool missing = false;
    return ReadWholeFile(file, text, missing, error) && !missing;
}

struct RegisterEntry {
    int Edition = 0;
    bool Recovered = false;
};

// The register's rows by report file name, and a row for each part that cannot be read.
void ReadRegister(const fs::path& file, std::map<std::string, RegisterEntry>& rows,
                  std::vector<DeskExamination>& damaged) {
    std::string text;
    std::string error;
    if (!ReadText(file, text, error))
        return;
    auto problem = [&](std::string note) {
        DeskExamination row;
        row.Status = ExaminationStatus::Damaged;
        row.File = file;
        row.Note = std::move(note);
        damaged.push_back(std::move(row));
    };
    const std::size_t complete = CompleteRecordsLength(text);
    const auto records = ParseCsv(std::string_view(text).substr(0, complete), RegisterSeparator);
    const std::string header = RegisterHeader();
    if (!text.starts_with(std::string_view(header).substr(0, header.size() - 2)) &&
        !text.starts_with("\xEF\xBB\xBF" + std::string(OldRegisterHeaderRow()))) {
        problem("реестр results.csv начинается не с заголовка программы: не прочитан");
        return;
    }
    for (std::size_t i = 1; i < records.size(); ++i) {
        const auto& record = records[i];
        if (record.size() == 1 && record[0].empty())
            continue;
        if (record.size() != kRegisterColumns && record.size() != kOldRegisterColumns) {
            problem("строка " + std::to_string(i + 1) + " реестра results.csv неполная (" +
                    std::to_string(record.size()) + " полей из " +
                    std::to_string(kRegisterColumns) + ")");
            continue;
        }
        if (record.size() == kRegisterColumns && !record[kReportColumn].empty()) {
            RegisterEntry entry;
            if (Digits(record[kEditionColumn]))
                entry.Edition = Number(record[kEditionColumn]);
            entry.Recovered = record[kStatusColumn] == "recovered";
            rows[record[kReportColumn]] = entry;
        }
    }
    if (complete != text.size())
        problem(
            "последняя строка реестра results.csv оборвана; программа исправит её при "
            "следующем запуске");
}

void TakeJournal(const JournalParse& parse, DeskExamination& row) {
    if (parse.Station) {
        row.Station = parse.Station->Host;
        row.ProgramVersion = parse.Station->ProgramVersion;
    }
    if (parse.Bank && row.Edition == 0)
        row.Edition = parse.Bank->Edition;
    for (const JournalEvent& event : parse.Events) {
        if (event.Kind == JournalEventKind::Start) {
            row.Code = event.Code;
            row.Name = event.Name;
        }
    }
    row.Progress = FollowJournal(parse);
}

}  // namespace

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

FolderScanner::FolderScanner(fs::path folder, Probe probe)
    : m_folder(std::move(folder)), m_probe(std::move(probe)) {}

const FolderScanner::CachedReport& FolderScanner::ReadReport(const fs::path& file,
                                                             std::uintmax_t size,
                                                             fs::file_time_type time) {
    CachedReport& cached = m_reports[PathText(file.filename())];
    if (cached.Size == size && cached.Time == time && (cached.Figures || !cached.Error.empty()))
        return cached;
    cached = CachedReport{size, time, std::nullopt, {}};
    std::string text;
    if (!ReadText(file, text, cached.Error))
        return cached;
    ReportParse parse = ParseReportText(text);
    if (parse.Figures)
        cached.Figures = std::move(parse.Figures);
    else
        cached.Error = parse.Error.empty() ? "отчёт не читается" : parse.Error;
    return cached;
}

FolderSnapshot FolderScanner::Scan() {
    FolderSnapshot snapshot;
    struct Entry {
        fs::path Path;
        std::uintmax_t Size = 0;
        fs::file_time_type Time;
    };
    std::map<std::string, Entry> reports;  // by base name
    std::map<std::string, fs::path> journals, abandoned;
    std::vector<fs::path> damagedJournals, foreignCsv;
    std::set<std::string> sheets;
    std::error_code ec;
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError))
            continue;
        const std::string name = PathText(it->path().filename());
        if (name.ends_with(AbandonedJournalExtension)) {
            abandoned[WithoutSuffix(name, AbandonedJournalExtension)] = it->path();
        } else if (name.ends_with(JournalExtension)) {
            journals[WithoutSuffix(name, JournalExtension)] = it->path();
        } else if (name.ends_with(kDamagedJournalExtension)) {
            damagedJournals.push_back(it->path());
        } else if (name.ends_with(kReportExtension) &&
                   NameTime(WithoutSuffix(name, kReportExtension))) {
            reports[WithoutSuffix(name, kReportExtension)] = {it->path(), it->file_size(entryError),
                                                              it->last_write_time(entryError)};
        } else if (name.ends_with(".pdf")) {
            sheets.insert(WithoutSuffix(name, ".pdf"));
        } else if (name.ends_with(".csv") && name != RegisterFileName &&
                   name != ClientCardsFileName) {
            foreignCsv.push_back(it->path());
        }
    }
    if (ec) {
        snapshot.Error = PathText(m_folder) + ": " + ec.message();
        return snapshot;
    }

    std::vector<DeskExamination> damaged;
    std::map<std::string, RegisterEntry> registered;
    if (fs::exists(m_folder / RegisterFileName, ec))
        ReadRegister(m_folder / RegisterFileName, registered, damaged);

    std::set<std::string> bases;
    for (const auto& [base, entry] : reports)
        bases.insert(base);
    for (const auto& [base, path] : journals)
        bases.insert(base);
    std::vector<DeskExamination>& rows = snapshot.Examinations;
    rows.reserve(bases.size() + damaged.size());
    for (const std::string& base : bases) {
        DeskExamination row;
        row.Start = NameTime(base);
        const auto report = reports.find(base);
        if (report != reports.end()) {
            row.Report = report->second.Path;
            row.File = row.Report;
            const CachedReport& cached =
                ReadReport(report->second.Path, report->second.Size, report->second.Time);
            row.Figures = cached.Figures;
            if (!cached.Figures)
                row.Note = cached.Error;
            if (sheets.contains(base))
                row.Sheet = SheetFile(row.Report);
        }
        if (const auto reg = registered.find(base + std::string(kReportExtension));
            reg != registered.end())
            row.Edition = reg->second.Edition;
        if (row.Figures) {
            row.Code = row.Figures->Code;
            row.Name = row.Figures->Name;
        }

        const auto journal = journals.find(base);
        const auto restarted = abandoned.find(base);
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
            row.Status = lock == LockState::Held ? ExaminationStatus::Running
                                                 : ExaminationStatus::Interrupted;
            if (!parse.Ok)
                row.Note = "журнал повреждён (строка " + std::to_string(parse.ErrorLine) + ": " +
                           parse.Error + "); при восстановлении он будет сохранён";
            else
                row.Note.clear();
        } else if (row.Figures) {
            const auto reg = registered.find(base + std::string(kReportExtension));
            row.Status =
                row.Figures->Interrupted || (reg != registered.end() && reg->second.Recovered)
                    ? ExaminationStatus::Recovered
                    : ExaminationStatus::Finished;
        } else if (restarted != abandoned.end()) {
            row.Status = ExaminationStatus::Restarted;
            std::string text, error;
            if (ReadText(restarted->second, text, error))
                TakeJournal(ParseJournal(text, JournalEnd::DropUnfinished), row);
            row.Note.clear();
        } else {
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
            const JournalParse parse = ParseJournal(text, JournalEnd::AsGiven);
            TakeJournal(parse, row);
            row.Note = "журнал повреждён, отложен при восстановлении: строка " +
                       std::to_string(parse.ErrorLine) + ": " + parse.Error;
        } else {
            row.Note = "журнал повреждён и не читается: " + error;
        }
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
        const LocalDateTime t = row.Start.value_or(LocalDateTime{0, 0, 0});
        return std::tuple(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
    };
    std::stable_sort(
        rows.begin(), rows.end(),
        [&](const DeskExamination& a, const DeskExamination& b) { return key(a) > key(b); });
    for (DeskExamination& row : damaged)
        rows.push_back(std::move(row));

    snapshot.Clients = ReadClientCards(m_folder / ClientCardsFileName);
    return snapshot;
}

}  // namespace hokc
