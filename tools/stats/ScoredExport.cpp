/*
 * Builds the scored CSV matrix of examinations for statistics software. PersonsOf first makes one
 * ExportPerson per row, in row order, from the client-cards file. ScoredMatrixCsv then pairs rows
 * and persons by index and writes one line per examination, scoring each answer against the key.
 */
#include "ScoredExport.h"

#include "core/NumberFormat.h"
#include "results/ClientCards.h"
#include "results/Csv.h"

namespace hokc {

std::vector<ExportPerson> PersonsOf(const std::vector<const RegisterExamination*>& rows,
                                    const std::filesystem::path& clientCardsFile) {
    // One empty entry per row up front keeps the result aligned with rows by index, even with no
    // cards at all or no card for a row.
    std::vector<ExportPerson> persons(rows.size());
    const ClientCardsFile cards = ReadClientCards(clientCardsFile);
    if (cards.Cards.empty())
        return persons;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const ClientCard* card = cards.Find(rows[r]->Code);
        if (!card)
            continue;
        // Age is taken at the examination's start. When AgeAt yields nothing, the age stays empty
        // but the sex is still filled in.
        if (const std::optional<Age> age = AgeAt(card->BirthDate, rows[r]->Start))
            persons[r].AgeYears = age->Years;
        persons[r].Sex = card->Sex;
    }
    return persons;
}

std::string ScoredMatrixCsv(const std::vector<const RegisterExamination*>& rows,
                            const std::vector<ExportPerson>& persons, const AnswerKey& key,
                            const std::string& decimalSeparator) {
    std::string s =
        "\xEF\xBB\xBF"
        "code;date;age;sex;edition;status";
    // All item columns come first, then all time columns: item_1 … item_N, then time_1 … time_N.
    for (const char* prefix : {";item_", ";time_"}) {
        for (int task = 1; task <= TaskCount; ++task)
            s += prefix + std::to_string(task);
    }
    s += "\r\n";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const RegisterExamination& row = *rows[r];
        // If persons is shorter than rows, the extra rows get empty age and sex.
        const ExportPerson* person = r < persons.size() ? &persons[r] : nullptr;
        s += CsvField(row.Code, ';') + ';' + CsvField(row.Start.substr(0, 10), ';') + ';' +
             (person && person->AgeYears ? std::to_string(*person->AgeYears) : std::string()) +
             ';' + (person ? person->Sex : std::string()) + ';' + CsvField(row.Edition, ';') + ';' +
             (row.Recovered ? "recovered" : "finished");
        for (int i = 0; i < TaskCount; ++i) {
            s += ';';
            // Each task cell is NA when the task was never shown, empty when the answer is −1, and
            // otherwise 1 or 0 by comparison with the key entry of task i + 1.
            if (!row.Presented(i))
                s += "NA";
            else if (row.Answers[std::size_t(i)] != -1)
                s += row.Answers[std::size_t(i)] == key.Entry(i + 1) ? '1' : '0';
        }
        for (int i = 0; i < TaskCount; ++i) {
            s += ';';
            s += row.Presented(i) ? FormatFixed(row.Time(i), 0, 3, decimalSeparator) : "NA";
        }
        s += "\r\n";
    }
    return s;
}

}  // namespace hokc
