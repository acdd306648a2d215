/*
 * Keeps client cards in a semicolon-separated file that starts with a byte-order mark and a fixed
 * header row, and converts between that text and ClientCard values. ParseClientCards turns text
 * into cards and names each row it refuses: a wrong field count, no code, a repeated code, or an
 * unreadable date or sex. ClientCardsHeader and FormatClientCard write the same layout back.
 * SaveClientCards joins these under the file's lock: it re-reads the file, sets a damaged text
 * aside, merges each edit field by field into the current cards, writes a whole new file and
 * renames it into place. ParseIsoDate and AgeAt turn stored birth dates into ages.
 */
#include "results/ClientCards.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "results/Csv.h"
#include "results/ResultsFolder.h"
#include "results/ResultsRegister.h"

namespace hokc {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr char kSeparator = ';';
constexpr std::string_view kNewSuffix = ".new";
// The header row's names: the code first, then one per ClientCardField in the enum's order.
// ParseClientCards matches cell f+1 to AllFields[f], so this array, AllFields and the enum must
// keep the same order.
constexpr std::array<std::string_view, 1 + ClientCardFieldCount> kColumns = {
    "code",           "name",     "birth_date", "sex",  "education",
    "education_note", "examiner", "referral",   "notes"};
// Indexed by the field's enum value in ClientCardFieldTitle, so the titles follow the enum's
// order, from the name first to the notes last.
constexpr std::array<std::string_view, ClientCardFieldCount> kTitles = {
    "Ф. И. О.", "дата рождения",       "пол",    "образование", "образование подробнее",
    "психолог", "причина направления", "заметки"};
// Handed out by EducationLevels as the list to offer; saving and parsing never check the education
// text against it.
constexpr std::array<std::string_view, 7> kEducationLevels = {
    "начальное общее",
    "основное общее (9 классов)",
    "среднее общее (11 классов)",
    "среднее профессиональное",
    "неполное высшее",
    "высшее",
    "учёная степень",
};

// Every field but the code, in column order. Writing and reading both walk this array, so cell f+1
// of a row always belongs to AllFields[f].
constexpr ClientCardField AllFields[] = {ClientCardField::Name,          ClientCardField::BirthDate,
                                         ClientCardField::Sex,           ClientCardField::Education,
                                         ClientCardField::EducationNote, ClientCardField::Examiner,
                                         ClientCardField::Referral,      ClientCardField::Notes};

// A leading apostrophe keeps a spreadsheet from taking a text for a formula; a text that begins
// with one gets another, so that reading removes exactly one.
std::string CellText(std::string_view text) {
    if (text.starts_with('\''))
        return std::string(1, '\'').append(text);
    return SpreadsheetText(text);
}

// Removes one leading apostrophe, undoing CellText's doubling: a stored "'x" is written as "''x"
// and read back as "'x".
std::string FromCell(std::string text) {
    if (text.starts_with('\''))
        text.erase(0, 1);
    return text;
}

// Drops spaces and tabs at both ends; an all-blank text gives an empty view. Once first is found,
// find_last_not_of cannot return npos.
std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// True only for a non-empty run of ASCII digits, so an empty part such as the day in ".03.1990" is
// refused.
bool Digits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return !text.empty();
}

// Reads a run that Digits has already checked. Callers pass at most four digits, so the int cannot
// overflow.
int Number(std::string_view digits) {
    int value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// The month must be 1..12 because it indexes kDays; MakeDate checks the month before it calls
// this. Leap years follow the Gregorian rule, so February has 29 days in 2000 and 28 in 1900.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// A date with only Year, Month and Day set. Gives nothing when the year is below 1 or the day does
// not exist, for example 2023-02-29.
std::optional<LocalDateTime> MakeDate(int year, int month, int day) {
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return std::nullopt;
    LocalDateTime date;
    date.Year = year;
    date.Month = month;
    date.Day = day;
    return date;
}

std::string IsoDate(const LocalDateTime& date) {
    char text[40];  // room for any int, as the compiler checks
    // Zero-padded, so year 1990, month 3, day 5 becomes 1990-03-05.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.Year, date.Month, date.Day);
    return text;
}

// The birth date as the file keeps it; DD.MM.YYYY is what a spreadsheet writes back.
std::optional<std::string> NormalBirthDate(std::string_view text) {
    text = Trimmed(text);
    if (text.empty())
        return std::string();
    // Only the exact ISO shape is kept verbatim, and only when ParseIsoDate accepts it. Any other
    // text must contain two dots to be read.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        if (ParseIsoDate(text))
            return std::string(text);
        return std::nullopt;
    }
    // Splits at the first two dots, so a third dot ends up in the year part and fails its digit
    // check. For example "5.3.1990" gives 1990-03-05.
    const std::size_t dot1 = text.find('.');
    const std::size_t dot2 = dot1 == text.npos ? text.npos : text.find('.', dot1 + 1);
    if (dot2 == text.npos)
        return std::nullopt;
    const std::string_view day = text.substr(0, dot1);
    const std::string_view month = text.substr(dot1 + 1, dot2 - dot1 - 1);
    const std::string_view year = text.substr(dot2 + 1);
    // The day and month take one or two digits and the year exactly four, so "5.3.90" is refused.
    if (!Digits(day) || day.size() > 2 || !Digits(month) || month.size() > 2 || !Digits(year) ||
        year.size() != 4)
        return std::nullopt;
    const auto date = MakeDate(Number(year), Number(month), Number(day));
    if (!date)
        return std::nullopt;
    return IsoDate(*date);
}

