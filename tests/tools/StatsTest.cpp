/*
 * Tests the register statistics tool and the library calls behind it: item analysis, reliability,
 * norm tables and the linking of editions. Helper functions build register text row by row, the
 * way the program writes it, from answer patterns. The patterns are either made by hand or
 * simulated with a fixed-seed linear congruential generator, so every run sees the same data. Most
 * tests either pass that text to ReadRegister and then to AnalyseItems, LinkEditions or
 * ComputeNormTable, or write it to results.csv in the fixture's temporary folder and run the
 * command-line tool, reading back its HTML and CSV. Figures are checked against worked numbers or
 * against independent computations in Python with numpy or in R; the R tests skip when R or its
 * packages are absent.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <cmath>
#include <sstream>

#include "EditionLink.h"
#include "ItemAnalysis.h"
#include "NormTable.h"
#include "RegisterReader.h"
#include "Reliability.h"
#include "StatsReport.h"
#include "content/Content.h"
#include "results/ClientCards.h"
#include "results/Csv.h"
#include "tests/core/ExaminationFixture.h"
#include "tests/results/ResultsTestSupport.h"

namespace hokc {
namespace {

using namespace testing;

// The numbers of one line of a reference computation's output, separated by spaces.
std::vector<double> Numbers(const std::string& line) {
    std::vector<double> v;
    std::istringstream in(line);
    // Stops at the first token that does not parse as a double, so "0.5 x 0.7" gives just {0.5};
    // the callers then assert the count they expect, such as 60 values for a per-item line or 4
    // for a summary line.
    for (double d; in >> d;)
        v.push_back(d);
    return v;
}

// One register row: answers and times of tasks 1..60.
struct Row {
    // Option numbers indexed by task minus one, written to the answer_N columns; -1 is written for
    // a task without an answer.
    std::array<int, TaskCount> Answers{};
    // Seconds indexed the same way; the tests use answer -1 with time 0 for a task never shown,
    // and -1 with a positive time for one shown but left unanswered.
    std::array<double, TaskCount> Times{};
    // Reaches the register only when RegisterText is asked for the new columns; the default "1" is
    // the edition that KeyOption names.
    std::string Edition = "1";
    // Makes the status column read "recovered" instead of "finished"; several tests below count on
    // such rows being left out of the complete examinations.
    bool Recovered = false;
    std::string Code;   // "C-<row number>" when empty
    std::string Start;  // a time on 2026-03-05 when empty
};

// A register as the program writes it; `newColumns` adds report, edition and status at the end,
// `comma` writes decimal commas.
std::string RegisterText(const std::vector<Row>& rows, bool newColumns, bool comma) {
    // The three bytes before the header are the BOM that the "without BOM" case and the CSV
    // readers below strip with substr(3); eleven summary columns follow it.
    std::string text =
        "\xEF\xBB\xBFstart;code;name;instruction_seconds;test_minutes;n20;correct;"
        "answered;mean_seconds;sd_seconds;v_percent";
    // All sixty answer columns come before all sixty time columns, 120 in all, which is the count
    // the reader's refusal message names.
    for (const char* column : {"answer_", "time_"}) {
        for (int task = 1; task <= TaskCount; ++task) {
            // Appended piece by piece: GCC 12 takes `";" + std::string&&` for an overlapping copy
            // (-Wrestrict) in optimised builds.
            text += ';';
            text += column;
            text += std::to_string(task);
        }
    }
    // Lines end in CRLF; the "without BOM, LF only" case removes every carriage return to check
    // that the reader copes with bare LF too.
    text += newColumns ? ";report;edition;status\r\n" : "\r\n";
    // Counts rows from 1. The count gives the default code, the default start minute and the
    // report name, so row 3 becomes C-3 with report r3.txt.
    int n = 0;
    for (const Row& row : rows) {
        ++n;
        // Formats with six decimals, then drops trailing zeros and a bare point: 61.5 gives
        // "61.500000" and then "61.5", while 33 and 0 give "33" and "0". With comma set, "61.5"
        // becomes "61,5".
        auto number = [&](double v) {
            std::string s = std::to_string(v);
            s.erase(s.find_last_not_of('0') + 1);
            if (s.back() == '.')
                s.pop_back();
            if (comma)
                std::replace(s.begin(), s.end(), '.', ',');
            return s;
        };
        // The default start falls on one morning at minute 10 + n % 50, so row 1 starts at
        // 09:11:00 and row 50 at 09:10:00; only TwoEditions sets its own starts.
        text += (row.Start.empty() ? "2026-03-05T09:" + std::to_string(10 + n % 50) + ":00"
                                   : row.Start) +
                ";" + (row.Code.empty() ? "C-" + std::to_string(n) : row.Code) +
                ";\"Фамилия; И.О.\";" + number(61.5) + ";" + number(17.25) + ";10;10;10;" +
                number(1.5) + ";" + number(0.5) + ";" + number(33);
        // Answers follow the summary in task order, then the times, matching the header's two
        // blocks.
        for (int a : row.Answers) {
            text += ';';
            text += std::to_string(a);
        }
        for (double t : row.Times) {
            text += ';';
            text += number(t);
        }
        // Only with newColumns: the report r<n>.txt, the row's edition and its status, the three
        // fields that the old column set lacks.
        if (newColumns)
            text += ";r" + std::to_string(n) + ".txt;" + row.Edition + ";" +
                    (row.Recovered ? "recovered" : "finished");
        text += "\r\n";
    }
    return text;
}

// Examinee e of six gets tasks 1..10(e+1) right; of the rest, even tasks a wrong option and odd
// ones no answer. Task t takes t + e seconds.
std::vector<Row> SixExaminees(const AnswerKey& key) {
    // Six rows of edition 1, all finished, since the defaults of Row are kept.
    std::vector<Row> rows(6);
    for (int e = 0; e < 6; ++e) {
        for (int task = 1; task <= TaskCount; ++task) {
            const std::size_t i = std::size_t(task - 1);
            // For examinee e = 2, tasks 1-30 take the key's entry, task 31 gets -1 and task 32
            // gets WrongOption; the totals come out 10, 20, ..., 60.
            rows[std::size_t(e)].Answers[i] = task <= 10 * (e + 1) ? key.Entry(task)
                                              : task % 2 == 0      ? WrongOption(key, task)
                                                                   : -1;
            // Task 31 of examinee 2 takes 33 seconds; each examinee is one second slower per task
            // than the one before.
            rows[std::size_t(e)].Times[i] = task + e;
        }
    }
    return rows;
}

// n simulated examinees of spread ability; every `recoveredEvery`-th row recovered.
std::vector<Row> Simulated(const AnswerKey& key, std::size_t n, std::uint32_t seed,
                           std::size_t recoveredEvery = 0) {
    std::vector<Row> rows(n);
    // A linear congruential step on the caller's seed, wrapping modulo 2^32 as unsigned arithmetic
    // does. The low eight bits are dropped and the remaining 24 are reduced modulo m, giving
    // 0..m-1; the same seed always gives the same rows.
    auto next = [&seed](std::uint32_t m) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % m;
    };
    for (std::size_t e = 0; e < n; ++e) {
        // Ability 0..59 sets how far into the test an examinee tends to stay right.
        const int ability = int(next(60));
        for (int task = 1; task <= TaskCount; ++task) {
            const std::size_t i = std::size_t(task - 1);
            // Right when a fresh draw 0..59 plus ability exceeds the task number: with ability 30
            // on task 45, draws 16..59 (44 of 60) give the key's entry. Otherwise a uniform option
            // 1..OptionCount(task) is drawn, which can still match the key.
            rows[e].Answers[i] = int(next(60)) + ability > task
                                     ? key.Entry(task)
                                     : int(next(std::uint32_t(OptionCount(task)))) + 1;
            // Times run from 1.000 to 60.999 seconds in steps of a thousandth.
            rows[e].Times[i] = 1 + double(next(60'000)) / 1000.0;
        }
        // Rows 0, k, 2k, ... are recovered. With 60 rows and k = 10 that makes six (0..50); with
        // 33 rows and k = 8 it makes five (0, 8, 16, 24, 32) and leaves 28 complete. k = 0 marks
        // none.
        rows[e].Recovered = recoveredEvery > 0 && e % recoveredEvery == 0;
    }
    return rows;
}

// `common` persons examined with edition 2 (tasks easier) and later, most of them, with edition 3,
// `only` more with each edition alone; answers from a Rasch model. The earlier edition's key is
// the later one's shifted by one option.
std::vector<Row> TwoEditions(const AnswerKey& key, const AnswerKey& earlierKey, int common,
                             int only, std::uint32_t seed) {
    // Same generator as Simulated, turned into a double strictly between 0 and 1: the 24 bits plus
    // one half, over 2^24. The smallest value is 0.5 / 2^24 and the largest is just under 1.
    auto uniform = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return ((seed >> 8) + 0.5) / double(1u << 24);
    };
    std::vector<Row> rows;
    auto examine = [&](const std::string& code, double ability, const std::string& edition,
                       const std::string& start) {
        Row row;
        row.Code = code;
        row.Edition = edition;
        row.Start = start;
        // Edition 3 rows are scored against key and the rest against earlierKey, so the same
        // ability gives answers keyed to the edition written in the row.
        const AnswerKey& k = edition == "3" ? key : earlierKey;
        for (int task = 1; task <= TaskCount; ++task) {
            // Difficulties spread evenly over 4.4 logits across the sixty tasks. Edition 3 runs
            // from -1.8 at task 1 to 2.6 at task 60, and edition 2 from -2.6 to 1.8, 0.8 easier at
            // every task.
            const double difficulty =
                (edition == "3" ? -1.8 : -2.6) + 4.4 * (task - 1) / (TaskCount - 1);
            // Rasch probability of a right answer, 1 / (1 + e^(difficulty - ability)); when
            // ability equals difficulty it is one half.
            const bool right = uniform() < 1 / (1 + std::exp(difficulty - ability));
            row.Answers[std::size_t(task - 1)] = right ? k.Entry(task) : WrongOption(k, task);
            row.Times[std::size_t(task - 1)] = 5 + 40 * uniform();
        }
        rows.push_back(row);
    };
    // Persons 0..common-1 take both editions, the next `only` take edition 3 alone and the last
    // `only` take edition 2 alone; with 80 and 15 that is 110 persons and 190 rows.
    for (int p = 0; p < common + 2 * only; ++p) {
        // A sum of three uniforms, centred and scaled: ability lies between -3.6 and 3.6 around 0.
        const double ability = 2.4 * (uniform() + uniform() + uniform() - 1.5);
        const std::string code = "P-" + std::to_string(p);
        // Persons 4, 13, 22, ... take edition 2 in November, after their June edition 3; among the
        // first 80 there are nine of them.
        const bool reversed = p % 9 == 4;
        // Days 10..27, so the dates stay valid in every month used.
        const std::string day = std::to_string(10 + p % 18);
        if (p < common || p >= common + only)
            examine(code, ability, "2", (reversed ? "2026-11-" : "2026-02-") + day + "T10:00:00");
        // The later examination adds 0.3 to ability, on top of edition 3 being harder.
        if (p < common + only)
            examine(code, ability + 0.3, "3", "2026-06-" + day + "T11:00:00");
    }
    return rows;
}

// Moves every entry one option on, wrapping around. With six options, entry 2 becomes 3 and entry
// 6 becomes 6 % 6 + 1 = 1, so an entry in 1..OptionCount keeps its place only when a task has a
// single option.
AnswerKey ShiftedKey(const AnswerKey& key) {
    std::array<std::uint8_t, TaskCount> entries{};
    for (int task = 1; task <= TaskCount; ++task)
        entries[std::size_t(task - 1)] = std::uint8_t(key.Entry(task) % OptionCount(task) + 1);
    return AnswerKey(entries);
}

// Pointers into contents.Rows, the form that AnalyseItems, ComputeNormTable and LinkEditions take;
// they stay valid only while contents lives and its Rows are not resized.
std::vector<const RegisterExamination*> All(const RegisterContents& contents) {
    std::vector<const RegisterExamination*> rows;
    for (const RegisterExamination& row : contents.Rows)
        rows.push_back(&row);
    return rows;
}

// Each test gets a fresh temporary folder holding key.txt for edition 1; results.csv is only named
// here and is written by the tests that need it.
class Stats : public ::testing::Test {
protected:
    // Writes the key ten entries to a line, with spaces between and a newline after every tenth,
    // so sixty entries give six lines; the linking test writes its second key the same way.
    Stats() {
        std::string text;
        for (int task = 1; task <= TaskCount; ++task)
            text += std::to_string(key.Entry(task)) + (task % 10 ? " " : "\n");
        WriteText(keyFile, text);
    }
    // Runs the built tool through a shell in the temporary folder under a UTF-8 C locale. The
    // arguments go in as one string, so the callers wrap paths in single quotes.
    CommandResult Tool(const std::string& arguments) {
        return RunCommand("LC_ALL=C.UTF-8 '" + std::string(HOKC_STATS_TOOL) + "' " + arguments,
                          temp.Path());
    }
    // The options that every analysis of edition 1 with the fixture's key passes.
    std::string KeyOption() const { return "--edition 1 --key '" + keyFile.string() + "'"; }

    // Declared before keyFile and registerFile, whose initialisers use it; members are built in
    // declaration order, so moving it below them would use a folder not yet built.
    TempFolder temp;
    AnswerKey key = TestKey();
    fs::path keyFile = temp / "key.txt";
    fs::path registerFile = temp / "results.csv";
};

// Totals 10, 20, ..., 60 (mean 35, population variance 1750/6); p of tasks 1-10 is 1, of 11-20
// 5/6, ... of 51-60 1/6, so the sum of pq is 10 * 35/36 and KR-20 = 60/59 * (1 - 1/30) = 58/59.
// Task 11: right for examinees 2-6, the rest of the score 10, 19, 29, 39, 49, 59: r = 0.6419.
TEST_F(Stats, SixExamineesByHand) {
    // Written with new columns and decimal commas, then read back, so the figures below also
    // exercise the comma parsing.
    const RegisterContents contents = ReadRegister(RegisterText(SixExaminees(key), true, true));
    ASSERT_EQ(contents.Error, "");
    ASSERT_EQ(contents.Rows.size(), 6u);
    // The last argument lowers the minimum number of examinations to 2; the call without it,
    // further down, shows the default refusing six.
    const ItemAnalysis a = AnalyseItems(All(contents), key, 2);
    EXPECT_EQ(a.Examinations, 6);
    EXPECT_DOUBLE_EQ(*a.Mean, 35);
    // SD is the sample one, over n - 1, hence 1750 / 5.
    EXPECT_NEAR(*a.SD, std::sqrt(1750.0 / 5), 1e-12);
    EXPECT_DOUBLE_EQ(*a.Median, 35);
    EXPECT_EQ(a.Lowest, 10);
    EXPECT_EQ(a.Highest, 60);
    ASSERT_TRUE(a.KR20);
    EXPECT_NEAR(*a.KR20, 58.0 / 59, 1e-12);
    // SEM = SD * sqrt(1 - KR-20) = SD * sqrt(1 / 59).
    EXPECT_NEAR(*a.SEM, std::sqrt(1750.0 / 5) * std::sqrt(1.0 / 59), 1e-12);
    // Mid-rank percentile. For a score of 10, nobody is below and one of six is at it: (0 + 0.5) /
    // 6. For 40, three are below and one is at it: 3.5 / 6.
    EXPECT_NEAR(a.PercentileRank[10], 100 * 0.5 / 6, 1e-12);
    EXPECT_NEAR(a.PercentileRank[40], 100 * 3.5 / 6, 1e-12);

    const ItemFigures& first = a.Items[0];
    EXPECT_DOUBLE_EQ(*first.Difficulty, 1);
    EXPECT_FALSE(first.Discrimination) << "no variance, no correlation";
    ASSERT_FALSE(first.Flags.empty());
    EXPECT_EQ(first.Flags.front(), "слишком лёгкое (p > 0,95)");
    const ItemFigures& eleventh = a.Items[10];
    EXPECT_DOUBLE_EQ(*eleventh.Difficulty, 5.0 / 6);
    ASSERT_TRUE(eleventh.Discrimination);
    EXPECT_NEAR(*eleventh.Discrimination, 0.6419, 5e-5);
    EXPECT_DOUBLE_EQ(*eleventh.NotAnswered, 1.0 / 6);  // odd, wrong for the first examinee only
    // Task 11 takes 11 + e seconds for e = 0..5, that is 11 to 16, so the mean and the median are
    // both 13.5.
    EXPECT_DOUBLE_EQ(*eleventh.MeanTime, 13.5);
    EXPECT_DOUBLE_EQ(*eleventh.MedianTime, 13.5);
    const ItemFigures& last = a.Items[59];
    EXPECT_DOUBLE_EQ(*last.Difficulty, 1.0 / 6);
    // Task 60 is even, so examinees 0-4 chose WrongOption and only examinee 5 chose the key's
    // entry; Chosen is indexed by option number.
    EXPECT_EQ(last.Chosen[std::size_t(WrongOption(key, 60))], 5);
    EXPECT_EQ(last.Chosen[std::size_t(key.Entry(60))], 1);
    // Six of the eight options were chosen by nobody.
    EXPECT_EQ(std::count_if(last.Flags.begin(), last.Flags.end(),
                            [](const std::string& f) { return f.find("никто") != f.npos; }),
              6);

    // Below the minimum, the figures that need many examinations are not given at all.
    const ItemAnalysis few = AnalyseItems(All(contents), key);
    // Without the argument the minimum is 30, as the HTML message below states, and six
    // examinations fall short.
    EXPECT_FALSE(few.KR20);
    EXPECT_FALSE(few.SEM);
    EXPECT_FALSE(few.Items[10].Discrimination);
    // Below the minimum no flags are raised either, not even the too-easy flag that task 1 had
    // above.
    EXPECT_TRUE(few.Items[0].Flags.empty());
    const std::string html = StatsHtml(few, {"results.csv", "1", "ключ", {}, {}, {}});
    EXPECT_NE(html.find("обследований слишком мало (6, нужно не меньше 30)"), std::string::npos);
    // "0,983" is 58/59 = 0.98305 to three places with a decimal comma; its absence shows that
    // KR-20 is not printed.
    EXPECT_EQ(html.find("0,983"), std::string::npos);
}

// An item easier than the one before it, and a distractor the best examinees prefer.
TEST_F(Stats, OrderAndDistractorFlags) {
    std::vector<Row> rows(40);
    for (int e = 0; e < 40; ++e) {
        for (int task = 1; task <= TaskCount; ++task) {
            const std::size_t i = std::size_t(task - 1);
            // For e = 20 and task 1, (7 + 260) % 40 = 27 is not below 20, so the answer is wrong.
            // Examinee 0 is never right, and examinee 39 is right unless the residue is 39.
            const bool right = (task * 7 + e * 13) % 40 < e;  // stronger examinees, more right
            rows[std::size_t(e)].Answers[i] = right ? key.Entry(task) : WrongOption(key, task);
            rows[std::size_t(e)].Times[i] = 10;
        }
        // These overrides come after the loop. Task 3 is right for all forty, and task 2 only for
        // e divisible by 3 (14 of 40), so task 3 is far easier than the task before it.
        rows[std::size_t(e)].Answers[2] = key.Entry(3);  // task 3: everybody right, after task 2
        rows[std::size_t(e)].Answers[1] = e % 3 == 0 ? key.Entry(2) : WrongOption(key, 2);
        // Task 30: the top ten choose a wrong option the others do not.
        rows[std::size_t(e)].Answers[29] = e >= 30 ? WrongOption(key, 30) : key.Entry(30);
    }
    const RegisterContents contents = ReadRegister(RegisterText(rows, false, false));
    // No minimum is given: forty rows reach the default of 30, which Enough confirms.
    const ItemAnalysis a = AnalyseItems(All(contents), key);
    ASSERT_TRUE(a.Enough());
    // True when any flag of the task contains the text, so the checks match flag wording by
    // fragment.
    auto has = [&](int task, const std::string& text) {
        const auto& flags = a.Items[std::size_t(task - 1)].Flags;
        return std::any_of(flags.begin(), flags.end(),
                           [&](const std::string& f) { return f.find(text) != f.npos; });
    };
    EXPECT_TRUE(has(3, "не по порядку: легче задания 2"));
    // Task 13 opens the second series of twelve, so it is not compared with task 12.
    EXPECT_FALSE(has(13, "не по порядку")) << "a series starts afresh";
    EXPECT_TRUE(
        has(30, "неверный вариант " + std::to_string(WrongOption(key, 30)) + " выбирают сильные"));
    // Task 30 is right for the thirty weakest and wrong for the ten strongest, so its correlation
    // with the rest of the score falls low.
    EXPECT_TRUE(has(30, "слабо различает"));
    EXPECT_TRUE(has(3, "слишком лёгкое"));
}

// The figures of the tool's CSV against numpy's on a register of 80 examinations.
TEST_F(Stats, AgreesWithAnIndependentComputation) {
    std::vector<Row> rows(80);
    // The generator state is local, so this register does not depend on Simulated's draw order.
    std::uint32_t state = 12345;
    auto next = [&state](std::uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    for (std::size_t e = 0; e < rows.size(); ++e) {
        const int ability = int(next(60));
        for (int task = 1; task <= TaskCount; ++task) {
            const std::size_t i = std::size_t(task - 1);
            // Rolls 0..3, about 4 % of tasks, leave the answer at -1 while keeping a time.
            const int roll = int(next(100));
            rows[e].Answers[i] = roll < 4 ? -1
                                 : int(next(60)) + ability > task
                                     ? key.Entry(task)
                                     : int(next(std::uint32_t(OptionCount(task)))) + 1;
            // Times run from 0.000 to 89.999 s.
            rows[e].Times[i] = double(next(90'000)) / 1000.0;
        }
        // Rows 0, 17, 34, 51 and 68 are recovered, the five that a.Recovered and the HTML count
        // below expect.
        rows[e].Recovered = e % 17 == 0;
        // Interrupted ones never reach the last series; a few complete ones skip a task.
        for (int task = 1; task <= TaskCount; ++task) {
            // Recovered rows lose tasks 49-60. Rows with e % 7 == 3 lose one task among 20..30;
            // row 3, for example, loses task 23 and row 10 loses task 30.
            if ((rows[e].Recovered && task > 48) || (e % 7 == 3 && task == 20 + int(e % 11))) {
                rows[e].Answers[std::size_t(task - 1)] = -1;
                rows[e].Times[std::size_t(task - 1)] = 0;
            }
        }
    }
    WriteText(registerFile, RegisterText(rows, true, true));
    // -o names the output stem; stats.html and stats-items.csv are read from beside it.
    const CommandResult r = Tool(KeyOption() + " '" + registerFile.string() + "' -o '" +
                                 (temp / "stats").string() + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The Python check gets the register, the key and the edition, and prints its figures as one
    // JSON object on standard output.
    const CommandResult py =
        RunCommand("/usr/bin/python3 '" + std::string(HOKC_STATS_CHECK) + "' '" +
                       registerFile.string() + "' '" + keyFile.string() + "' 1",
                   temp.Path());
    ASSERT_EQ(py.Status, 0) << py.Err << " (scripts/setup installs python3-numpy)";
    const QJsonObject expected =
        QJsonDocument::fromJson(QByteArray::fromStdString(py.Out)).object();
    ASSERT_EQ(expected.value(QLatin1String("n")).toInt(), 80);

    // substr(3) drops the BOM, leaving one header record plus sixty item records.
    const auto records = ParseCsv(ReadText(temp / "stats-items.csv").substr(3), ';');
    ASSERT_EQ(records.size(), 61u);
    const std::vector<std::string>& header = records[0];
    // Finds a column by its header name, so the checks do not depend on column order.
    auto value = [&](std::size_t item, const std::string& column) {
        const auto at = std::find(header.begin(), header.end(), column) - header.begin();
        return records[item + 1].at(std::size_t(at));
    };
    // The CSV holds decimal commas; they are turned into points before stod.
    auto number = [](std::string s) {
        std::replace(s.begin(), s.end(), ',', '.');
        return std::stod(s);
    };
    const QJsonArray items = expected.value(QLatin1String("items")).toArray();
    for (std::size_t i = 0; i < 60; ++i) {
        SCOPED_TRACE("task " + std::to_string(i + 1));
        const QJsonObject item = items[qsizetype(i)].toObject();
        // The tolerances leave room for the rounding of the printed figures.
        EXPECT_NEAR(number(value(i, "p")), item[QLatin1String("p")].toDouble(), 5e-5);
        EXPECT_NEAR(number(value(i, "r_corrected")), item[QLatin1String("r")].toDouble(), 5e-5);
        EXPECT_NEAR(number(value(i, "not_answered")),
                    item[QLatin1String("not_answered")].toDouble(), 5e-5);
        EXPECT_NEAR(number(value(i, "mean_seconds")), item[QLatin1String("mean_time")].toDouble(),
                    6e-4);
        EXPECT_NEAR(number(value(i, "median_seconds")),
                    item[QLatin1String("median_time")].toDouble(), 6e-4);
        const QJsonArray counts = item[QLatin1String("counts")].toArray();
        // Option counts are compared only over the options the task has.
        for (int option = 1; option <= OptionCount(int(i) + 1); ++option)
            EXPECT_EQ(std::stoi(value(i, "option_" + std::to_string(option))),
                      counts[option - 1].toInt());
    }
    // The register is read and analysed again in process, so the summary figures compare at full
    // precision, to 1e-9.
    const RegisterContents contents = ReadRegister(ReadText(registerFile));
    const ItemAnalysis a = AnalyseItems(All(contents), key);
    EXPECT_NEAR(*a.Mean, expected[QLatin1String("mean")].toDouble(), 1e-9);
    EXPECT_NEAR(*a.SD, expected[QLatin1String("sd")].toDouble(), 1e-9);
    EXPECT_NEAR(*a.Median, expected[QLatin1String("median")].toDouble(), 1e-9);
    EXPECT_NEAR(*a.KR20, expected[QLatin1String("kr20")].toDouble(), 1e-9);
    EXPECT_NEAR(*a.SEM, expected[QLatin1String("sem")].toDouble(), 1e-9);
    EXPECT_EQ(a.Recovered, 5);
    const std::string html = ReadText(temp / "stats.html");
    // KR-20 as the HTML prints it: three decimals, the point turned into a comma, inside a table
    // cell.
    char kr20[16];
    std::snprintf(kr20, sizeof kr20, "%.3f", *a.KR20);
    std::replace(kr20, kr20 + std::strlen(kr20), '.', ',');
    EXPECT_NE(html.find(std::string("<td>") + kr20 + "</td>"), std::string::npos);
    EXPECT_NE(html.find("прервано и завершено по журналу: 5"), std::string::npos);

    // Well-formed, and nothing that runs.
    QXmlStreamReader xml(QByteArray::fromStdString(html));
    // Counts svg start elements while walking the whole page; hasError after the loop reports any
    // malformation met on the way.
    int svgs = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("svg"))
            ++svgs;
        EXPECT_FALSE(xml.isStartElement() && xml.name() == QLatin1String("script"));
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line "
                                 << xml.lineNumber();
    EXPECT_EQ(svgs, 4);  // scores, p, r, the test information curve
}

// Registers as the program has written them: old and new columns, either decimal separator, a
// torn last row, rows of another edition; the same rows give the same figures.
TEST_F(Stats, ReadsEveryRegisterTheProgramWrites) {
    const std::vector<Row> rows = SixExaminees(key);
    // Reference KR-20 from the text with new columns and decimal commas; every variant below must
    // reproduce it to 1e-12.
    const double kr20 =
        *AnalyseItems(All(ReadRegister(RegisterText(rows, true, true))), key, 2).KR20;
    // Row 3 repeated as edition 2, for the tool run at the end.
    std::vector<Row> withOther = rows;
    withOther.push_back(rows[2]);
    withOther.back().Edition = "2";
    // The six complete rows plus a final line cut after five fields and without CRLF.
    const std::string torn = RegisterText(rows, true, false) + "2026-03-05T10:00:00;X;Y;1,5;2";
    struct Case {
        const char* What;
        std::string Text;
        std::size_t Rows;
        const char* Note;
    };
    // Each case gives the expected row count and a fragment of the notes, where empty means no
    // notes at all; the unreadable row is the eighth line, after the header and the six rows.
    const Case cases[] = {
        {"new columns, commas", RegisterText(rows, true, true), 6, ""},
        {"old columns, points", RegisterText(rows, false, false), 6, "нет столбца edition"},
        {"torn last row", torn, 6, "оборвана"},
        {"without BOM, LF only",
         [&] {
             std::string t = RegisterText(rows, true, true).substr(3);
             std::erase(t, '\r');
             return t;
         }(),
         6, ""},
        {"an unreadable row", RegisterText(rows, true, true) + "1;2;3\r\n", 6, "строка 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const RegisterContents contents = ReadRegister(c.Text);
        ASSERT_EQ(contents.Error, "");
        EXPECT_EQ(contents.Rows.size(), c.Rows);
        std::string notes;
        for (const std::string& note : contents.Notes)
            notes += note + "\n";
        // Both ways: no note expected means none was given, and an expected fragment must appear;
        // find of an empty fragment always succeeds.
        EXPECT_EQ(notes.empty(), std::string(c.Note).empty()) << notes;
        EXPECT_NE(notes.find(c.Note), std::string::npos) << notes;
        EXPECT_NEAR(*AnalyseItems(All(contents), key, 2).KR20, kr20, 1e-12);
    }

    // The workstation column of this version: rows written before it by a workstation not yet
    // updated lack that one field and are read all the same.
    {
        std::string text = RegisterText(rows, true, true);
        const std::string oldEnd = ";status\r\n";
        // Adds the station column to the header only.
        text.replace(text.find(oldEnd), oldEnd.size(), ";status;station\r\n");
        // The second CRLF ends the first data row; the station value goes just before it, so that
        // row alone has the extra field.
        const std::size_t firstRowEnd = text.find("\r\n", text.find("\r\n") + 2);
        text.insert(firstRowEnd, ";room-1");
        RegisterReadOptions options;
        // KeepTexts keeps each row's text fields, which Texts then holds in register order.
        options.KeepTexts = true;
        const RegisterContents contents = ReadRegister(text, options);
        ASSERT_EQ(contents.Rows.size(), 6u) << contents.Notes.size();
        ASSERT_EQ(contents.Texts.size(), 6u);
        EXPECT_EQ(contents.Texts[0].Station, "room-1");
        EXPECT_EQ(contents.Texts[1].Station, "");
        EXPECT_EQ(contents.Texts[1].Report, "r2.txt");
        // The quoted semicolon survives into the name.
        EXPECT_EQ(contents.Texts[1].Name, "Фамилия; И.О.");
        EXPECT_NEAR(*AnalyseItems(All(contents), key, 2).KR20, kr20, 1e-12);
    }

    // Through the tool: another edition is left out with a plain statement.
    WriteText(registerFile, RegisterText(withOther, true, true));
    // --min-examinations 2 lets six examinations through; edition 1 is analysed, so the copy of
    // row 3 as edition 2 is counted out.
    CommandResult r = Tool("--min-examinations 2 " + KeyOption() + " '" + registerFile.string() +
                           "' -o '" + (temp / "out.html").string() + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string html = ReadText(temp / "out.html");
    EXPECT_NE(html.find("Не учтено строк издания 2: 1"), std::string::npos);
    // Six, not seven: the edition-2 row is not analysed.
    EXPECT_NE(html.find("<td>Обследований</td><td>6</td>"), std::string::npos);
    // The items CSV takes its name from -o with .html dropped: out-items.csv here, and
    // stats-items.csv from -o stats elsewhere.
    EXPECT_TRUE(fs::exists(temp / "out-items.csv"));
}

// A text that is no register says why in the desk's Russian as well as in the tool's English.
TEST_F(Stats, ANonRegisterSaysWhyInRussianToo) {
    // The cases are an empty text, a header without the program's columns, and 2 << 20 = 2,097,152
    // bytes with no line break, longer than the 1 MB a first line may take.
    const struct {
        std::string Text;
        const char* Reason;
    } cases[] = {
        {"", "реестр пуст: в нём нет даже строки заголовка"},
        {"a;b;c\r\n1;2;3\r\n",
         "в строке заголовка нет столбцов программы: 120, начиная с answer_1, time_1, answer_2, "
         "… (это не реестр results.csv программы?)"},
        {std::string(2 << 20, 'x'), "первая строка длиннее 1 МБ: это не реестр результатов"},
    };
    for (const auto& c : cases) {
        const RegisterContents contents = ReadRegister(c.Text);
        EXPECT_FALSE(contents.Error.empty());
        // Reason carries the Russian text for the desk; Error only has to be non-empty and is not
        // compared here.
        EXPECT_EQ(contents.Reason, c.Reason);
    }
    // A path that does not exist yields the unreadable-file reason rather than an empty register.
    EXPECT_EQ(ReadRegisterFile(temp / "missing.csv").Reason, "файл не читается");
}

// Every bad input and every failure to write: status 2, the reason, and nothing written.
TEST_F(Stats, BadInputIsRefusedWithTheReasonAndNothingWritten) {
    // Forty readable rows, for the cases whose fault lies in the options or the output path.
    const std::string good = RegisterText(Simulated(key, 40, 5), true, true);
    std::string mostlyBad = RegisterText(Simulated(key, 3, 5), true, true);
    // Three good rows and five four-field lines give 5 of 8 unreadable, which the tool refuses
    // without --partial.
    for (int i = 0; i < 5; ++i)
        mostlyBad += "2026-03-05T09:00:00;X;Y;1\r\n";
    // 29 persons examined with editions 1 and 2, 20 more with edition 1 alone.
    std::vector<Row> linkRows = Simulated(key, 49, 6);
    // Each edition-2 row has its own seed and the code of edition-1 row i + 1, so C-1..C-29 are
    // the persons examined with both editions.
    for (std::size_t i = 0; i < 29; ++i) {
        Row earlier = Simulated(key, 1, std::uint32_t(100 + i))[0];
        earlier.Edition = "2";
        earlier.Code = "C-" + std::to_string(i + 1);
        linkRows.push_back(earlier);
    }
    const std::string link29 = RegisterText(linkRows, true, true);
    const std::string linkOptions =
        KeyOption() + " --link-to 2 --link-key '" + keyFile.string() + "'";
    const fs::path readOnly = temp / "read-only";
    fs::create_directory(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec,
                    fs::perm_options::replace);
    // Checked after the permissions change; root passes W_OK anyway, and the tool could then write
    // there.
    const bool rootWritesAnyway = ::access(readOnly.string().c_str(), W_OK) == 0;
    const struct {
        const char* What;
        std::string Register;  // the text of results.csv
        std::string Options;
        fs::path Out;
        const char* Message;
    } cases[] = {
        {"empty file", "", "", temp / "out", "empty"},
        {"not a register", "a;b;c\r\n1;2;3\r\n", "", temp / "out", "lacks the columns"},
        {"header only", RegisterText({}, true, true), "", temp / "out", "holds no examinations"},
        {"one line of 3 MB", std::string(3 << 20, 'x'), "", temp / "out", "longer than 1 MB"},
        {"most rows unreadable", mostlyBad, "", temp / "out", "5 of 8 rows cannot be read"},
        {"no rows of the edition", good, "--edition 9 --key '" + keyFile.string() + "'",
         temp / "out", "no readable examination of item bank edition 9"},
        {"a folder that is not there", good, KeyOption(), temp / "gone" / "out", "does not exist"},
        {"a folder that cannot be written", good, KeyOption(), readOnly / "out",
         "cannot be written"},
        {"a link over too few persons", link29, linkOptions, temp / "out",
         "обоими изданиями обследовано 29 лиц"},
        {"a link to the edition analysed", link29, KeyOption() + " --link-to 1", temp / "out",
         "is the edition analysed"},
        {"a link without the earlier key", link29, KeyOption() + " --link-to 2", temp / "out",
         "needs its answer key"},
        {"a link to an edition not there", link29,
         KeyOption() + " --link-to 5 --link-key '" + keyFile.string() + "'", temp / "out",
         "no readable examination of item bank edition 5 to link to"},
        {"an export into a missing folder", good,
         KeyOption() + " --export '" + (temp / "gone" / "m.csv").string() + "'", temp / "out",
         "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Skips only the read-only case, and only when the folder turns out writable after all.
        if (rootWritesAnyway && c.Out.parent_path() == readOnly)
            continue;
        WriteText(registerFile, c.Register);
        // An empty Options field means KeyOption; the link cases bring their own options, which
        // include it.
        const CommandResult r = Tool((c.Options.empty() ? KeyOption() : c.Options) + " '" +
                                     registerFile.string() + "' -o '" + c.Out.string() + "'");
        EXPECT_EQ(r.Status, 2) << r.Err;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
        std::vector<std::string> written;
        // Both folders are scanned. Anything besides the register, the key, the read-only folder
        // and files named command.* counts as output the tool must not have left.
        for (const fs::path& folder : {temp.Path(), readOnly}) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string name = entry.path().filename().string();
                if (name != "results.csv" && name != "key.txt" && name != "read-only" &&
                    !name.starts_with("command."))
                    written.push_back(name);
            }
        }
        EXPECT_TRUE(written.empty()) << written.front();
    }
    // Restores write permission so the folder can be cleaned up with the rest.
    fs::permissions(readOnly, fs::perms::owner_all, fs::perm_options::replace);

    // With --partial the readable rows are analysed, and the report says at its top how many
    // rows were left out.
    WriteText(registerFile, mostlyBad);
    const CommandResult r = Tool("--partial --min-examinations 2 " + KeyOption() + " '" +
                                 registerFile.string() + "' -o '" + (temp / "p").string() + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string html = ReadText(temp / "p.html");
    // The left-out count must come before the first h2, at the top of the report.
    EXPECT_LT(html.find("не прочитано строк — 5 из 8"), html.find("<h2>"));
}

// Rows of the built-in key's edition need no key; rows of another need one; the register itself
// is never overwritten.
TEST_F(Stats, TheBuiltInKeyServesItsOwnEditionOnly) {
    // The key and bank edition that come with Content; no --key is passed below, so the tool must
    // use this key for that edition.
    const auto builtIn = Content::LoadAnswerKey();
    ASSERT_TRUE(builtIn.Key);
    const std::string edition = std::to_string(Content::BankEdition());
    std::vector<Row> rows = SixExaminees(*builtIn.Key);
    for (Row& row : rows)
        row.Edition = edition;
    WriteText(registerFile, RegisterText(rows, true, true));
    CommandResult r = Tool("--min-examinations 2 '" + registerFile.string() + "' -o '" +
                           (temp / "own").string() + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    // SixExaminees gives the same totals on any key, so KR-20 prints as 0,983 again, from 58/59.
    EXPECT_NE(ReadText(temp / "own.html").find("<td>0,983</td>"), std::string::npos);

    // The edition name now differs from the built-in one by an appended 1, so the built-in key
    // does not apply.
    for (Row& row : rows)
        row.Edition = edition + "1";
    WriteText(registerFile, RegisterText(rows, true, true));
    r = Tool("'" + registerFile.string() + "' -o '" + (temp / "other").string() + "'");
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("give --key FILE"), std::string::npos) << r.Err;

    // Outputs that would overwrite the register are refused.
    const fs::path named = temp / "stats-items.csv";
    // A copy of the register named stats-items.csv: with -o stats, the items CSV would land on the
    // register itself.
    fs::copy_file(registerFile, named);
    r = Tool("'" + named.string() + "' -o '" + (temp / "stats").string() + "'");
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("is the register itself"), std::string::npos) << r.Err;
    // The refusal leaves the register untouched.
    EXPECT_EQ(ReadText(named), ReadText(registerFile));
    r = Tool("--help");
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Out.find("usage: raven-stats"), std::string::npos);
}

// The reliability behind a score's band counts complete examinations only, and says plainly why
// there is none.
TEST_F(Stats, ReliabilityOfAnEditionFromItsRegister) {
    // Forty complete rows give a KR-20. 33 rows with every eighth recovered leave 28, and 22 and 0
    // rows are refused with their counts; the word form follows the number.
    const struct {
        std::size_t Rows;
        std::size_t RecoveredEvery;
        const char* Why;
    } cases[] = {
        {40, 0, ""},
        {33, 8, "в регистре 28 завершённых обследований этого издания"},
        {22, 0, "в регистре 22 завершённых обследования этого издания"},
        {0, 0, "в регистре 0 завершённых обследований"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rows);
        WriteText(registerFile,
                  RegisterText(Simulated(key, c.Rows, 7, c.RecoveredEvery), true, true));
        // Reads the register file itself, keeps the complete rows of edition 1 and computes KR-20
        // with the given key.
        const EditionReliability r = ReliabilityFromRegister(registerFile, "1", key);
        EXPECT_EQ(r.KR20.has_value(), std::string(c.Why).empty());
        EXPECT_NE(r.Why.find(c.Why), std::string::npos) << r.Why;
        if (r.KR20) {
            EXPECT_EQ(r.Complete, int(c.Rows));
            // The date comes from the rows' starts, all on 2026-03-05 by RegisterText's default.
            EXPECT_EQ(r.Date, "2026-03-05");
            EXPECT_GT(*r.KR20, 0.8);
            EXPECT_GT(r.SEM, 1.0);
        }
    }
    // A missing register gives a reason too, not an empty result.
    EXPECT_NE(ReliabilityFromRegister(temp / "none.csv", "1", key).Why.find("нет регистра"),
              std::string::npos);
}

// A norm table: percentile ranks within their bands, age bands under 30 kept but not used, a new
// table of the same day a new file, the newest found by date and number.
TEST_F(Stats, NormTablesAreNewFilesAndTheNewestIsUsed) {
    // Sixty rows with rows 0, 10, ..., 50 recovered: 54 complete.
    const std::vector<Row> simulated = Simulated(key, 60, 11, 10);
    const RegisterContents contents = ReadRegister(RegisterText(simulated, true, true));
    std::vector<std::optional<int>> ages;
    // Odd rows below 50 are 25 years old; that is 25 rows, none of them recovered since the
    // recovered rows are even. Rows divisible by four have no age, and the rest are 45.
    for (std::size_t r = 0; r < contents.Rows.size(); ++r)
        ages.push_back(r % 2 && r < 50 ? std::optional<int>(25)
                       : r % 4 == 0    ? std::nullopt
                                       : std::optional<int>(45));
    std::string why;
    const std::optional<NormTable> table =
        ComputeNormTable(All(contents), ages, key, "1", "2026-12-15", why);
    ASSERT_TRUE(table) << why;
    const NormGroup& all = *table->Group("all");
    EXPECT_EQ(all.Examinations, 54);  // six recovered left out
    EXPECT_TRUE(all.Usable());
    EXPECT_EQ(table->Group("20-29")->Examinations, 25);
    EXPECT_FALSE(table->Group("20-29")->Usable());
    // For every score 0..60 the percentile lies within its Low..High band, with 1e-9 slack, and
    // never falls as the score rises.
    for (int s = 0; s <= TaskCount; ++s) {
        const std::size_t i = std::size_t(s);
        EXPECT_LE(all.Low[i], all.Percentile[i] + 1e-9);
        EXPECT_GE(all.High[i], all.Percentile[i] - 1e-9);
        if (s > 0) {
            EXPECT_GE(all.Percentile[i], all.Percentile[i - 1]);
        }
    }
    // An examinee of a band under 30 is compared with everybody.
    const std::optional<NormLookup> found = LookUpNorm(*table, 30, 25);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Group, "all");
    EXPECT_DOUBLE_EQ(found->Percentile, all.Percentile[30]);

    const fs::path folder = temp / "folder";
    fs::create_directory(folder);
    std::string error;
    // An empty folder has no newest table.
    EXPECT_FALSE(NewestNormTable(folder, "1", error));
    const std::string csv = NormTableCsv(*table, ",");
    const fs::path first = WriteNewNormTable(folder, *table, csv, error);
    ASSERT_EQ(first.filename(), "norms-e1-2026-12-15.csv") << error;
    NormTable later = *table;
    // A changed percentile marks the second table, so the newest lookup can be told apart from the
    // first.
    later.Groups[0].Percentile[30] = 99;
    const fs::path second = WriteNewNormTable(folder, later, NormTableCsv(later, "."), error);
    // The same day again: the name gets -2, and the first file keeps its text.
    EXPECT_EQ(second.filename(), "norms-e1-2026-12-15-2.csv") << error;
    EXPECT_EQ(ReadText(first), csv);
    // Decoys: an earlier date with a higher number, and edition 11 on a later date, which must not
    // be taken for edition 1.
    WriteText(folder / "norms-e1-2026-12-01-5.csv", csv);
    WriteText(folder / "norms-e11-2026-12-31.csv", csv);
    const std::optional<NormTable> newest = NewestNormTable(folder, "1", error);
    ASSERT_TRUE(newest) << error;
    EXPECT_EQ(newest->File, "norms-e1-2026-12-15-2.csv");
    EXPECT_EQ(newest->Date, "2026-12-15");
    EXPECT_DOUBLE_EQ(newest->Group("all")->Percentile[30], 99);
    // Read back from CSV, so the bands agree only to the printed precision, within 0.05.
    EXPECT_NEAR(newest->Group("all")->Low[20], all.Low[20], 0.05);
    EXPECT_EQ(newest->Group("20-29")->Examinations, 25);
    // No temporary .part file is left beside the written tables.
    EXPECT_FALSE(fs::exists(folder / ".norms-e1-2026-12-15.csv.part"));

    // Too few complete examinations: no table, and why.
    const RegisterContents few = ReadRegister(RegisterText(Simulated(key, 12, 3), true, true));
    // Twelve rows fall short, and the reason names the count.
    EXPECT_FALSE(ComputeNormTable(All(few), {}, key, "1", "2026-12-15", why));
    EXPECT_NE(why.find("12 завершённых обследований"), std::string::npos) << why;
}

// KR-20, KR-20 if item deleted and the Rasch difficulties against R's psych and eRm on a register
// of 300 examinees simulated from a Rasch model.
TEST_F(Stats, AgreesWithRsPsychAndErm) {
    // Skips rather than fails when R or either package is missing.
    if (RunCommand("Rscript -e 'library(psych); library(eRm)'", temp.Path()).Status != 0)
        GTEST_SKIP() << "R with psych and eRm is not installed (scripts/setup installs them)";
    std::vector<Row> rows(300);
    std::uint32_t state = 2024;
    auto uniform = [&state] {
        state = state * 1664525u + 1013904223u;
        return ((state >> 8) + 0.5) / double(1u << 24);
    };
    for (Row& row : rows) {
        // Abilities between -3.6 and 3.6 and difficulties evenly from -2.2 to 2.2, with one Rasch
        // draw per task.
        const double ability = 2.4 * (uniform() + uniform() + uniform() - 1.5);
        for (int task = 1; task <= TaskCount; ++task) {
            const double difficulty = -2.2 + 4.4 * (task - 1) / (TaskCount - 1);
            const bool right = uniform() < 1 / (1 + std::exp(difficulty - ability));
            row.Answers[std::size_t(task - 1)] = right ? key.Entry(task) : WrongOption(key, task);
            row.Times[std::size_t(task - 1)] = 5 + 40 * uniform();
        }
    }
    WriteText(registerFile, RegisterText(rows, true, true));
    const CommandResult r = Tool(KeyOption() + " '" + registerFile.string() + "' -o '" +
                                 (temp / "stats").string() + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The R script prints KR-20 on its first line, KR-20 with each item deleted on the second, and
    // the sixty Rasch difficulties on the third.
    const CommandResult rs = RunCommand("Rscript '" + std::string(HOKC_STATS_CHECK_R) + "' '" +
                                            registerFile.string() + "' '" + keyFile.string() + "'",
                                        temp.Path());
    ASSERT_EQ(rs.Status, 0) << rs.Err;
    const std::vector<std::string> lines = SplitLines(rs.Out);
    ASSERT_GE(lines.size(), 3u) << rs.Out;
    const std::vector<double> drop = Numbers(lines[1]), difficulty = Numbers(lines[2]);
    ASSERT_EQ(drop.size(), 60u);
    ASSERT_EQ(difficulty.size(), 60u);

    const RegisterContents contents = ReadRegister(ReadText(registerFile));
    const ItemAnalysis a = AnalyseItems(All(contents), key);
    // 0.001 is allowed on KR-20 and on the item-deleted values, and 0.05 logits on the
    // difficulties.
    EXPECT_NEAR(*a.KR20, Numbers(lines[0]).at(0), 0.001);
    const auto records = ParseCsv(ReadText(temp / "stats-items.csv").substr(3), ';');
    const std::vector<std::string>& header = records.at(0);
    auto value = [&](std::size_t item, const std::string& column) {
        const auto at = std::find(header.begin(), header.end(), column) - header.begin();
        std::string text = records.at(item + 1).at(std::size_t(at));
        std::replace(text.begin(), text.end(), ',', '.');
        return std::stod(text);
    };
    for (std::size_t i = 0; i < 60; ++i) {
        SCOPED_TRACE("task " + std::to_string(i + 1));
        EXPECT_NEAR(value(i, "kr20_if_deleted"), drop[i], 0.001);
        EXPECT_NEAR(value(i, "rasch_logits"), difficulty[i], 0.05);
    }
}

// The upper and lower 27 % share examinees tied at the cut evenly, so reversing the rows changes
// nothing; a wrong option is flagged only for a positive correlation beyond chance, so guessing on
// a very hard item raises no flag on most of its options.
TEST_F(Stats, GroupsAndDistractorFlagsDoNotDependOnRowOrderOrChance) {
    // 300 simulated rows, with task 60's answer then replaced by a uniform draw from options 1..8,
    // so it follows no ability.
    std::vector<Row> rows = Simulated(key, 300, 99);
    std::uint32_t state = 7;
    for (Row& row : rows) {
        state = state * 1664525u + 1013904223u;
        row.Answers[59] = int((state >> 8) % 8) + 1;  // task 60: everybody guesses
    }
    const RegisterContents forward = ReadRegister(RegisterText(rows, true, true));
    std::reverse(rows.begin(), rows.end());
    // The same rows in reverse order; any dependence of the 27 % groups on row order would show as
    // a difference below.
    const RegisterContents backward = ReadRegister(RegisterText(rows, true, true));
    const ItemAnalysis a = AnalyseItems(All(forward), key);
    const ItemAnalysis b = AnalyseItems(All(backward), key);
    for (int i = 0; i < TaskCount; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(a.Items[std::size_t(i)].Flags, b.Items[std::size_t(i)].Flags);
        // All nine option slots are compared, to 1e-12.
        for (std::size_t o = 0; o < 9; ++o) {
            EXPECT_NEAR(a.Items[std::size_t(i)].Options[o].Upper,
                        b.Items[std::size_t(i)].Options[o].Upper, 1e-12);
            EXPECT_NEAR(a.Items[std::size_t(i)].Options[o].Lower,
                        b.Items[std::size_t(i)].Options[o].Lower, 1e-12);
        }
    }
    // The groups are 27 % of the examinations each, ties shared: the key's shares of task 1 add
    // up over the options to 1.
    double upper = 0;
    // Summed over every option slot of task 1, the upper group's shares make 1.
    for (const OptionFigures& o : a.Items[0].Options)
        upper += o.Upper;
    EXPECT_NEAR(upper, 1, 1e-12);
    const auto& last = a.Items[59].Flags;
    // Chance may lift one guessed option of task 60 past the flag, but no more than one.
    EXPECT_LE(
        std::count_if(last.begin(), last.end(),
                      [](const std::string& f) { return f.find("выбирают сильные") != f.npos; }),
        1)
        << ::testing::PrintToString(last);
    // A flag agrees with its figure as printed: r of a flagged item prints below 0,20.
    for (const ItemFigures& item : a.Items) {
        const bool low = std::find(item.Flags.begin(), item.Flags.end(),
                                   "слабо различает (r < 0,20)") != item.Flags.end();
        if (item.Discrimination) {
            // Compared after rounding to two places, as the report prints: 0.196 prints as 0,20
            // and raises no flag, while 0.194 prints as 0,19 and does.
            EXPECT_EQ(low, AsPrinted(*item.Discrimination, 2) < 0.20) << item.Task;
        }
    }
}

// The scored matrix for R and SPSS, and a norm table written through the tool: a second one of
// the same day is a new file, the first unchanged.
TEST_F(Stats, ExportAndNormsThroughTheTool) {
    // Forty rows with rows 0, 10, 20 and 30 recovered: 36 complete.
    std::vector<Row> rows = Simulated(key, 40, 21, 10);
    rows[0].Answers[59] = -1;  // interrupted: task 60 never shown
    rows[0].Times[59] = 0;
    rows[1].Answers[10] = -1;  // shown, not answered
    WriteText(registerFile, RegisterText(rows, true, true));
    // Only C-2 has a client card; born 1990-03-05 and examined on 2026-03-05, that examinee is 36
    // on the day.
    ClientCard card;
    card.Code = "C-2";
    card.BirthDate = "1990-03-05";
    card.Sex = "м";
    WriteText(temp / "clients.csv", ClientCardsHeader() + FormatClientCard(card));
    const fs::path matrix = temp / "matrix.csv";
    // --norms with --date writes norms-e1-<date>.csv into the folder, and --export writes the
    // scored matrix.
    CommandResult r = Tool(KeyOption() + " --norms --date 2026-12-15 --export '" + matrix.string() +
                           "' '" + registerFile.string() + "' -o '" + (temp / "s").string() + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto records = ParseCsv(ReadText(matrix).substr(3), ';');
    // A header plus forty rows, in register order.
    ASSERT_EQ(records.size(), 41u);
    const std::vector<std::string>& header = records[0];
    EXPECT_EQ(
        std::vector<std::string>(header.begin(), header.begin() + 7),
        (std::vector<std::string>{"code", "date", "age", "sex", "edition", "status", "item_1"}));
    auto at = [&](const std::string& column) {
        return std::size_t(std::find(header.begin(), header.end(), column) - header.begin());
    };
    // records[1] is row 0: recovered with task 60 never shown, so both its item and its time are
    // NA.
    EXPECT_EQ(records[1][at("status")], "recovered");
    EXPECT_EQ(records[1][at("item_60")], "NA");
    EXPECT_EQ(records[1][at("time_60")], "NA");
    // Row 1's task 11 was shown but left unanswered, which gives an empty cell, not NA and not 0.
    EXPECT_EQ(records[2][at("item_11")], "");
    EXPECT_EQ(records[2][at("age")], "36");
    EXPECT_EQ(records[2][at("sex")], "м");
    EXPECT_EQ(records[3][at("age")], "");
    // Row 2 has no card, so no age; its item_1 is 1 exactly when its answer matches the key.
    EXPECT_EQ(records[3][at("item_1")], rows[2].Answers[0] == key.Entry(1) ? "1" : "0");

    const fs::path table = temp / "norms-e1-2026-12-15.csv";
    ASSERT_TRUE(fs::exists(table));
    const std::string first = ReadText(table);
    EXPECT_NE(ReadText(temp / "s.html").find("Локальные нормы этой папки"), std::string::npos);
    // The same date again, without -o: a -2 file appears and the first is untouched.
    r = Tool(KeyOption() + " --norms --date 2026-12-15 '" + registerFile.string() + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(fs::exists(temp / "norms-e1-2026-12-15-2.csv"));
    EXPECT_EQ(ReadText(table), first);
    std::string error;
    const auto newest = NewestNormTable(temp.Path(), "1", error);
    ASSERT_TRUE(newest) << error;
    // Forty rows less the four recovered.
    EXPECT_EQ(newest->Group("all")->Examinations, 36);  // four interrupted left out
}

// The link of edition 3 to edition 2 over the persons examined with both, against an independent
// computation in R: the function, n, r, every linked score and its standard error; the standard
// error also against a bootstrap of the persons, which would show a wrong formula. Interrupted
// examinations and second examinations with an edition are left out; the earlier edition's rows
// read from another register give the same table.
TEST_F(Stats, LinksAnEditionToAnEarlierOneAsRDoes) {
    // R alone is checked for here; the link check script is then run as given.
    if (RunCommand("Rscript -e 'invisible(0)'", temp.Path()).Status != 0)
        GTEST_SKIP() << "R is not installed (scripts/setup installs it)";
    // Edition 2 uses ShiftedKey, written to key2.txt the same way as the fixture's key.
    const AnswerKey earlierKey = ShiftedKey(key);
    const fs::path earlierKeyFile = temp / "key2.txt";
    std::string keyText;
    for (int task = 1; task <= TaskCount; ++task)
        keyText += std::to_string(earlierKey.Entry(task)) + (task % 10 ? " " : "\n");
    WriteText(earlierKeyFile, keyText);
    // 80 persons with both editions and 15 with each alone: 190 rows before the two appended ones.
    std::vector<Row> rows = TwoEditions(key, earlierKey, 80, 15, 31);
    Row interrupted = rows[0];  // of P-0, before the complete one: never counted
    interrupted.Edition = "3";
    interrupted.Start = "2026-05-01T09:00:00";
    interrupted.Recovered = true;
    interrupted.Answers.fill(-1);
    Row again = rows[0];  // P-0 examined with edition 2 once more: the first one counts
    again.Start = "2026-12-20T09:00:00";
    again.Answers.fill(-1);
    rows.push_back(interrupted);
    rows.push_back(again);
    WriteText(registerFile, RegisterText(rows, true, true));

    const std::string options = "--edition 3 --key '" + keyFile.string() +
                                "' --link-to 2 --link-key '" + earlierKeyFile.string() + "' ";
    // On success the tool reports the person count on standard error.
    CommandResult r =
        Tool(options + "'" + registerFile.string() + "' -o '" + (temp / "s").string() + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find("over 80 persons examined with both"), std::string::npos) << r.Err;
    // R is given the register, both keys and the two editions, the later one first.
    const CommandResult rs = RunCommand("Rscript '" + std::string(HOKC_STATS_LINK_CHECK_R) + "' '" +
                                            registerFile.string() + "' '" + keyFile.string() +
                                            "' '" + earlierKeyFile.string() + "' 3 2",
                                        temp.Path());
    ASSERT_EQ(rs.Status, 0) << rs.Err;
    const std::vector<std::string> lines = SplitLines(rs.Out);
    ASSERT_GE(lines.size(), 4u) << rs.Out;
    // The summary holds persons, slope, intercept and correlation; the next three lines hold 61
    // linked scores, their standard errors and the bootstrap errors for scores 0..60.
    const std::vector<double> summary = Numbers(lines[0]), linked = Numbers(lines[1]),
                              se = Numbers(lines[2]), boot = Numbers(lines[3]);
    ASSERT_EQ(summary.size(), 4u);
    ASSERT_EQ(linked.size(), 61u);
    ASSERT_EQ(boot.size(), 61u);

    const RegisterContents contents = ReadRegister(ReadText(registerFile));
    std::vector<const RegisterExamination*> later, earlier;
    // Splits by edition; both lists include the appended rows, which LinkEditions must leave out
    // by itself.
    for (const RegisterExamination& row : contents.Rows)
        (row.Edition == "3" ? later : earlier).push_back(&row);
    std::string why;
    const std::optional<EditionLink> link =
        LinkEditions(later, key, earlier, earlierKey, false, why);
    ASSERT_TRUE(link) << why;
    EXPECT_EQ(link->Persons, int(summary[0]));
    EXPECT_NEAR(link->Slope, summary[1], 1e-9);
    EXPECT_NEAR(link->Intercept, summary[2], 1e-9);
    EXPECT_NEAR(link->Correlation, summary[3], 1e-9);
    // Persons 4, 13, ..., 76 took edition 2 after edition 3.
    EXPECT_EQ(link->EarlierFirst, 80 - 9);  // every ninth from the fifth took edition 3 first

    const std::string csv = ReadText(temp / "s-link.csv");
    const auto records = ParseCsv(csv.substr(3), ';');
    ASSERT_EQ(records.size(), 62u);
    EXPECT_EQ(records[0], (std::vector<std::string>{"score_e3", "linked_e2", "se"}));
    auto value = [&](std::size_t score, std::size_t column) {
        std::string text = records.at(score + 1).at(column);
        std::replace(text.begin(), text.end(), ',', '.');
        return std::stod(text);
    };
    for (std::size_t score = 0; score <= 60; ++score) {
        SCOPED_TRACE("score " + std::to_string(score));
        EXPECT_NEAR(value(score, 1), linked[score], 0.0006);
        EXPECT_NEAR(value(score, 2), se[score], 0.0006);
        // The bootstrap comparison applies only within 1.5 SD of the later edition's mean; there
        // the ratio must lie within 25 % of 1.
        const double z = (double(score) - link->MeanLater) / link->SDLater;
        if (std::fabs(z) <= 1.5) {
            EXPECT_NEAR(se[score] / boot[score], 1, 0.25);
        }
    }
    const std::string html = ReadText(temp / "s.html");
    EXPECT_NE(html.find("<h2>Связь с изданием 2</h2>"), std::string::npos);
    EXPECT_NE(html.find("s-link.csv"), std::string::npos);
    QXmlStreamReader xml(QByteArray::fromStdString(html));
    // Only well-formedness is checked for this page.
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line "
                                 << xml.lineNumber();

    // The earlier edition's rows from a register of their own give the same table.
    std::vector<Row> laterRows, earlierRows;
    // The same rows split across two registers: edition 3 in results.csv and the rest in
    // old/results.csv.
    for (const Row& row : rows)
        (row.Edition == "3" ? laterRows : earlierRows).push_back(row);
    WriteText(registerFile, RegisterText(laterRows, true, true));
    const fs::path earlierRegister = temp / "old" / "results.csv";
    fs::create_directories(earlierRegister.parent_path());
    WriteText(earlierRegister, RegisterText(earlierRows, true, true));
    r = Tool(options + "--link-register '" + earlierRegister.string() + "' '" +
             registerFile.string() + "' -o '" + (temp / "t").string() + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Byte for byte equal to the link CSV from the single register.
    EXPECT_EQ(ReadText(temp / "t-link.csv"), csv);
}

}  // namespace
}  // namespace hokc
