#include "ResultsTestSupport.h"
#include "results/Csv.h"
#include "results/ReportName.h"
#include "results/ResultsRegister.h"

namespace hokc {
namespace {

using namespace testing;

// An RFC 4180 reader of its own, so that the register is not only read back by the code that
// wrote it.
std::vector<std::vector<std::string>> ReadRfc4180(std::string text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    std::size_t i = 0;
    while (i < text.size()) {
        std::string& field = records.back().back();
        if (text[i] == '"' && field.empty()) {
            for (++i; i < text.size(); ++i) {
                if (text[i] == '"' && (i + 1 == text.size() || text[i + 1] != '"'))
                    break;
                if (text[i] == '"')
                    ++i;
                field += text[i];
            }
            ++i;
        } else if (text[i] == ';') {
            records.back().emplace_back();
            ++i;
        } else if (text.compare(i, 2, "\r\n") == 0) {
            records.emplace_back(1);
            i += 2;
        } else {
            field += text[i++];
        }
    }
    if (records.back().size() == 1 && records.back()[0].empty())
        records.pop_back();
    return records;
}

class Register : public ::testing::Test {
protected:
    TempFolder temp;
    fs::path folder = temp / "HOKC-Raven";
    fs::path file = folder / "results.csv";
    fs::path fresh = folder / "results.csv.new";
    // A row of the program's earlier versions and their register's header.
    const std::string oldRow =
        "2026-01-01T10:00:00;old;Старый С.С.;1,000;2,000;3;4;5;6,000;7,000;8,00" +
        std::string(120, ';') + "\r\n";
    const std::string oldHeader = "\xEF\xBB\xBF" + std::string(OldRegisterHeaderRow()) + "\r\n";

    // The upgraded register: the old row as it was under the new header, then the new rows; no
    // upgraded copy left beside it.
    std::vector<std::vector<std::string>> ExpectUpgraded(std::size_t rows) const {
        const std::string text = ReadText(file);
        EXPECT_TRUE(text.starts_with(RegisterHeader() + oldRow));
        EXPECT_FALSE(fs::exists(fresh));
        auto records = ReadRfc4180(text);
        EXPECT_EQ(records.size(), rows);
        return records;
    }
};

TEST_F(Register, RowsReadBackThroughAnRfc4180ReaderWithEveryColumnInPlace) {
    const PatternRegionalSettings russian = PatternRegionalSettings::Russian();
    LiveExamination live(folder, russian);
    live.Start("K;1", "Иванов \"Ваня\"; И.И.\nвторая строка\r\nтретья");
    live.RunTest(200);
    const TaskRecords firstTasks = live.exam.Tasks();
    live.Start(" =1+1", "\n-Петров");
    live.RunTest(20);
    live.recorder->Flush();

    const std::string text = ReadText(file);
    EXPECT_TRUE(
        text.starts_with("\xEF\xBB\xBF"
                         "start;code;name;instruction_seconds;"));
    const auto rows = ReadRfc4180(text);
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows)
        EXPECT_EQ(row.size(), 11u + 60u + 60u + 4u);
    EXPECT_EQ(rows[0][11], "answer_1");
    EXPECT_EQ(rows[0][130], "time_60");
    EXPECT_EQ((std::vector<std::string>{rows[0].begin() + 131, rows[0].end()}),
              (std::vector<std::string>{"report", "edition", "status", "station"}));
    EXPECT_EQ((std::vector<std::string>{rows[1].begin() + 131, rows[1].end()}),
              (std::vector<std::string>{"2026-03-05_09-05-07_K_1.txt", "7", "finished", ""}));