std::optional<std::string> NormalSex(std::string_view text) {
    text = Trimmed(text);
    // An empty value stays empty: an unknown sex is allowed.
    if (text.empty() || text == "м" || text == "ж")
        return std::string(text);
    // The capital letters are accepted and stored in lower case.
    if (text == "М")
        return std::string("м");
    if (text == "Ж")
        return std::string("ж");
    return std::nullopt;
}

// The card's date and sex in the file's form; the reason when one cannot be read.
std::string Normalize(ClientCard& card) {
    const auto date = NormalBirthDate(card.BirthDate);
    if (!date)
        return "дата рождения «" + card.BirthDate + "» не читается как ГГГГ-ММ-ДД";
    const auto sex = NormalSex(card.Sex);
    if (!sex)
        return "пол «" + card.Sex + "»: нужно «м», «ж» или пусто";
    // Assigned only after both checks pass, so a refused card keeps the text it came with, and the
    // messages above quote that text.
    card.BirthDate = *date;
    card.Sex = *sex;
    return {};
}

}  // namespace

// Every enum value has its own case. Notes breaks out to the final return, so every path returns a
// reference.
std::string& FieldOf(ClientCard& card, ClientCardField field) {
    switch (field) {
        case ClientCardField::Name:
            return card.Name;
        case ClientCardField::BirthDate:
            return card.BirthDate;
        case ClientCardField::Sex:
            return card.Sex;
        case ClientCardField::Education:
            return card.Education;
        case ClientCardField::EducationNote:
            return card.EducationNote;
        case ClientCardField::Examiner:
            return card.Examiner;
        case ClientCardField::Referral:
            return card.Referral;
        case ClientCardField::Notes:
            break;
    }
    return card.Notes;
}

const std::string& FieldOf(const ClientCard& card, ClientCardField field) {
    // Reuses the mutable overload's switch; the reference handed back is const, so the card is
    // only read.
    return FieldOf(const_cast<ClientCard&>(card), field);
}

std::string_view ClientCardFieldTitle(ClientCardField field) {
    return kTitles[std::size_t(field)];
}

std::span<const std::string_view> EducationLevels() {
    return kEducationLevels;
}

std::string ClientCardsHeader() {
    // Joins the names with the separator and no quoting, since none of them holds a character that
    // CsvField would quote.
    std::string header(kBom);
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        if (i > 0)
            header += kSeparator;
        header += kColumns[i];
    }
    return header + "\r\n";
}

std::string FormatClientCard(const ClientCard& card) {
    // The code and each field pass through CellText and then CsvField. For example, a note holding
    // a semicolon or a line break is quoted, and any quotes in it are doubled.
    std::string row = CsvField(CellText(card.Code), kSeparator);
    for (ClientCardField field : AllFields) {
        row += kSeparator;
        row += CsvField(CellText(FieldOf(card, field)), kSeparator);
    }
    return row + "\r\n";
}

// Returns the first card whose code matches exactly, with no trimming. ParseClientCards uses it to
// refuse later duplicates, so a parsed file holds each code only once.
const ClientCard* ClientCardsFile::Find(std::string_view code) const {
    for (const ClientCard& card : Cards) {
        if (card.Code == code)
            return &card;
    }
    return nullptr;
}

