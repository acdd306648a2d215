/*
 * Checks the examination journal. JournalLine writes ExaminationEvent values after a
 * JournalFileStart header, and ParseJournal reads them back into a JournalParse. That parse holds
 * the events and the station and bank lines, or a refusal with its line and its reasons in English
 * and Russian. ReplayJournal then turns the events into report lines and a register row. The three
 * formats differ in the header number, in whether readings carry a date and a monotonic count
 * after '@', and in format 3's station line. Seeded mutations and live examinations on a settable
 * clock check that replay gives only possible figures and exactly the live report.
 */
#include "ResultsTestSupport.h"
#include "results/Journal.h"
#include "results/JournalReplay.h"

namespace hokc {
namespace {

using namespace testing;

// Both readings share one monotonic count, and the second falls in the next year. Readings[0] is
// the event's own Reading.
ExaminationEvent Event(CommandKind kind, int argument = 0) {
    ExaminationEvent event;
    event.Kind = kind;
    event.Reading.Local = {2026, 12, 31, 23, 59, 58, 7};
    event.Reading.MonotonicMs = 1'234'567'890'123;
    event.Readings = {event.Reading, {{2027, 1, 1, 0, 0, 0, 0}, 1'234'567'890'123}};
    event.Argument = argument;
    return event;
}

TEST(Journal, EveryCommandWrittenReadsBackTheSame) {
    ExaminationEvent start = Event(CommandKind::Start);
    start.Code = "a\tb\\c\r\nd\\n";
    start.Name = "Петров\tП.П.";
    // Fields are split by tabs and readings by a space. Inside code and name, a tab, backslash, CR
    // and LF each become a backslash followed by t, a backslash, r or n.
    const std::string startLine = JournalLine(start);
    const std::string readings =
        "2026-12-31T23:59:58.007@1234567890123 2027-01-01T00:00:00.000@1234567890123";
    EXPECT_EQ(startLine, "start\t" + readings + "\ta\\tb\\\\c\\r\\nd\\\\n\tПетров\\tП.П.\n");

    const AnswerKey key = TestKey();
    // The header is the format line, then the station line with its host escaped like a field,
    // then the bank line with the edition and one key digit per task.
    std::string text = JournalFileStart(12, key, {"зал 3\tместо 2", "1.4.0"}) + startLine;
    std::string keyDigits;
    for (int task = 1; task <= TaskCount; ++task)
        keyDigits += std::to_string(key.Entry(task));
    EXPECT_EQ(
        text.substr(0, text.find("start")),
        "HOKC-Raven journal 3\nstation\tзал 3\\tместо 2\t1.4.0\nbank\t12\t" + keyDigits + "\n");
    // Only answer and select write an argument, and select writes both 0 and 60.
    for (const auto& [kind, argument] :
         std::vector<std::pair<CommandKind, int>>{{CommandKind::Test, 0},
                                                  {CommandKind::Answer, 8},
                                                  {CommandKind::Select, 0},
                                                  {CommandKind::Select, 60},
                                                  {CommandKind::Next, 0},
                                                  {CommandKind::N20, 0},
                                                  {CommandKind::Finish, 0}})
        text += JournalLine(Event(kind, argument));
    const std::string r = readings;
    EXPECT_EQ(text.substr(text.find("test")), "test\t" + r + "\nanswer\t" + r + "\t8\nselect\t" +
                                                  r + "\t0\nselect\t" + r + "\t60\nnext\t" + r +
                                                  "\nn20\t" + r + "\nfinish\t" + r + "\n");

    const JournalParse parse = ParseJournal(text, JournalEnd::AsGiven);
    ASSERT_TRUE(parse.Ok) << parse.Error;
    EXPECT_EQ(parse.Version, 3);
    ASSERT_TRUE(parse.Station);
    EXPECT_EQ(parse.Station->Host, "зал 3\tместо 2");
    EXPECT_EQ(parse.Station->ProgramVersion, "1.4.0");
    ASSERT_TRUE(parse.Bank);
    EXPECT_EQ(parse.Bank->Edition, 12);
    EXPECT_EQ(parse.Bank->Key.Entries(), key.Entries());
    ASSERT_EQ(parse.Events.size(), 8u);
    EXPECT_EQ(parse.Events[0].Kind, JournalEventKind::Start);
    EXPECT_EQ(parse.Events[0].Code, start.Code);
    EXPECT_EQ(parse.Events[0].Name, start.Name);
    EXPECT_EQ(parse.Events[0].Time, start.Reading.Local);
    ASSERT_EQ(parse.Events[0].Readings.size(), 2u);
    EXPECT_EQ(parse.Events[0].Readings[1].MonotonicMs, 1'234'567'890'123);
    EXPECT_EQ(parse.Events[0].Readings[1].Local, start.Readings[1].Local);
    EXPECT_EQ(parse.Events[0].LineNumber, 4);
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

// AsGiven keeps a last line that has no line break. DropUnfinished leaves it out but stays Ok and
// sets DroppedTornLine.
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
        std::string Message;
    };
    // h, h2 and h3 are the headers of formats 1 to 3. t is a format-2 reading, bank is a valid
    // bank line of 60 key digits, and seventeen holds one reading more than a line may carry.
    const std::string h = "HOKC-Raven journal 1\n";
    const std::string h2 = "HOKC-Raven journal 2\n";
    const std::string h3 = "HOKC-Raven journal 3\n";
    const std::string t = "2026-01-01T10:00:00.000@5";
    const std::string bank = "bank\t2\t" + std::string(24, '6') + std::string(36, '8') + "\n";
    std::string seventeen = t;
    for (int i = 0; i < 16; ++i)
        seventeen += " " + t;
    // Each case gives the error's line and a fragment of its English message. The cases cover the
    // order and count of station and bank lines, the events each format knows, readings, times,
    // dates, numbers and escapes.
    const Case cases[] = {
        {"start\t2026-01-01\t10:00:00.000\ta\tb\n", 1, "not a journal"},
        {"HOKC-Raven journal 4\n", 1, "unsupported journal version"},
        {h3 + bank + "station\tpc\t1.0\n", 3, "'station' stands once, before the bank"},
        {h3 + "station\tpc\t1.0\nstation\tpc\t1.0\n", 3, "'station' stands once"},
        {h3 + "station\tpc\n", 2, "'station' takes 2 fields"},
        {h3 + "station\tp\\c\t1.0\n", 2, "bad escape"},
        {h2 + "station\tpc\t1.0\n", 2, "unknown event 'station'"},
        {h2 + "next\t10:00:00.000\n", 2, "bad clock reading '10:00:00.000'"},
        {h2 + "next\t2026-01-01 10:00:00.000@5\n", 2, "bad clock reading"},
        {h2 + "next\t2026-01-01T10:00:00.000\n", 2, "bad clock reading"},
        {h2 + "next\t2026-01-01T10:00:00.000@\n", 2, "bad clock reading"},
        {h2 + "next\t2026-01-01T10:00:00.000@+5\n", 2, "bad clock reading"},
        {h2 + "next\t2026-01-01T10:00:00.000@99999999999999999999\n", 2, "bad clock reading"},
        {h2 + "next\t2026-02-30T10:00:00.000@5\n", 2, "bad clock reading"},
        {h2 + "next\t" + t + "  " + t + "\n", 2, "bad clock reading ''"},
        {h2 + "next\t" + t + "\nnext\t" + seventeen + "\n", 3, "more than 16 clock readings"},
        {h2 + "start\t2026-01-01\t10:00:00.000\ta\tb\n", 2, "takes 3 fields"},
        {h2 + "next\t" + t + "\n" + bank, 3, "'bank' stands once, before the first command"},
        {h2 + bank + bank, 3, "'bank' stands once"},
        {h2 + "bank\t1\t123\n", 2, "bad answer key '123' (expected 60 digits)"},
        {h2 + "bank\t1\t" + std::string(60, '7') + "\n", 2, "entry 1 is no option"},
        {h2 + "bank\tx\t" + std::string(60, '1') + "\n", 2, "bad edition 'x'"},
        {h2 + "bank\t1\n", 2, "'bank' takes 2 fields"},
        {h + "bank\t1\t" + std::string(60, '1') + "\n", 2, "unknown event 'bank'"},
        {h + "answer\t10:00:00.000\t" + std::string(100'000, '7') + "\n", 2,
         "bad number '" + std::string(60, '7') + "...' (100000 bytes)"},
        {h + std::string(100'000, 'x') + "\n", 2, "unknown event 'xxx"},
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
    // Whatever the line's length, Error stays under 200 bytes and Reason under 300. The
    // 100000-byte number is quoted as its first 60 digits, '...' and its byte count.
    for (const Case& c : cases) {
        const JournalParse parse = ParseJournal(c.Text, JournalEnd::AsGiven);
        EXPECT_FALSE(parse.Ok) << c.Text.substr(0, 200);
        EXPECT_EQ(parse.ErrorLine, c.Line) << c.Text.substr(0, 200);
        EXPECT_NE(parse.Error.find(c.Message), std::string::npos)
            << c.Text.substr(0, 200) << " -> " << parse.Error;
        EXPECT_LT(parse.Error.size(), 200u) << "a bad line is shown cut to a readable length";
        // The window's reason is Russian from its first letter, and cut as well.
        ASSERT_GE(parse.Reason.size(), 2u) << c.Text.substr(0, 200);
        // Masking the low bit accepts 0xD0 and 0xD1, the lead bytes of two-byte UTF-8 Cyrillic
        // letters, so a leading quote mark or Latin letter fails.
        EXPECT_EQ(static_cast<unsigned char>(parse.Reason[0]) & 0xFE, 0xD0) << parse.Reason;
        EXPECT_LT(parse.Reason.size(), 300u) << parse.Reason;
    }
}

// What the window says of a refused journal: the same reason in Russian, the bad text quoted.
TEST(Journal, RefusalsHaveTheirReasonInRussian) {
    // 9007199254740991 is 2^53 - 1. The reading 604801001 ms lies 604800001 ms after the start's
    // 1000, which is one millisecond past 7 days of 604800000 ms.
    const std::string h = "HOKC-Raven journal 1\n";
    const std::string h2 = "HOKC-Raven journal 2\n";
    const std::string start = h2 + "start\t2026-01-01T10:00:00.000@1000\tc\tn\n";
    const struct {
        std::string Text;
        std::string Reason;
    } cases[] = {
        {"x\n",
         "не журнал: первой строкой должно быть «HOKC-Raven journal 3» или «HOKC-Raven "
         "journal 1»"},
        {h + "jump\t10:00:00.000\n", "неизвестная команда «jump»"},
        {h + "answer\t10:00:00.000\n", "после «answer» нужно полей: 2, найдено: 1"},
        {h + "answer\t10:00:00.000\t9\n", "неверное число «9» (нужен вариант ответа 1..8)"},
        {h + "answer\t10:00:00.000\t" + std::string(61, '7') + "\n",
         "неверное число «" + std::string(60, '7') + "...» (61 байт) (нужен вариант ответа 1..8)"},
        {h2 + "next\t10:00:00.000\n",
         "неверное показание часов «10:00:00.000» (нужно ГГГГ-ММ-ДДTЧЧ:ММ:СС.ммм@миллисекунды)"},
        {start + "next\t2026-01-01T10:00:00.000@-1\n",
         "невозможное показание часов: монотонный счёт -1 мс вне допустимого диапазона "
         "(0..9007199254740991)"},
        {start + "next\t2026-01-01T10:00:00.000@604801001\n",
         "невозможное показание часов: монотонный счёт 604801001 мс позже показания строки start "
         "больше чем на 7 суток"},
    };
    for (const auto& c : cases) {
        const JournalParse parse = ParseJournal(c.Text, JournalEnd::AsGiven);
        EXPECT_EQ(parse.Reason, c.Reason) << parse.Error;
    }
}

// Readings no clock gives are refused with their line, and marked so that nothing of the journal
// is replayed; the readings of a real run, a clock set back included, are not.
TEST(Journal, ImpossibleClockReadingsAreRefused) {
    const std::string h2 = "HOKC-Raven journal 2\n";
    auto at = [](const std::string& ms, const std::string& time = "10:00:00.000") {
        return "2026-01-01T" + time + "@" + ms;
    };
    const std::string start = h2 + "start\t" + at("1000") + "\tc\tn\ntest\t" + at("2000") + "\n";
    struct Case {
        std::string Text;
        int Line;  // 0: accepted
        std::string Message;
    };
    // Counts below 0 or above 2^53 - 1 are refused, even on the start line. No reading may fall
    // behind the one before, within a line or across lines. A count may reach 1000 + 604800000 but
    // not pass it.
    const Case cases[] = {
        {start + "next\t" + at("-9223372036854775808") + "\n", 4, "out of range"},
        {start + "next\t" + at("-1") + "\n", 4, "out of range"},
        {start + "next\t" + at("9007199254740992") + "\n", 4, "out of range"},
        {h2 + "start\t" + at("9223372036854775807") + "\tc\tn\n", 2, "out of range"},
        // Two next lines swapped: time runs backwards.
        {start + "next\t" + at("5000") + "\nnext\t" + at("4000") + "\n", 5, "goes back 1000 ms"},
        {start + "answer\t" + at("3000") + " " + at("2999") + "\t1\n", 4, "goes back 1 ms"},
        {start + "next\t" + at("604801001") + "\n", 4, "more than 7 days after the start"},
        // The time of day set back an hour while the monotonic count runs on: a real clock.
        {start + "next\t" + at("3000", "09:00:01.000") + "\n", 0, ""},
        {start + "next\t" + at("2000") + " " + at("604801001") + "\n", 4, "more than 7 days"},
        {start + "next\t" + at("604801000") + "\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const JournalParse parse = ParseJournal(c.Text, JournalEnd::AsGiven);
        EXPECT_EQ(parse.Ok, c.Line == 0) << parse.Error;
        // ClockRefused is set exactly when these journals are refused, and that flag keeps
        // ExpectPossibleFigures from replaying them.
        EXPECT_EQ(parse.ClockRefused, c.Line != 0);
        EXPECT_EQ(parse.ErrorLine, c.Line);
        EXPECT_NE(parse.Error.find(c.Message), std::string::npos) << parse.Error;
    }
}

// The figures of a replayed journal that a clock could give: none negative, none beyond the
// week a journal may span (and the two seconds per visit the time of day may stand apart).
void ExpectPossibleFigures(const std::string& text, const RegionalSettings& settings) {
    // 604800 seconds in a week plus 2000 gives a bound of 606800 seconds.
    constexpr double kWeekSeconds = 7 * 24 * 3600.0 + 2 * 1000;
    for (const JournalEnd end : {JournalEnd::AsGiven, JournalEnd::DropUnfinished}) {
        const JournalParse parse = ParseJournal(text, end);
        if (parse.ClockRefused)
            continue;  // never replayed into results
        const ReplayOutcome outcome =
            ReplayJournal(parse.Events, JournalKey(parse, TestKey()), settings, true);
        // Only a finished replay gives a row whose figures can be checked.
        if (!outcome.Finished)
            continue;
        const RegisterRow& row = outcome.Row;
        const auto possible = [&](double seconds) {
            return std::isfinite(seconds) && seconds >= 0 && seconds <= kWeekSeconds;
        };
        EXPECT_TRUE(possible(row.InstructionSeconds)) << row.InstructionSeconds << "\n" << text;
        EXPECT_TRUE(possible(row.Summary.TestMinutes * 60)) << row.Summary.TestMinutes << "\n"
                                                            << text;
        EXPECT_TRUE(possible(row.Summary.MeanTime) && std::isfinite(row.Summary.TimeSD) &&
                    std::isfinite(row.Summary.TimeV))
            << text;
        for (const TaskRecord& task : row.Tasks)
            EXPECT_TRUE(possible(task.Time)) << task.Time << "\n" << text;
    }
}

// The journals of the corpus (hostile ones the fault tests found, and whole ones), and a few
// thousand seeded mutations of them and of a live examination's journal: every one is refused or
// gives figures a clock could give. Under the sanitizers this is also the check that no reading
// overflows the time arithmetic.
TEST(Journal, NoJournalGivesAnImpossibleFigure) {
    const PatternRegionalSettings russian = PatternRegionalSettings::Russian();
    std::vector<std::string> corpus;
    for (const auto& entry : fs::directory_iterator(HOKC_JOURNAL_CORPUS))
        corpus.push_back(ReadText(entry.path()));
    // The corpus folder must hold at least five journals. A live examination of 150 steps adds one
    // more, read through a reference taken before FaultyFiles was moved into it.
    ASSERT_GE(corpus.size(), 5u);
    {
        TempFolder temp;
        auto files = std::make_unique<FaultyFiles>();
        FaultyFiles& tap = *files;
        LiveExamination live(temp / "HOKC-Raven", russian, std::move(files));
        live.Start();
        live.RunTest(150);
        live.recorder->Flush();
        corpus.push_back(tap.JournalText());
    }
    const std::string extremes[] = {"-9223372036854775808",
                                    "9223372036854775807",
                                    "0",
                                    "-1",
                                    "9007199254740992",
                                    "86400000",
                                    "1"};
    // A linear congruential generator with a fixed seed of 20, so every run makes the same
    // mutations. The shift drops the low 8 bits, whose period is shortest, before the modulo.
    std::uint32_t state = 20;
    auto next = [&state](std::uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    for (const std::string& text : corpus) {
        ExpectPossibleFigures(text, russian);
        // Each round changes a fresh copy of the text 1 to 3 times. The first two lines are never
        // chosen, and texts of fewer than three lines are skipped.
        for (int round = 0; round < 400; ++round) {
            std::vector<std::string> lines = SplitLines(text);
            if (lines.size() < 3)
                break;
            for (int change = 0, changes = int(next(3)) + 1; change < changes; ++change) {
                const std::size_t at = 2 + next(std::uint32_t(lines.size() - 2));
                std::string& line = lines[at];
                switch (next(4)) {
                    case 0: {  // a monotonic count at an extreme
                        // Replaces the digits after the first '@' up to the next space, tab or
                        // line end, and keeps that reading's date and time.
                        const std::size_t sign = line.find('@');
                        if (sign != std::string::npos) {
                            const std::size_t end = line.find_first_of(" \t", sign);
                            line.replace(sign + 1, end == line.npos ? line.npos : end - sign - 1,
                                         extremes[next(std::size(extremes))]);
                        }
                        break;
                    }
                    case 1:  // two lines swapped
                        // The line it swaps with is also drawn from the third line on.
                        std::swap(line, lines[2 + next(std::uint32_t(lines.size() - 2))]);
                        break;
                    case 2:  // a line repeated
                        // Inserting the line at its own index leaves two copies of it side by
                        // side.
                        lines.insert(lines.begin() + std::ptrdiff_t(at), line);
                        break;
                    default:  // a digit changed
                        // The search for a digit starts at a random offset below 40. A line with
                        // no digit from there on stays as it was.
                        if (const std::size_t digit = line.find_first_of("0123456789", next(40));
                            digit != std::string::npos)
                            line[digit] = char('0' + next(10));
                        break;
                }
            }
            ExpectPossibleFigures(JoinLines(lines), russian);
            // Stops at the first failure, so one broken replay does not report hundreds of
            // mutations.
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// The replay gives every command the clock readings it took live, so its report is the live one
// to the byte, whatever the clock did: readings that differ within one command, midnight, a clock
// set back or forward during the test.
TEST(Journal, ReplayGivesTheLiveReportByteForByte) {
    struct Case {
        const char* What;
        LocalDateTime Start;
        unsigned Seed;
        std::int64_t TickMs;
        std::int64_t JumpMs;  // at a third of the test, and back at two thirds
    };
    const Case cases[] = {
        {"a still clock", {2026, 3, 5, 9, 5, 7, 250}, 17, 0, 0},
        {"three readings apart in one command", {2026, 3, 5, 9, 5, 7, 250}, 5, 1, 0},
        {"into a new year", {2026, 12, 31, 23, 50, 0, 999}, 4, 1, 0},
        {"set back an hour", {2026, 3, 5, 9, 5, 7, 250}, 17, 1, -3'600'000},
        {"set forward an hour, over midnight", {2026, 3, 5, 23, 30, 0, 0}, 9, 1, 3'600'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempFolder temp;
        auto files = std::make_unique<FaultyFiles>();
        FaultyFiles& tap = *files;
        const PatternRegionalSettings settings = PatternRegionalSettings::Russian();
        LiveExamination live(temp.Path(), settings, std::move(files));
        // The clock starts at monotonic count 123456 and moves TickMs per reading. With 250 steps
        // the jump comes at step 83 and half of it goes back at step 166, so a -3600000 ms jump is
        // followed by +1800000 ms.
        live.clock.Set({c.Start, 123'456});
        live.clock.TickMs = c.TickMs;
        // The code and name hold a tab and a backslash, so the replay must undo the escapes to
        // match the live report.
        live.Start("K\t1", "Имя\\Фамилия");
        const int steps = 250;
        live.RunTest(steps, true, c.Seed, [&](int step) {
            if (step == steps / 3)
                live.clock.Jump(c.JumpMs);
            if (step == 2 * steps / 3)
                live.clock.Jump(-c.JumpMs / 2);
        });
        live.recorder->Flush();

        const JournalParse parse = ParseJournal(tap.JournalText(), JournalEnd::DropUnfinished);
        ASSERT_TRUE(parse.Ok) << parse.Error;
        ASSERT_TRUE(parse.Bank);
        EXPECT_EQ(parse.Bank->Edition, TestEdition);
        // Scored with the key the journal names, not the one handed to the replay.
        const ReplayOutcome outcome =
            ReplayJournal(parse.Events, JournalKey(parse, AnswerKey{}), settings, false);
        EXPECT_EQ(JoinLines(outcome.Lines), JoinLines(live.log.Lines()));
        // The same journal as the program wrote it before the station line: the same report.
        std::string format2 = tap.JournalText();
        const std::size_t station = format2.find("\nstation\t");
        ASSERT_NE(station, std::string::npos);
        // Erases from the newline before "station" up to the next newline, which removes the whole
        // station line but keeps one line break. The format-3 header is then swapped for the
        // format-2 one.
        format2.erase(station, format2.find('\n', station + 1) - station);
        format2.replace(0, JournalHeader.size(), JournalHeaderFormat2);
        const JournalParse parse2 = ParseJournal(format2, JournalEnd::DropUnfinished);
        ASSERT_TRUE(parse2.Ok) << parse2.Error;
        EXPECT_EQ(parse2.Version, 2);
        EXPECT_FALSE(parse2.Station);
        EXPECT_EQ(
            JoinLines(ReplayJournal(parse2.Events, JournalKey(parse2, AnswerKey{}), settings, false)
                          .Lines),
            JoinLines(live.log.Lines()));
        // The test ended through the journal's own finish command, not by the replay.
        EXPECT_TRUE(outcome.Finished);
        EXPECT_FALSE(outcome.FinishedByReplay);
        for (int task = 1; task <= TaskCount; ++task) {
            // Tasks are numbered from 1, but Row.Tasks is indexed from 0.
            EXPECT_EQ(outcome.Row.Tasks[std::size_t(task - 1)].Answer, live.exam.Task(task).Answer);
            EXPECT_EQ(outcome.Row.Tasks[std::size_t(task - 1)].Time, live.exam.Task(task).Time);
        }
    }
}

// Under English settings, the raw key codes, noted line by line below, must give the same 67
// report lines as the five commands they amount to.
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
