/*
 * Checks the client card file from end to end. Its header starts with a UTF-8 byte order mark, and
 * each CRLF row has nine fields split by semicolons. Texts guarded against spreadsheets must still
 * come back as written, bad rows are named by line, spreadsheet forms of dates and sex letters are
 * taken, and ages are given in years and months. The ClientCardsSaving fixture points
 * SaveClientCards at a temporary folder through FaultyFiles and reads back its clients.csv, so
 * that saves can be merged with another desk's, made to fail, or meet a damaged or half-written
 * file.
 */
#include "results/ClientCards.h"

#include <gtest/gtest.h>

#include "ResultsTestSupport.h"
#include "results/Csv.h"

namespace hokc {

// Lets gtest print a card in failure messages, with its fields joined by '|' in the order of the
// file's columns.
void PrintTo(const ClientCard& c, std::ostream* out) {
    *out << "{" << c.Code << "|" << c.Name << "|" << c.BirthDate << "|" << c.Sex << "|"
         << c.Education << "|" << c.EducationNote << "|" << c.Examiner << "|" << c.Referral << "|"
         << c.Notes << "}";
}
void PrintTo(const Age& a, std::ostream* out) {
    *out << a.Years << " y " << a.Months << " m";
}

namespace {

using namespace testing;

// A card with only a code and a name. It serves both as an expected card and as the 'before' side
// of an edit.
ClientCard Card(std::string code, std::string name = {}) {
    ClientCard card;
    card.Code = std::move(code);
    card.Name = std::move(name);
    return card;
}

using Cards = std::vector<ClientCard>;

std::string FileOf(const std::vector<std::string>& rows) {
    std::string text = ClientCardsHeader();
    for (const std::string& row : rows)
        text += row + "\r\n";
    return text;
}

// Texts a person types and a spreadsheet could misread come back from the file as they went in.
TEST(ClientCards, EveryTextComesBackFromTheFileAsWritten) {
    // The fields go in column order. They hold a leading minus, equals sign, apostrophe and at
    // sign, the separator, quotes, a tab and mixed line breaks.
    ClientCard tricky{
        "-5",      "Иванова; Анна \"Аня\"",          "1990-03-05", "ж", "высшее", "=СУММ(A1)",
        "'Петров", "строка 1\r\nстрока 2\nстрока 3", "@заметка\t"};
    ClientCard plain = Card("A-17", "Петров П.П.");
    const std::string text =
        ClientCardsHeader() + FormatClientCard(tricky) + FormatClientCard(plain);
    EXPECT_TRUE(
        text.starts_with("\xEF\xBB\xBF"
                         "code;name;birth_date;sex;education;education_note;examiner;"
                         "referral;notes\r\n"));
    // Drops the three byte order mark bytes, so the plain CSV reader sees the header as record 0
    // and the tricky card as record 1.
    const auto records = ParseCsv(text.substr(3), ';');
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1][0], "'-5") << "no formula for a spreadsheet";
    EXPECT_EQ(records[1][5], "'=СУММ(A1)");

    // The equality below needs the apostrophe added before "-5" and "=СУММ(A1)" to come off again,
    // while the one typed in "'Петров" stays.
    const ClientCardsFile file = ParseClientCards(text);
    EXPECT_TRUE(file.Problems.empty());
    EXPECT_EQ(file.Cards, Cards({tricky, plain}));
}

struct BadRowCase {
    std::string Row;
    std::string Reason;
};

// A row that cannot be taken is named with its reason; the rows around it are read.
TEST(ClientCards, BadRowsAreNamedAndTheOthersRead) {
    const std::vector<BadRowCase> cases = {
        {"B-1;Сидоров;;м;;;;", "8 полей вместо 9"},
        {";Без кода;;;;;;;", "нет кода"},
        {"A-1;Другой;;;;;;;", "код «A-1» уже встречался выше"},
        {"B-2;Сидоров;1990-02-30;;;;;;", "дата рождения «1990-02-30»"},
        {"B-3;Сидоров;вчера;;;;;;", "дата рождения «вчера»"},
        {"B-4;Сидоров;;муж;;;;;", "пол «муж»"},
    };
    for (const BadRowCase& c : cases) {
        SCOPED_TRACE(c.Row);
        const ClientCardsFile file =
            ParseClientCards(FileOf({"A-1;Первый;;;;;;;", c.Row, "", "A-2;Второй;;;;;;;"}));
        EXPECT_EQ(file.Cards, Cards({Card("A-1", "Первый"), Card("A-2", "Второй")}));
        ASSERT_EQ(file.Problems.size(), 1u);
        EXPECT_EQ(file.Problems[0].Line, 3);
        EXPECT_NE(file.Problems[0].Reason.find(c.Reason), std::string::npos)
            << file.Problems[0].Reason;
        EXPECT_TRUE(file.Damaged());
    }
}