ClientCardsFile ParseClientCards(std::string_view text) {
    ClientCardsFile file;
    // The byte-order mark that ClientCardsHeader writes is dropped before the header is compared.
    // An empty text is not a problem and gives no cards.
    if (text.starts_with(kBom))
        text.remove_prefix(kBom.size());
    if (text.empty())
        return file;
    // Only the text up to the last line break outside quotes is parsed, so a tail cut off mid-row
    // is reported at the end rather than read as a short record. A text with no line break at all
    // therefore gives no records and is reported as not a cards file.
    const std::size_t complete = CompleteRecordsLength(text);
    const auto records = ParseCsv(text.substr(0, complete), kSeparator);
    const bool header = !records.empty() && records[0].size() == kColumns.size() &&
                        std::equal(kColumns.begin(), kColumns.end(), records[0].begin());
    if (!header) {
        const std::string_view first = text.substr(0, text.find_first_of("\r\n"));
        file.Problems.push_back({0, "не файл карточек клиентов: первая строка «" +
                                        std::string(first.substr(0, 80)) + "»"});
        return file;
    }
    for (std::size_t i = 1; i < records.size(); ++i) {
        const std::vector<std::string>& record = records[i];
        // Record i is row i+1, because the header is row 1. A row whose cell holds a quoted line
        // break still counts as one row.
        const int line = int(i) + 1;
        // A blank line parses as one empty field and is skipped without a problem.
        if (record.size() == 1 && record[0].empty())
            continue;
        if (record.size() != kColumns.size()) {
            file.Problems.push_back({line, std::to_string(record.size()) + " полей вместо " +
                                               std::to_string(kColumns.size())});
            continue;
        }
        ClientCard card;
        // Each cell loses one leading apostrophe before the code check, the duplicate search and
        // Normalize look at it.
        card.Code = FromCell(record[0]);
        for (std::size_t f = 0; f < ClientCardFieldCount; ++f)
            FieldOf(card, AllFields[f]) = FromCell(record[f + 1]);
        if (Trimmed(card.Code).empty()) {
            file.Problems.push_back({line, "нет кода"});
            continue;
        }
        // The first row with a code wins. A later row with the same code is named as a problem and
        // stays only in the file's text, which a save then sets aside.
        if (file.Find(card.Code)) {
            file.Problems.push_back({line, "код «" + card.Code + "» уже встречался выше"});
            continue;
        }
        if (std::string reason = Normalize(card); !reason.empty()) {
            file.Problems.push_back({line, std::move(reason)});
            continue;
        }
        file.Cards.push_back(std::move(card));
    }
    if (complete != text.size())
        file.Problems.push_back({int(records.size()) + 1, "строка оборвана, нет её конца"});
    return file;
}

ClientCardsFile ReadClientCards(const fs::path& file) {
    std::string text;
    bool missing = false;
    std::string error;
    // When the read fails, only Error is set and nothing is parsed. Otherwise the text is parsed
    // and Missing is copied from the read.
    if (!ReadWholeFile(file, text, missing, error)) {
        ClientCardsFile result;
        result.Error = error;
        return result;
    }
    ClientCardsFile result = ParseClientCards(text);
    result.Missing = missing;
    return result;
}

