#include "ResultsTestSupport.h"
#include "results/Journal.h"
#include "results/JournalReplay.h"

namespace hokc {
namespace {

using namespace testing;

ExaminationEvent Event(CommandKind kind, int argument = 0) {
    ExaminationEvent event;
    event.Kind = kind;
    event.Reading.Local = {2026, 12, 31, 23, 59, 58, 7};
    event.Argument = argument;
    return event;
}

TEST(Journal, EveryCommandWrittenReadsBackTheSame) {
    ExaminationEvent start = Event(CommandKind::Start);
    start.Code = "a\tb\\c\r\nd\\n";
    start.Name = "Петров\tП.П.";
    const std::string startLine = JournalLine(start);
    EXPECT_EQ(startLine,
              "start\t2026-12-31\t23:59:58.007\ta\\tb\\\\c\\r\\nd\\\\n\tПетров\\tП.П.\n");

    std::string text = JournalFileStart() + startLine;
    for (const auto& [kind, argument] :
         std::vector<std::pair<CommandKind, int>>{{CommandKind::Test, 0},
                                                  {CommandKind::Answer, 8},
                                                  {CommandKind::Select, 0},
                                                  {CommandKind::Select, 60},
                                                  {CommandKind::Next, 0},
                                                  {CommandKind::N20, 0},
                                                  {CommandKind::Finish, 0}})
        text += JournalLine(Event(kind, argument));
    EXPECT_EQ(text.substr(text.find("test")),
              "test\t23:59:58.007\nanswer\t23:59:58.007\t8\nselect\t23:59:58.007\t0\n"
              "select\t23:59:58.007\t60\nnext\t23:59:58.007\nn20\t23:59:58.007\n"
              "finish\t23:59:58.007\n");

    const JournalParse parse = ParseJournal(text, JournalEnd::AsGiven);
    ASSERT_TRUE(parse.Ok) << parse.Error;
    ASSERT_EQ(parse.Events.size(), 8u);
    EXPECT_EQ(parse.Events[0].Kind, JournalEventKind::Start);
    EXPECT_EQ(parse.Events[0].Code, start.Code);
    EXPECT_EQ(parse.Events[0].Name, start.Name);
    EXPECT_EQ(parse.Events[0].Time, start.Reading.Local);
    EXPECT_EQ(parse.Events[0].LineNumber, 2);
    EXPECT_EQ(parse.Events[2].Kind, JournalEventKind::Answer);
    EXPECT_EQ(parse.Events[2].Number, 8);
    EXPECT_EQ(parse.Events[4].Number, 60);
    EXPECT_EQ(parse.Events[7].Kind, JournalEventKind::Finish);
}

TEST(Journal, CommentsBlankLinesAndCrLfAreAccepted) {
    const JournalParse parse = ParseJournal(
        "# written by hand\r\n\r\nHOKC-Raven journal 1\r\n# a note\n\nkey\t10:00:00.000\t"
        "112\r\nselect\t10:00:01.000\t07\n",
        JournalEnd::AsGiven);
    ASSERT_TRUE(parse.Ok) << parse.Error;
    ASSERT_EQ(parse.Events.size(), 2u);
    EXPECT_EQ(parse.Events[0].Kind, JournalEventKind::Key);
    EXPECT_EQ(parse.Events[0].Number, 112);
    EXPECT_EQ(parse.Events[0].LineNumber, 6);
    EXPECT_EQ(parse.Events[1].Number, 7);
}

TEST(Journal, ALastLineWithoutLineBreakIsDroppedOnlyWhenAskedTo) {
    const std::string text = "HOKC-Raven journal 1\nnext\t10:00:00.000\nselect\t10:00:01.000\t1";
    EXPECT_EQ(ParseJournal(text, JournalEnd::AsGiven).Events.size(), 2u);
    const JournalParse torn = ParseJournal(text, JournalEnd::DropUnfinished);
    EXPECT_TRUE(torn.Ok);
    EXPECT_TRUE(torn.DroppedTornLine);
    EXPECT_EQ(torn.Events.size(), 1u);
}

TEST(Journal, BadLinesAreNamedWithTheirNumber) {
    struct Case {
        std::string Text;
        int Line;
        const char* Message;
    };
    const std::string h = "HOKC-Raven journal 1\n";
    const Case cases[] = {
        {"start\t2026-01-01\t10:00:00.000\ta\tb\n", 1, "not a journal"},
        {"HOKC-Raven journal 2\n", 1, "unsupported journal version"},
        {h + "next\t10:00:00.000\njump\t10:00:00.000\n", 3, "unknown event 'jump'"},
        {h + "Next\t10:00:00.000\n", 2, "unknown event 'Next'"},
        {h + "next\t10:00:00\n", 2, "bad time '10:00:00'"},
        {h + "next\t24:00:00.000\n", 2, "bad time"},
        {h + "next\t10:60:00.000\n", 2, "bad time"},
        {h + "next\t1:00:00.000\n", 2, "bad time"},
        {h + "next\t10:00:00.0000\n", 2, "bad time"},
        {h + "next\t10:00:00,000\n", 2, "bad time"},
        {h + "start\t2026-02-30\t10:00:00.000\ta\tb\n", 2, "bad date '2026-02-30'"},
        {h + "start\t26-02-03\t10:00:00.000\ta\tb\n", 2, "bad date"},
        {h + "answer\t10:00:00.000\t9\n", 2, "bad number '9'"},
        {h + "answer\t10:00:00.000\t0\n", 2, "bad number '0'"},
        {h + "answer\t10:00:00.000\t-1\n", 2, "bad number '-1'"},
        {h + "answer\t10:00:00.000\tthree\n", 2, "bad number 'three'"},
        {h + "select\t10:00:00.000\t61\n", 2, "bad number '61'"},
        {h + "select\t10:00:00.000\t1.5\n", 2, "bad number '1.5'"},
        {h + "key\t10:00:00.000\t99999999999\n", 2, "bad number"},
        {h + "key\t10:00:00.000\t\n", 2, "bad number ''"},
        {h + "answer\t10:00:00.000\n", 2, "takes 2 fields"},
        {h + "next\t10:00:00.000\t1\n", 2, "takes 1 fields"},
        {h + "start\t2026-01-01\t10:00:00.000\ta\n", 2, "takes 4 fields"},
        {h + "start\t2026-01-01\t10:00:00.000\ta\\x\tb\n", 2, "bad escape"},
        {h + "start\t2026-01-01\t10:00:00.000\ta\tb\\\n", 2, "bad escape"},
        {h + "next 10:00:00.000\n", 2, "unknown event"},
    };
    for (const Case& c : cases) {
        const JournalParse parse = ParseJournal(c.Text, JournalEnd::AsGiven);
        EXPECT_FALSE(parse.Ok) << c.Text;
        EXPECT_EQ(parse.ErrorLine, c.Line) << c.Text;
        EXPECT_NE(parse.Error.find(c.Message), std::string::npos)
            << c.Text << " -> " << parse.Error;
    }
}

// The replay runs the same core with one clock reading per line; with a clock that does not move
// within a command it matches the live examination line for line, across midnight too.
TEST(Journal, ReplayMatchesTheLiveExaminationLineForLine) {
    struct Case {
        LocalDateTime Start;
        unsigned Seed;
    };
    const Case cases[] = {
        {{2026, 3, 5, 9, 5, 7, 250}, 17},
        {{2026, 12, 31, 23, 50, 0, 999}, 4},  // the test runs past midnight into a new year
    };
    for (const Case& c : cases) {
        TempFolder temp;
        auto files = std::make_unique<FaultyFiles>();
        FaultyFiles& tap = *files;
        const PatternRegionalSettings settings = PatternRegionalSettings::Russian();
        LiveExamination live(temp.Path(), settings, std::move(files));
        live.clock.Set({c.Start, 123'456});
        live.Start("K\t1", "Имя\\Фамилия");
        live.RunTest(250, true, c.Seed);
        live.recorder->Flush();

        const JournalParse parse = ParseJournal(tap.JournalText(), JournalEnd::DropUnfinished);
        ASSERT_TRUE(parse.Ok) << parse.Error;
        const ReplayOutcome outcome = ReplayJournal(parse.Events, live.key, settings, false);
        EXPECT_EQ(outcome.Lines, live.log.Lines());
        EXPECT_TRUE(outcome.Finished);
        EXPECT_FALSE(outcome.FinishedByReplay);
        for (int task = 1; task <= TaskCount; ++task) {
            EXPECT_EQ(outcome.Row.Tasks[std::size_t(task - 1)].Answer, live.exam.Task(task).Answer);
            EXPECT_EQ(outcome.Row.Tasks[std::size_t(task - 1)].Time, live.exam.Task(task).Time);
        }
    }
}

TEST(Journal, KeysAreDispatchedAsTheWindowWould) {
    const PatternRegionalSettings settings = PatternRegionalSettings::English();
    const std::string start = "HOKC-Raven journal 1\nstart\t2026-01-01\t10:00:00.000\tc\tn\n";
    const std::string keys = start +
                             "key\t10:00:01.000\t13\n"    // Enter on the instruction screen
                             "key\t10:00:02.000\t27\n"    // Esc
                             "key\t10:00:03.000\t112\n"   // F1 starts the test
                             "key\t10:00:04.000\t55\n"    // 7 on task 1: no such option
                             "key\t10:00:05.000\t305\n"   // low byte 49: option 1
                             "key\t10:00:06.000\t13\n"    // Enter: next task
                             "key\t10:00:07.000\t102\n"   // keypad 6: nothing
                             "key\t10:00:08.000\t54\n"    // option 6
                             "key\t10:00:09.000\t112\n"   // F1 finishes
                             "key\t10:00:10.000\t112\n";  // dead keys
    const std::string commands = start +
                                 "test\t10:00:03.000\n"
                                 "answer\t10:00:05.000\t1\n"
                                 "next\t10:00:06.000\n"
                                 "answer\t10:00:08.000\t6\n"
                                 "finish\t10:00:09.000\n";
    const AnswerKey key = TestKey();
    const ReplayOutcome byKeys =
        ReplayJournal(ParseJournal(keys, JournalEnd::AsGiven).Events, key, settings, false);
    const ReplayOutcome byCommands =
        ReplayJournal(ParseJournal(commands, JournalEnd::AsGiven).Events, key, settings, false);
    EXPECT_EQ(byKeys.Lines.size(), 67u);
    EXPECT_EQ(byKeys.Lines, byCommands.Lines);
}

}  // namespace
}  // namespace hokc