TEST(ClientCards, ATornLastRowAndAForeignFileAreProblemsNotCards) {
    ClientCardsFile torn = ParseClientCards(FileOf({"A-1;Первый;;;;;;;"}) + "A-2;Вто");
    EXPECT_EQ(torn.Cards, Cards({Card("A-1", "Первый")}));
    ASSERT_EQ(torn.Problems.size(), 1u);
    EXPECT_EQ(torn.Problems[0].Line, 3);

    for (const std::string& foreign :
         {std::string("\xEF\xBB\xBFstart;code;name\r\n1;2;3\r\n"),
          std::string("code,name\nA-1,x\n"), std::string("just some text")}) {
        const ClientCardsFile file = ParseClientCards(foreign);
        EXPECT_TRUE(file.Cards.empty()) << foreign;
        ASSERT_EQ(file.Problems.size(), 1u) << foreign;
        EXPECT_EQ(file.Problems[0].Line, 0);
    }
    // What the first save's lock leaves for an instant: no cards, nothing wrong.
    EXPECT_FALSE(ParseClientCards("").Damaged());
}

// A D.M.YYYY date, even with one-digit parts, becomes YYYY-MM-DD, so 5.3.1990 gives 1990-03-05.
// Sex letters are trimmed of spaces and lowercased.
TEST(ClientCards, WhatASpreadsheetWritesBackIsTakenInTheFilesForm) {
    const ClientCardsFile file =
        ParseClientCards(FileOf({"A-1;;5.3.1990;Ж;;;;;", "A-2;;29.02.2000; М ;;;;;"}));
    EXPECT_TRUE(file.Problems.empty());
    ASSERT_EQ(file.Cards.size(), 2u);
    EXPECT_EQ(file.Cards[0].BirthDate, "1990-03-05");
    EXPECT_EQ(file.Cards[0].Sex, "ж");
    EXPECT_EQ(file.Cards[1].BirthDate, "2000-02-29");
    EXPECT_EQ(file.Cards[1].Sex, "м");
}