ClientCardsSave SaveClientCards(DurableFiles& files, const fs::path& folder,
                                std::span<const ClientCardEdit> edits) {
    ClientCardsSave save;
    std::vector<ClientCard> after;
    // Every edit is checked and normalized before the file is touched, so a single bad card leaves
    // the file as it was and Error names that card.
    for (const ClientCardEdit& edit : edits) {
        ClientCard card = edit.After;
        if (Trimmed(card.Code).empty()) {
            save.Error = "у карточки нет кода";
            return save;
        }
        if (std::string reason = Normalize(card); !reason.empty()) {
            save.Error = card.Code + ": " + reason;
            return save;
        }
        after.push_back(std::move(card));
    }

    const fs::path file = folder / ClientCardsFileName;
    fs::path fresh = file;
    fresh += kNewSuffix;
    std::unique_ptr<LockedFile> locked;
    std::string error;
    // OpenOrCreate waits for the lock, so two saves run one after the other, and the later one
    // merges into what the earlier one wrote.
    const auto status = files.Lock(file, DurableFiles::LockMode::OpenOrCreate, locked, error);
    if (status != DurableFiles::Status::Ok) {
        save.Error = PathText(file) + ": " + error;
        return save;
    }
    std::string text;
    // Reads through the locked handle, so the text is that of the very file the lock holds.
    if (!locked->ReadAll(text, error)) {
        save.Error = PathText(file) + ": " + error;
        return save;
    }
    std::error_code ec;
    // An empty file beside a new one: a save stopped between the two names; the new one is whole.
    if (text.empty() && fs::exists(fresh, ec)) {
        bool missing = false;
        std::string ignored;
        ReadWholeFile(fresh, text, missing, ignored);
        if (!ParseClientCards(text).Problems.empty())
            text.clear();
    }
    ClientCardsFile current = ParseClientCards(text);
    // A text with problems is appended whole to the damaged file before anything is replaced,
    // because a rewrite from the cards alone would lose the rows that were not taken.
    // SetAsideProblems tells the caller why.
    if (current.Damaged()) {
        const fs::path damaged = folder / DamagedClientCardsFileName;
        const std::string_view piece = text;
        if (files.Write(damaged, DurableFiles::Mode::CreateOrAppend, {&piece, 1}, true, error) !=
            DurableFiles::Status::Ok) {
            save.Error = PathText(damaged) + ": " + error;
            return save;
        }
        save.SetAside = damaged;
        save.SetAsideProblems = current.Problems;
    }

    std::vector<ClientCard> cards = std::move(current.Cards);
    // A three-way merge against Before. Example: Before "a", this desk "b", file "c" is reported
    // as a conflict and saved as "b". If the file already holds "b", or this desk left the field
    // at "a", nothing changes.
    for (std::size_t i = 0; i < after.size(); ++i) {
        const ClientCard& before = edits[i].Before;
        const ClientCard& mine = after[i];
        auto it = std::find_if(cards.begin(), cards.end(),
                               [&](const ClientCard& c) { return c.Code == mine.Code; });
        // A code absent from the file adds the whole card. A second edit with the same code in one
        // save then finds that card and merges into it.
        if (it == cards.end()) {
            cards.push_back(mine);
            continue;
        }
        for (ClientCardField field : AllFields) {
            const std::string& base = FieldOf(before, field);
            const std::string& value = FieldOf(mine, field);
            std::string& theirs = FieldOf(*it, field);
            if (value == base || theirs == value)
                continue;
            if (theirs != base)
                save.Conflicts.push_back({mine.Code, field, theirs, value});
            theirs = value;
        }
    }

    // The whole file is rewritten from the merged cards in the file's order, with new cards last.
    std::string whole = ClientCardsHeader();
    for (const ClientCard& card : cards)
        whole += FormatClientCard(card);
    fs::remove(fresh, ec);  // one left by a crash: nobody makes it without the lock
    const std::string_view piece = whole;
    // CreateNew with sync makes the new text durable under the .new name before it takes the real
    // name. On failure the partial file is removed and the old file is untouched.
    if (files.Write(fresh, DurableFiles::Mode::CreateNew, {&piece, 1}, true, error) !=
        DurableFiles::Status::Ok) {
        fs::remove(fresh, ec);
        save.Error = PathText(fresh) + ": " + error;
        return save;
    }
    // Replace keeps the new text whole under one of the two names whatever the moment of a crash,
    // and the empty-file check above recovers it from there. SyncFolder makes the rename durable.
    if (!files.Replace(fresh, file, error) || !files.SyncFolder(folder, error)) {
        save.Error = PathText(file) + ": " + error;
        return save;
    }
    save.Ok = true;
    // Saved holds only the cards: its Problems stay empty even when a damaged text was set aside.
    save.Saved.Cards = std::move(cards);
    return save;
}

std::optional<LocalDateTime> ParseIsoDate(std::string_view text) {
    // Only the first ten characters are checked. After a T or a space anything may follow, so
    // "2020-01-02T99" still gives 2020-01-02.
    if (text.size() < 10 || (text.size() > 10 && text[10] != 'T' && text[10] != ' '))
        return std::nullopt;
    const std::string_view year = text.substr(0, 4);
    const std::string_view month = text.substr(5, 2);
    const std::string_view day = text.substr(8, 2);
    if (text[4] != '-' || text[7] != '-' || !Digits(year) || !Digits(month) || !Digits(day))
        return std::nullopt;
    return MakeDate(Number(year), Number(month), Number(day));
}

std::optional<Age> AgeAt(std::string_view birthDate, const LocalDateTime& examinationDate) {
    const auto birth = ParseIsoDate(birthDate);
    const LocalDateTime& at = examinationDate;
    // The examination date must itself be a real date, which also keeps DaysInMonth below within
    // range.
    if (!birth || !MakeDate(at.Year, at.Month, at.Day))
        return std::nullopt;
    // Counts calendar months and takes one back when the day has not yet come. Born 2010-05-20 and
    // examined 2020-05-19 gives 120-1=119 months, so 9 years 11 months. Born 2000-01-31 and
    // examined 2000-02-29 counts the month as reached, since the 29th is February's last day,
    // giving 0 years 1 month.
    int months = (at.Year - birth->Year) * 12 + (at.Month - birth->Month);
    const bool dayReached = at.Day >= birth->Day || at.Day == DaysInMonth(at.Year, at.Month);
    if (!dayReached)
        --months;
    // A birth after the examination gives a negative count and no age.
    if (months < 0)
        return std::nullopt;
    return Age{months / 12, months % 12};
}

std::optional<Age> AgeAt(std::string_view birthDate, std::string_view examinationDate) {
    // Only the date part of the examination text is read, so a date with a time also works.
    const auto at = ParseIsoDate(examinationDate);
    if (!at)
        return std::nullopt;
    return AgeAt(birthDate, *at);
}

}  // namespace hokc
