/*
 * Gathers what a results folder adds to an examination's page. ReadEditionFolderFigures does the
 * costly reading once per edition: the reliability and Rasch model from the register's rows of
 * that edition, and the newest norm table. The ClientCardsFile overload of AddFolderFigures then
 * fills a SheetInfo from those figures, a client card and one ReportFigures, and writes a Russian
 * reason for each part it cannot fill. The folder overload reads everything itself and then calls
 * it. AgeText, ExaminationDateOf and CheckReportedPerson are the small conversions these need.
 */
#include "sheet/SheetFolderFigures.h"

#include <cmath>
#include <optional>

#include "PersonChecks.h"
#include "core/RussianCount.h"
#include "results/ClientCards.h"
#include "results/ResultsFolder.h"

namespace hokc {

// RussianCount chooses the word form for the years; months are added only when positive, so (20,
// 0) writes only the years.
std::string AgeText(int years, int months) {
    std::string text = RussianCount(years, "год", "года", "лет");
    if (months > 0) {
        // Appended piece by piece: GCC 12 takes `" " + std::string&&` for an overlapping copy
        // (-Wrestrict) in optimised builds.
        text += ' ';
        text += std::to_string(months);
        text += " мес.";
    }
    return text;
}

std::string ExaminationDateOf(const std::filesystem::path& reportFile) {
    const std::string name = PathText(reportFile.filename());
    // A name shorter than ten characters, or whose first ten are not an ISO date, gives an empty
    // string.
    if (name.size() < 10 || !ParseIsoDate(name.substr(0, 10)))
        return {};
    return name.substr(0, 10);
}

EditionFolderFigures ReadEditionFolderFigures(const std::filesystem::path& folder,
                                              const RegisterContents& contents, bool registerExists,
                                              const std::string& edition, const AnswerKey& key) {
    EditionFolderFigures result;
    std::vector<const RegisterExamination*> rows;
    // Rows of other editions are left out; the pointers point into contents.Rows, so contents must
    // live while they are used below.
    for (const RegisterExamination& row : contents.Rows) {
        if (row.Edition == edition)
            rows.push_back(&row);
    }
    // On a register error, Reliability keeps its defaults and only Why is set, which tells an
    // unreadable register from an absent one.
    if (!contents.Error.empty()) {
        result.Reliability.Why = registerExists
                                     ? "регистр results.csv не прочитан (" + contents.Reason + ")"
                                     : "в папке нет регистра results.csv";
    } else {
        result.Reliability = ReliabilityOf(rows, key);
    }
    std::string why;
    // The model is fitted even when the register failed, over whatever rows were kept.
    result.Model = FitRasch(rows, key, MinReliabilityExaminations, why);

    std::string error;
    result.Norms = NewestNormTable(folder, edition, error);
    // An empty error from NewestNormTable means the folder has no table for the edition; a
    // non-empty one means a table failed to read.
    if (!result.Norms) {
        result.NoNormReason = error.empty() ? "в папке нет таблицы локальных норм издания " +
                                                  edition + " (её пишет raven-stats --norms)"
                                            : "таблица норм не прочитана: " + error;
    }
    return result;
}

PersonCheck CheckReportedPerson(const ReportFigures& figures, const RaschModel* model) {
    std::array<std::uint8_t, TaskCount> entries{};
    std::array<std::int8_t, TaskCount> answers{};
    std::array<std::uint32_t, TaskCount> times{};
    std::array<bool, TaskCount> presented{};
    for (int i = 0; i < TaskCount; ++i) {
        const ReportTask& t = figures.Tasks[std::size_t(i)];
        // Builds CheckPerson's arrays from each task: the report's keys become the answer key, -1
        // stays as no answer, and seconds become rounded milliseconds, so 12.35 s gives 12350.
        entries[std::size_t(i)] = std::uint8_t(t.Key);
        answers[std::size_t(i)] = std::int8_t(t.Answer);
        times[std::size_t(i)] = std::uint32_t(std::lround(t.Time * 1000));
        presented[std::size_t(i)] = t.Presented();
    }
    return CheckPerson(answers, times, presented, AnswerKey(entries), model);
}

void AddFolderFigures(SheetInfo& info, const ClientCardsFile& cards,
                      const EditionFolderFigures& folderFigures, const ReportFigures& figures,
                      const std::string& examinationDate) {
    std::optional<int> ageYears;
    // Without a card, or when AgeAt gives no age, ageYears stays empty and the norm lookup gets no
    // age; Sex and Education are still taken from any card found.
    if (const ClientCard* card = cards.Find(figures.Code)) {
        if (const std::optional<Age> age = AgeAt(card->BirthDate, examinationDate)) {
            info.Age = AgeText(age->Years, age->Months);
            ageYears = age->Years;
        }
        info.Sex = card->Sex;
        info.Education = card->Education;
    }

    // The person checks, lz from the register's own difficulties where it has enough data.
    const RaschModel* model = folderFigures.Model ? &*folderFigures.Model : nullptr;
    // Person notes and the reliability band are filled before the norm part, so they reach the
    // page even when the norm part returns early.
    info.PersonNotes = CheckReportedPerson(figures, model).Notes;
    const EditionReliability& reliability = folderFigures.Reliability;
    if (reliability.KR20) {
        info.Reliability = SheetReliability{*reliability.KR20, reliability.SEM,
                                            reliability.Complete, reliability.Date};
    } else {
        info.NoBandReason = reliability.Why;
    }

    if (!folderFigures.Norms) {
        info.NoNormReason = folderFigures.NoNormReason;
        return;
    }
    const NormTable& table = *folderFigures.Norms;
    // The norm is looked up by the number of right answers and, where known, the age in years.
    const std::optional<NormLookup> found = LookUpNorm(table, figures.RightCount(), ageYears);
    // An empty lookup is reported as groups smaller than MinNormGroup.
    if (!found) {
        info.NoNormReason = "в таблице " + table.File + " меньше " + std::to_string(MinNormGroup) +
                            " обследований в каждой группе";
        return;
    }
    info.Norm = SheetNorm{table.File,          table.Date,        NormGroupTitle(found->Group),
                          found->Examinations, found->Percentile, found->Low,
                          found->High};
}

void AddFolderFigures(SheetInfo& info, const std::filesystem::path& folder,
                      const ReportFigures& figures, const std::string& edition,
                      const std::string& examinationDate) {
    // The answer key is rebuilt from the report's own task keys.
    std::array<std::uint8_t, TaskCount> entries{};
    for (int i = 0; i < TaskCount; ++i)
        entries[std::size_t(i)] = std::uint8_t(figures.Tasks[std::size_t(i)].Key);
    const std::filesystem::path registerFile = folder / "results.csv";
    std::error_code ec;
    const EditionFolderFigures folderFigures = ReadEditionFolderFigures(
        folder, ReadRegisterFile(registerFile, {edition}),
        std::filesystem::exists(registerFile, ec), edition, AnswerKey(entries));
    AddFolderFigures(info, ReadClientCards(folder / ClientCardsFileName), folderFigures, figures,
                     examinationDate);
}

}  // namespace hokc
