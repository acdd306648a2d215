#include "sheet/SheetFolderFigures.h"

#include <optional>

#include "NormTable.h"
#include "Reliability.h"
#include "core/RussianCount.h"
#include "results/ClientCards.h"
#include "results/ResultsFolder.h"

namespace hokc {

std::string AgeText(int years, int months) {
    std::string text = RussianCount(years, "год", "года", "лет");
    if (months > 0)
        text += " " + std::to_string(months) + " мес.";
    return text;
}

std::string ExaminationDateOf(const std::filesystem::path& reportFile) {
    const std::string name = PathText(reportFile.filename());
    if (name.size() < 10 || !ParseIsoDate(name.substr(0, 10)))
        return {};
    return name.substr(0, 10);
}

void AddFolderFigures(SheetInfo& info, const std::filesystem::path& folder,
                      const ReportFigures& figures, const std::string& edition,
                      const std::string& examinationDate) {
    std::optional<int> ageYears;
    const ClientCardsFile cards = ReadClientCards(folder / ClientCardsFileName);
    if (const ClientCard* card = cards.Find(figures.Code)) {
        if (const std::optional<Age> age = AgeAt(card->BirthDate, examinationDate)) {
            info.Age = AgeText(age->Years, age->Months);
            ageYears = age->Years;
        }
        info.Sex = card->Sex;
        info.Education = card->Education;
    }

    std::array<std::uint8_t, TaskCount> entries{};
    for (int i = 0; i < TaskCount; ++i)
        entries[std::size_t(i)] = std::uint8_t(figures.Tasks[std::size_t(i)].Key);
    const AnswerKey key(entries);
    const EditionReliability reliability =
        ReliabilityFromRegister(folder / "results.csv", edition, key);
    if (reliability.KR20) {
        info.Reliability = SheetReliability{*reliability.KR20, reliability.SEM,
                                            reliability.Complete, reliability.Date};
    } else {
        info.NoBandReason = reliability.Why;
    }

    std::string error;
    const std::optional<NormTable> table = NewestNormTable(folder, edition, error);
    if (!table) {
        info.NoNormReason = error.empty() ? "в папке нет таблицы локальных норм издания " +
                                                edition + " (её пишет raven-stats --norms)"
                                          : "таблица норм не прочитана: " + error;
        return;
    }
    const std::optional<NormLookup> found = LookUpNorm(*table, figures.RightCount(), ageYears);
    if (!found) {
        info.NoNormReason = "в таблице " + table->File + " меньше " + std::to_string(MinNormGroup) +
                            " обследований в каждой группе";
        return;
    }
    info.Norm = SheetNorm{table->File,         table->Date,       NormGroupTitle(found->Group),
                          found->Examinations, found->Percentile, found->Low,
                          found->High};
}

}  // namespace hokc