    const auto& row = rows[1];
    EXPECT_EQ(row[0], "2026-03-05T09:05:07");
    EXPECT_EQ(row[1], "K;1");
    // Control characters as the report writes them: blanks, so that both files tell one text.
    EXPECT_EQ(row[2], "Иванов \"Ваня\"; И.И. вторая строка  третья");
    EXPECT_EQ(row[3], "83,450");
    for (int task = 1; task <= TaskCount; ++task) {
        const TaskRecord& record = firstTasks[std::size_t(task - 1)];
        EXPECT_EQ(row[std::size_t(10 + task)], std::to_string(record.Answer));
        std::string time = row[std::size_t(70 + task)];
        ASSERT_EQ(time.find('.'), std::string::npos) << time;
        std::replace(time.begin(), time.end(), ',', '.');
        EXPECT_NEAR(std::stod(time), record.Time, 0.0005);
    }
    // A text a spreadsheet would run as a formula is kept as text.
    EXPECT_EQ(rows[2][1], "' =1+1");
    EXPECT_EQ(rows[2][2], "' -Петров");
}

// The code and the name in the register are the report's: every control character, DEL, C1
// control and line or paragraph separator a blank, whatever else stays; the formula guard after.
TEST(RegisterRow, CodeAndNameAreWrittenAsTheReportWritesThem) {
    const PatternRegionalSettings russian = PatternRegionalSettings::Russian();
    const std::pair<std::string, std::string> cases[] = {
        {"A\x01"
         "B\x1b[31mC\x7f"
         "D",
         "A B [31mC D"},
        {"N\xc2\x85N\xe2\x80\xa8N\xe2\x80\xa9N", "N N N N"},
        {"\t=1+1", "' =1+1"},
        {"\xc2\x85@SUM", "' @SUM"},
        {"Ёлкин-Палкин", "Ёлкин-Палкин"},
    };
    for (const auto& [typed, written] : cases) {
        RegisterRow row;
        row.Code = typed;
        row.Name = typed;
        const auto records = ParseCsv(FormatRegisterRow(row, russian), ';');
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].at(1), written) << typed;
        EXPECT_EQ(records[0].at(2), written) << typed;
        // A row of an earlier version, with the control characters as typed, is still found.
        std::string old = FormatRegisterRow(row, russian);
        RegisterRow same = row;
        same.Report.clear();
        EXPECT_TRUE(RegisterHasRow("header\r\n" + old, same)) << typed;
    }
}

TEST(SpreadsheetText, FormulasBehindBlanksAndLineBreaksAreKeptAsText) {
    const std::pair<std::string, std::string> cases[] = {
        {"=1+1", "'=1+1"}, {"+7", "'+7"},         {"-A", "'-A"},    {"@SUM", "'@SUM"},
        {"  =1", "'  =1"}, {"\r\n=1", "'\r\n=1"}, {"\t1", "'\t1"},  {"\rx", "'\rx"},
        {"A-17", "A-17"},  {"Петров", "Петров"},  {" x=1", " x=1"}, {"", ""},
        {"   ", "   "},    {"'=1", "'=1"},
    };
    for (const auto& [text, safe] : cases)
        EXPECT_EQ(SpreadsheetText(text), safe) << text;
}

// A register of an earlier version keeps every row as it was; the header gains the new columns
// before the first new row: the report, edition and status of the first versions with a register,
// and the workstation of the version before this one.
TEST_F(Register, AnEarlierRegisterGetsTheNewColumnsInItsHeader) {
    const PatternRegionalSettings russian = PatternRegionalSettings::Russian();
    const std::string withoutStation =
        "2026-01-02T10:00:00;mid;Средний С.С.;1,000;2,000;3;4;5;6,000;7,000;8,00" +
        std::string(120, ';') + ";2026-01-02_10-00-00_mid.txt;2;finished\r\n";
    const struct {
        std::string Header, Row;
        std::size_t Fields;
    } earlier[] = {
        {oldHeader, oldRow, 131},
        {oldHeader.substr(0, oldHeader.size() - 2) + ";report;edition;status\r\n", withoutStation,
         134},
    };
    for (const auto& e : earlier) {
        SCOPED_TRACE(e.Fields);
        fs::remove_all(folder);
        fs::create_directories(folder);
        WriteText(file, e.Header + e.Row);
        LiveExamination live(folder, russian);
        live.recorder->SetStation({"room-7", "test"});
        live.Start();
        live.RunTest(20);
        live.recorder->Flush();
        EXPECT_FALSE(live.recorder->HasUnsavedResults()) << live.recorder->FailureText();
        const std::string text = ReadText(file);
        EXPECT_TRUE(text.starts_with(RegisterHeader() + e.Row));
        EXPECT_FALSE(fs::exists(fresh));
        const auto rows = ReadRfc4180(text);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[1].size(), e.Fields);
        EXPECT_EQ(rows[2].size(), 135u);
        EXPECT_EQ(rows[2].back(), "room-7");
    }
}