TEST(ClientCards, AgeInWholeYearsAndMonths) {
    struct Case {
        std::string Birth, At;
        std::optional<Age> Expected;
    };
    // 1990-03-05 at 2026-03-04 is one day short of 36 years, so 35 years 11 months. A birthday on
    // 29 February counts as reached on 28 February in 2001, but not in the leap year 2004.
    const std::vector<Case> cases = {
        {"1990-03-05", "2026-03-05", Age{36, 0}},
        {"1990-03-05", "2026-03-04", Age{35, 11}},
        {"1990-03-05", "2026-12-15T10:20:00", Age{36, 9}},
        {"2000-01-31", "2000-02-28", Age{0, 0}},
        {"2000-01-31", "2000-02-29", Age{0, 1}},  // February has no 31st: its last day counts
        {"2000-02-29", "2001-02-28", Age{1, 0}},
        {"2000-02-29", "2004-02-28", Age{3, 11}},
        {"2026-03-05", "2026-03-05", Age{0, 0}},
        {"2026-03-05", "2026-03-04", std::nullopt},  // born after the examination
        {"", "2026-03-04", std::nullopt},
        {"1990-13-01", "2026-03-04", std::nullopt},
        {"1990-03-05", "04.03.2026", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgeAt(c.Birth, c.At), c.Expected) << c.Birth << " at " << c.At;
}

// Saves are given the folder, and the code under test finds clients.csv there. Each edit is a
// {before, after} pair of cards.
class ClientCardsSaving : public ::testing::Test {
protected:
    ClientCardsSave Save(std::vector<ClientCardEdit> edits) {
        return SaveClientCards(files, temp.Path(), edits);
    }
    ClientCardsFile Read() { return ReadClientCards(file); }

    TempFolder temp;
    // Built from temp, which works only because temp is declared, and so constructed, first.
    fs::path file = temp / "clients.csv";
    FaultyFiles files;
};

// Creating the file from an edit of an empty card leaves no .new or .damaged file behind.
TEST_F(ClientCardsSaving, TheFirstCardMakesTheFile) {
    EXPECT_TRUE(Read().Missing);
    ClientCard card = Card("A-17", "Петров П.П.");
    card.BirthDate = "1990-03-05";
    const ClientCardsSave save = Save({{Card("A-17"), card}});
    ASSERT_TRUE(save.Ok) << save.Error;
    EXPECT_EQ(save.Saved.Cards, Cards({card}));
    EXPECT_EQ(ReadText(file), ClientCardsHeader() + FormatClientCard(card));
    EXPECT_FALSE(fs::exists(temp / "clients.csv.new"));
    EXPECT_FALSE(fs::exists(temp / "clients.csv.damaged"));
}

// Another desk saved since this one read the card: its fields stay, this desk's changes are laid
// over them, and a field both changed is named with both values.
TEST_F(ClientCardsSaving, AnotherDesksChangesStayAndAFieldBothChangedIsNamed) {
    // A-17 is created first. A second desk then changes Examiner and Notes and adds B-1, and the
    // third save starts from the stale 'before'.
    ClientCard before = Card("A-17", "Петров");
    before.Notes = "первое";
    ASSERT_TRUE(Save({{Card("A-17"), before}}).Ok);

    ClientCard theirs = before;
    theirs.Examiner = "Смирнова";
    theirs.Notes = "их заметка";
    ASSERT_TRUE(Save({{before, theirs}, {Card("B-1"), Card("B-1", "Другой")}}).Ok);

    ClientCard mine = before;
    mine.Name = "Петров П.П.";
    mine.Notes = "моя заметка";
    const ClientCardsSave save = Save({{before, mine}});
    ASSERT_TRUE(save.Ok) << save.Error;
    // This desk's Name and Notes win and the other desk's Examiner stays. Only Notes, which both
    // changed, is reported.
    ClientCard merged = mine;
    merged.Examiner = "Смирнова";
    EXPECT_EQ(Read().Cards, Cards({merged, Card("B-1", "Другой")}));
    ASSERT_EQ(save.Conflicts.size(), 1u);
    EXPECT_EQ(save.Conflicts[0].Code, "A-17");
    EXPECT_EQ(save.Conflicts[0].Field, ClientCardField::Notes);
    EXPECT_EQ(save.Conflicts[0].Theirs, "их заметка");
    EXPECT_EQ(save.Conflicts[0].Mine, "моя заметка");
    EXPECT_EQ(ClientCardFieldTitle(save.Conflicts[0].Field), "заметки");
}

// A file with a bad row or of another program is kept whole beside the cards, never dropped.
TEST_F(ClientCardsSaving, ADamagedFileIsSetAsideBeforeTheSave) {
    const std::string damaged = FileOf({"A-1;Первый;;;;;;;", "A-2;Второй;31.31.1990;;;;;;"});
    WriteText(file, damaged);
    const ClientCardsSave save = Save({{Card("C-3"), Card("C-3", "Третий")}});
    ASSERT_TRUE(save.Ok) << save.Error;
    EXPECT_EQ(save.SetAside, temp / "clients.csv.damaged");
    ASSERT_EQ(save.SetAsideProblems.size(), 1u);
    EXPECT_EQ(save.SetAsideProblems[0].Line, 3);
    EXPECT_EQ(ReadText(temp / "clients.csv.damaged"), damaged);
    const ClientCardsFile now = Read();
    EXPECT_TRUE(now.Problems.empty());
    EXPECT_EQ(now.Cards, Cards({Card("A-1", "Первый"), Card("C-3", "Третий")}));

    // A clean file is not set aside again.
    EXPECT_TRUE(Save({{Card("C-3", "Третий"), Card("C-3", "Третий Т.")}}).SetAside.empty());
    EXPECT_EQ(ReadText(temp / "clients.csv.damaged"), damaged);
}

TEST_F(ClientCardsSaving, AFailedSaveLeavesTheFileAsItWas) {
    ASSERT_TRUE(Save({{Card("A-1"), Card("A-1", "Первый")}}).Ok);
    const std::string saved = ReadText(file);

    ClientCard badDate = Card("A-1", "Первый");
    badDate.BirthDate = "1990-02-30";
    ClientCardsSave save = Save({{Card("A-1", "Первый"), badDate}});
    EXPECT_FALSE(save.Ok);
    EXPECT_NE(save.Error.find("1990-02-30"), std::string::npos) << save.Error;
    EXPECT_FALSE(Save({{Card(""), Card("", "Без кода")}}).Ok);

    // From here on, every file operation on clients.csv fails.
    files.SetFault([&](const fs::path& path) { return path == file; });
    save = Save({{Card("A-1", "Первый"), Card("A-1", "Другое имя")}});
    EXPECT_FALSE(save.Ok);
    EXPECT_NE(save.Error.find("clients.csv"), std::string::npos) << save.Error;
    EXPECT_EQ(ReadText(file), saved);
}

// The new file was written but the program stopped before it took the old one's name, the first
// time, with only the empty file the lock made under that name.
TEST_F(ClientCardsSaving, ANewFileLeftByAStoppedFirstSaveIsTaken) {
    // An empty clients.csv lies beside a complete .new file. The save takes A-1 from the .new
    // file, adds B-2 and removes the .new file.
    WriteText(file, "");
    WriteText(temp / "clients.csv.new", FileOf({"A-1;Первый;;;;;;;"}));
    ASSERT_TRUE(Save({{Card("B-2"), Card("B-2", "Второй")}}).Ok);
    EXPECT_EQ(Read().Cards, Cards({Card("A-1", "Первый"), Card("B-2", "Второй")}));
    EXPECT_FALSE(fs::exists(temp / "clients.csv.new"));
}

}  // namespace
}  // namespace hokc
