#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/TimeMark.h"
#include "results/DurableFiles.h"

namespace hokc {

inline constexpr std::string_view ClientCardsFileName = "clients.csv";
inline constexpr std::string_view DamagedClientCardsFileName = "clients.csv.damaged";

// What the psychologist knows of the person behind an examination code.
struct ClientCard {
    std::string Code;
    std::string Name;
    std::string BirthDate;  // YYYY-MM-DD or empty
    std::string Sex;        // "м", "ж" or empty
    std::string Education;  // one of EducationLevels() as a rule, any text allowed
    std::string EducationNote;
    std::string Examiner;
    std::string Referral;
    std::string Notes;

    bool operator==(const ClientCard&) const = default;
};

// The card's fields other than the code, in the file's column order.
enum class ClientCardField {
    Name,
    BirthDate,
    Sex,
    Education,
    EducationNote,
    Examiner,
    Referral,
    Notes
};
inline constexpr int ClientCardFieldCount = 8;
std::string& FieldOf(ClientCard& card, ClientCardField field);
const std::string& FieldOf(const ClientCard& card, ClientCardField field);
// How the desk names the field to the psychologist ("дата рождения").
std::string_view ClientCardFieldTitle(ClientCardField field);

// The fixed list offered for the education field.
std::span<const std::string_view> EducationLevels();

// The byte-order mark and the header row, CRLF-terminated.
std::string ClientCardsHeader();
// One row, CRLF-terminated.
std::string FormatClientCard(const ClientCard& card);

struct ClientCardsProblem {
    int Line = 0;  // the file's row, 1 for the header; 0 for the file as a whole
    std::string Reason;
};

struct ClientCardsFile {
    std::vector<ClientCard> Cards;             // in the file's order
    std::vector<ClientCardsProblem> Problems;  // rows not taken, with the reason; a foreign header
    bool Missing = false;                      // no such file (no cards yet)
    std::string Error;                         // the file is there but cannot be read

    // Whether a save must set the file's present text aside first: it holds something that the
    // cards alone would not write back.
    bool Damaged() const { return !Problems.empty(); }
    const ClientCard* Find(std::string_view code) const;
};

// Reads the cards of a text as the file holds it. A row that cannot be taken (a wrong number of
// fields, no code, a code met before, a date or sex that is neither empty nor readable, a row cut
// off before its line end) is left out and named in Problems; a header that is not the cards'
// one makes the whole text a problem. Dates written by a spreadsheet as DD.MM.YYYY are taken as
// YYYY-MM-DD, "М"/"Ж" as "м"/"ж".
ClientCardsFile ParseClientCards(std::string_view text);

// Reads the file with a shared read: never waits for or takes the savers' lock.
ClientCardsFile ReadClientCards(const std::filesystem::path& file);

// One card as the desk had it when the psychologist began to edit (Before; only the Code set for
// a new card) and as it is to be saved (After).
struct ClientCardEdit {
    ClientCard Before;
    ClientCard After;
};

// A field that another desk changed while this one edited it too: After's value was saved.
struct ClientCardConflict {
    std::string Code;
    ClientCardField Field = ClientCardField::Name;
    std::string Theirs;
    std::string Mine;
};

struct ClientCardsSave {
    bool Ok = false;
    std::string Error;                          // why nothing was saved
    std::vector<ClientCardConflict> Conflicts;  // both changed the field; this save's value kept
    std::filesystem::path SetAside;             // where a damaged file's text went, when it did
    std::vector<ClientCardsProblem> SetAsideProblems;  // what was wrong with it
    ClientCardsFile Saved;                             // the cards as the file now holds them
};

// Saves the edits into the folder's clients.csv: under the file's lock it re-reads the file,
// applies to each card only the fields this desk changed (a field changed here and by another
// desk since takes this desk's value and is reported), writes the whole to a new file and puts
// that in place of the old one. A file with problems is first appended whole to
// clients.csv.damaged, never dropped silently.
ClientCardsSave SaveClientCards(DurableFiles& files, const std::filesystem::path& folder,
                                std::span<const ClientCardEdit> edits);

// A date "YYYY-MM-DD" (a date and time "YYYY-MM-DDTHH:MM:SS" too) as a date; nothing when it is
// not a real date.
std::optional<LocalDateTime> ParseIsoDate(std::string_view text);

struct Age {
    int Years = 0;
    int Months = 0;
    bool operator==(const Age&) const = default;
};

// Whole years and months from the birth date to the examination's date; a month is complete on
// the birth date's day, or on the month's last day when it has no such day. Nothing when the birth
// date is empty or unreadable or after the examination.
std::optional<Age> AgeAt(std::string_view birthDate, const LocalDateTime& examinationDate);
std::optional<Age> AgeAt(std::string_view birthDate, std::string_view examinationDate);

}  // namespace hokc