// The old register cannot be replaced (another program holds it open without letting it go): it
// stays as it was, the upgraded copy beside it, and the row waits in its journal for the next
// start, which upgrades the register and appends it.
TEST_F(Register, AnOldRegisterThatCannotBeReplacedStaysAsItWas) {
    const PatternRegionalSettings russian = PatternRegionalSettings::Russian();
    fs::create_directories(folder);
    WriteText(file, oldHeader + oldRow);
    auto files = std::make_unique<FaultyFiles>();
    files->SetFault([&](const fs::path& f) { return f == file; });
    LiveExamination live(folder, russian, std::move(files));
    live.Start("1", "Первый");
    live.RunTest(10);
    EXPECT_TRUE(live.recorder->HasUnsavedResults());
    EXPECT_EQ(ReadText(file), oldHeader + oldRow);
    EXPECT_EQ(ReadText(fresh), RegisterHeader() + oldRow);
    live.recorder.reset();  // the program ends with its row still waiting

    LiveExamination next(folder, russian);
    EXPECT_EQ(next.recorder->RecoverInterrupted(next.key), 1);
    const auto rows = ExpectUpgraded(3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2][1], "1");
}

// A replace stopped halfway leaves the upgraded register under its new name only: the next row
// goes under it, not into a register begun afresh.
TEST_F(Register, AReplaceStoppedHalfwayIsFinishedBeforeTheNextRow) {
    const PatternRegionalSettings russian = PatternRegionalSettings::Russian();
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "an empty register" : "no register");
        fs::remove_all(folder);
        fs::create_directories(folder);
        WriteText(fresh, RegisterHeader() + oldRow);
        if (empty)
            WriteText(file, "");
        LiveExamination live(folder, russian);
        live.Start();
        live.RunTest(20);
        live.recorder->Flush();
        EXPECT_FALSE(live.recorder->HasUnsavedResults()) << live.recorder->FailureText();
        ExpectUpgraded(3);
    }
}

TEST_F(Register, EnglishSettingsGiveDecimalPoints) {
    const PatternRegionalSettings english = PatternRegionalSettings::English();
    LiveExamination live(folder, english);
    live.Start();
    live.RunTest(20);
    live.recorder->Flush();
    const auto rows = ReadRfc4180(ReadText(file));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][3], "83.450");
}

// Python's csv module is a reader of its own that spreadsheets' importers agree with; pandas
// is tried as well where it is installed.
TEST_F(Register, PythonReadsTheSameFields) {
    if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    const PatternRegionalSettings russian = PatternRegionalSettings::Russian();
    LiveExamination live(folder, russian);
    live.Start("K;1", "Иванов \"Ваня\"; И.И.\nвторая строка\r\nтретья");
    live.RunTest(200);
    live.recorder->Flush();

    const fs::path script = temp / "read.py";
    WriteText(script,
              "import csv, sys\n"
              "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
              "    for row in csv.reader(f, delimiter=';'):\n"
              "        print(' '.join('x' + field.encode('utf-8').hex() for field in row))\n"
              "try:\n"
              "    import pandas\n"
              "except ImportError:\n"
              "    sys.exit(0)\n"
              "frame = pandas.read_csv(sys.argv[1], sep=';', decimal=',')\n"
              "assert frame.shape == (1, 135), frame.shape\n"
              "assert frame['time_60'].dtype == 'float64'\n"
              "assert frame['answer_1'].dtype == 'int64'\n"
              "assert frame['name'][0] == sys.argv[2], frame['name'][0]\n"
              "print('pandas')\n");
    const CommandResult result =
        RunCommand("python3 '" + script.string() + "' '" + file.string() + "' '" +
                       "Иванов \"Ваня\"; И.И.\nвторая строка\r\nтретья" + "'",
                   temp.Path());
    ASSERT_EQ(result.Status, 0) << result.Err;
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : SplitLines(result.Out)) {
        if (line == "pandas")
            continue;
        rows.emplace_back();
        std::istringstream fields(line);
        for (std::string hex; fields >> hex;) {
            std::string field;
            for (std::size_t i = 1; i + 1 < hex.size(); i += 2)  // after the 'x' of an empty one
                field += char(std::stoi(hex.substr(i, 2), nullptr, 16));
            rows.back().push_back(field);
        }
    }
    EXPECT_EQ(rows, ReadRfc4180(ReadText(file)));
}

