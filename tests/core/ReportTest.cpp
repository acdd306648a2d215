/*
 * Checks the examination report and its figures. A whole examination is run through Examination
 * under a manual clock, and the log must match a stored Russian or English report file exactly.
 * Further tests cover when the header shows the time, how control characters in the code and name
 * are blanked, ComputeScore on empty, single, three-answer and equal-time inputs, and a summary
 * line widened by a long test time. Expected files are read from HOKC_CORE_TEST_DATA.
 */
#include <fstream>
#include <sstream>

#include "ExaminationFixture.h"
#include "core/NumberFormat.h"
#include "core/Report.h"

namespace hokc {
namespace {

using testing::ExaminationFixture;

std::string ReadFile(const std::string& name) {
    // Binary mode keeps the file's line endings as stored, so the comparison is byte for byte.
    std::ifstream in(std::string(HOKC_CORE_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Joined(const ResultsLog& log) {
    std::string text;
    // Each line gets a trailing newline, so the expected files must end with one.
    for (const std::string& line : log.Lines())
        text += line + "\n";
    return text;
}

struct ReportCase {
    PatternRegionalSettings Settings;
    const char* Expected;
};

TEST(Report, FinishedExaminationIsExactlyTheSixtySevenLines) {
    const ReportCase cases[] = {{PatternRegionalSettings::Russian(), "report_ru.txt"},
                                {PatternRegionalSettings::English(), "report_en.txt"}};
    for (const ReportCase& c : cases) {
        ManualClock clock;
        // The examination starts at 09:05:07.250. Tasks 1 to 3 then take 10, 20 and 30 seconds,
        // and only task 2 gets a wrong option.
        clock.Set({{2026, 3, 5, 9, 5, 7, 250}, 7'000'000});
        ResultsLog log;
        const AnswerKey key = testing::TestKey();
        Examination exam(key, clock, c.Settings, log);
        exam.EnterExamineeMode();
        exam.StartExamination("A-17", "Петров П.П.");
        clock.Advance(83'450);
        exam.StartTest();
        exam.ChooseAnswer(key.Entry(1));
        clock.Advance(10'000);
        exam.NextTask();
        exam.ChooseAnswer(testing::WrongOption(key, 2));
        clock.Advance(20'000);
        exam.NextTask();
        exam.ChooseAnswer(key.Entry(3));
        clock.Advance(30'000);
        exam.FinishTest();
        // ASSERT stops this case before the file comparison when the line count is already wrong.
        ASSERT_EQ(log.Lines().size(), 67u);
        EXPECT_EQ(Joined(log), ReadFile(c.Expected)) << c.Expected;
        // CharacterCount counts characters, not bytes, so the Cyrillic lines still measure 44 and
        // 22.
        EXPECT_EQ(CharacterCount(log.Lines()[0]), 44u);
        EXPECT_EQ(CharacterCount(log.Lines()[6]), 22u);
    }
}

TEST(Report, HeaderLeavesOutAMidnightTime) {
    const PatternRegionalSettings ru = PatternRegionalSettings::Russian();
    ResultsLog log;
    // Each header call writes two lines. At 00:00:00.400 the time is left out, but one second
    // later it prints as 0:00:01, so the milliseconds do not keep a time from being midnight.
    WriteExaminationHeader(log, ru, {2026, 12, 15, 0, 0, 0, 400}, "7", "Ф И.О.");
    WriteExaminationHeader(log, ru, {2026, 12, 15, 0, 0, 1, 0}, "7", "Ф И.О.");
    EXPECT_EQ(log.Lines()[1], "Код: 7  Имя: Ф И.О.  Дата ПФО: 15.12.2026");
    EXPECT_EQ(log.Lines()[3], "Код: 7  Имя: Ф И.О.  Дата ПФО: 15.12.2026 0:00:01");
}

// Line breaks pasted into the entry fields must not move the report's lines.
TEST(Report, ControlCharactersOfCodeAndNameBecomeBlanks) {
    const PatternRegionalSettings ru = PatternRegionalSettings::Russian();
    ResultsLog log;
    WriteExaminationHeader(log, ru, {2026, 12, 15, 10, 0, 0, 0}, "A\r\n1\t\x7f",
                           "Ф\xc2\x85И\xe2\x80\xa8О\xe2\x80\xa9.\x01\xc2\xa0");
    ASSERT_EQ(log.Lines().size(), 2u);
    // CR, LF, tab and DEL each become one blank. Each multi-byte sequence between the name's
    // letters also becomes one blank, and so does \x01, while the final two-byte sequence is kept
    // as it stands.
    EXPECT_EQ(log.Lines()[1], "Код: A  1    Имя: Ф И О . \xc2\xa0  Дата ПФО: 15.12.2026 10:00:00");
}

TEST(Score, WorkedExamplesAndDegenerateCases) {
    const AnswerKey key = testing::TestKey();
    TaskRecords tasks{};
    for (TaskRecord& r : tasks)
        r.Time = 99.0;  // unanswered times never enter the figures
    // An answered task records its time and the key's own option, making it correct.
    auto answer = [&](int task, double time) {
        tasks[std::size_t(task - 1)] = {time, int(key.Entry(task))};
    };

    // With nothing answered, every figure is zero rather than NaN.
    ScoreSummary none = ComputeScore(tasks, key, 0, 3.0);
    EXPECT_EQ(none.AnsweredCount, 0);
    EXPECT_EQ(none.MeanTime, 0.0);
    EXPECT_EQ(none.TimeSD, 0.0);
    EXPECT_EQ(none.TimeV, 0.0);
    EXPECT_EQ(none.N20, 0);

    answer(4, 12.5);
    ScoreSummary one = ComputeScore(tasks, key, 0, 3.0);
    EXPECT_EQ(one.AnsweredCount, 1);
    EXPECT_EQ(one.MeanTime, 12.5);
    EXPECT_EQ(one.TimeSD, 0.0);
    EXPECT_EQ(one.TimeV, 0.0);

    tasks[3] = {10.0, testing::WrongOption(key, 4)};
    answer(9, 20.0);
    answer(40, 30.0);
    // Times 10, 20 and 30 give a mean of 20. The SD uses n−1, so sqrt((100+0+100)/2) = 10, and V =
    // 10/20·100 = 50. Task 4 is wrong, so two are correct.
    ScoreSummary three = ComputeScore(tasks, key, 5, 3.0);
    EXPECT_EQ(three.AnsweredCount, 3);
    EXPECT_EQ(three.CorrectCount, 2);
    EXPECT_DOUBLE_EQ(three.MeanTime, 20.0);
    EXPECT_DOUBLE_EQ(three.TimeSD, 10.0);
    EXPECT_DOUBLE_EQ(three.TimeV, 50.0);
    EXPECT_EQ(three.N20, 5);  // a timer count above 0 prints as counted

    // Equal times: the radicand may come out a hair below zero; SD is then 0, never NaN.
    TaskRecords equal{};
    for (int task = 1; task <= TaskCount; ++task)
        equal[std::size_t(task - 1)] = {0.1 * 3, 1};
    const ScoreSummary flat = ComputeScore(equal, key, 0, 1.0);
    EXPECT_EQ(flat.TimeSD, 0.0);
    EXPECT_EQ(flat.TimeV, 0.0);
}

TEST(Report, LongTestWidensTheSummaryLine) {
    const PatternRegionalSettings ru = PatternRegionalSettings::Russian();
    ResultsLog log;
    TaskRecords tasks{};
    std::int32_t n20 = 0;
    WriteFinalReport(log, ru, {2026, 1, 1, 12, 0, 0, 0}, tasks, testing::TestKey(), n20, 123.45);
    EXPECT_EQ(log.Lines().size(), 64u);
    // 123.45 minutes prints as 123,5 with the Russian comma, and this number widens the line.
    EXPECT_EQ(log.Lines()[1].rfind("T-выполнения 123,5 мин   N20 =  0", 0), 0u) << log.Lines()[1];
    EXPECT_EQ(log.Lines()[4], "   -1       0,00     2");
}

}  // namespace
}  // namespace hokc