TEST_F(Register, ATornLastRowIsMovedAsideAndTheNextRowAppendsCleanly) {
    const std::string tails[] = {
        "2026-03-05T10:00:00;K;\"Name with\nbreak",  // cut inside quotes, after a line break
        "2026-03-05T10:00:00;K;Name;12,",            // cut inside a number
        std::string("2026-03-05T10:00:00;K;N;1\r"),  // cut between CR and LF
        std::string("\0\0\0\0", 4),                  // a block of zeros from a power cut
    };
    for (const std::string& tail : tails) {
        fs::remove_all(folder);
        const PatternRegionalSettings russian = PatternRegionalSettings::Russian();
        {
            LiveExamination live(folder, russian);
            live.Start("1", "Первый");
            live.RunTest(10);
        }
        const std::string intact = ReadText(file);
        WriteText(file, intact + tail);

        LiveExamination live(folder, russian);
        EXPECT_EQ(live.recorder->RecoverInterrupted(live.key), 0);
        EXPECT_EQ(ReadText(file), intact) << "earlier rows are never touched";
        EXPECT_EQ(ReadText(folder / "results.csv.damaged"), tail + "\r\n");
        live.Start("2", "Второй");
        live.RunTest(10);
        live.recorder->Flush();
        const auto rows = ReadRfc4180(ReadText(file));
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[2][1], "2");
        EXPECT_EQ(rows[2].size(), 135u);
        EXPECT_FALSE(live.recorder->HasUnsavedResults());
    }
}

// A full disk during the append: the half row that reached the file is cut off again, so the
// register is as it was; the next start finishes the examination from its journal.
TEST_F(Register, AFailedAppendLeavesTheRegisterAsItWas) {
    const PatternRegionalSettings russian = PatternRegionalSettings::Russian();
    auto files = std::make_unique<FaultyFiles>();
    FaultyFiles& faults = *files;
    LiveExamination live(folder, russian, std::move(files));
    live.Start("1", "Первый");
    live.RunTest(10);
    live.recorder->Flush();
    const std::string before = ReadText(file);
    faults.SetFault([](const fs::path& f) { return f.filename() == "results.csv"; });
    live.Start("2", "Второй");
    live.RunTest(10);
    EXPECT_TRUE(live.recorder->HasUnsavedResults());
    EXPECT_EQ(ReadText(file), before);
    faults.SetFault(nullptr);
    live.recorder.reset();  // the program ends with its row still waiting

    LiveExamination next(folder, russian);
    EXPECT_EQ(next.recorder->RecoverInterrupted(next.key), 1);
    const auto rows = ReadRfc4180(ReadText(file));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2][1], "2");
    EXPECT_EQ(rows[2][133], "finished");
    EXPECT_FALSE(fs::exists(folder / "results.csv.damaged"));
}

TEST_F(Register, ATornRegisterIsRepairedBeforeTheNextRowInTheSameSession) {
    const PatternRegionalSettings russian = PatternRegionalSettings::Russian();
    LiveExamination live(folder, russian);
    live.Start("1", "Первый");
    live.RunTest(10);
    live.recorder->Flush();
    const std::string intact = ReadText(file);
    WriteText(file, intact + "2026;cut");
    live.Start("2", "Второй");
    live.RunTest(10);
    live.recorder->Flush();
    EXPECT_EQ(ReadRfc4180(ReadText(file)).size(), 3u);
    EXPECT_TRUE(ReadText(file).starts_with(intact));
}

TEST(ReportName, CodesAreMadeSafe) {
    const std::pair<std::string, std::string> cases[] = {
        {"A-17_b", "A-17_b"},
        {"../../x", "______x"},
        {"a/b\\c:d", "a_b_c_d"},
        {"..", "__"},
        {"", "_"},
        {" ", "_"},
        {"Иванов", "Иванов"},
        {"Ελένη", "Ελένη"},
        {"Ærøskøbing", "Ærøskøbing"},
        {"李小龙", "李小龙"},
        {"x\xF0\x9F\x98\x80y", "x_y"},
        {"\xE2\x80\xAE"
         "exe.txt",
         "_exe_txt"},
        {"\xD0", "_"},
        {"\xC0\xAF", "__"},  // an overlong '/'
        {"a\x01\x1f\x7f", "a___"},
        {"١٢٣", "___"},  // digits of other scripts are no letters
        {std::string(500, 'z'), std::string(40, 'z')},
        {std::string(45, 'x') + "/", std::string(40, 'x')},
    };
    for (const auto& [code, safe] : cases)
        EXPECT_EQ(SafeCode(code), safe) << code;

    std::string cyrillic;
    for (int i = 0; i < 50; ++i)
        cyrillic += "Ж";
    EXPECT_EQ(SafeCode(cyrillic).size(), 40u * 2);
    EXPECT_EQ(ReportBaseName({2026, 1, 2, 3, 4, 5, 678}, "x/y", 3), "2026-01-02_03-04-05_x_y (3)");
}

}  // namespace
}  // namespace hokc
