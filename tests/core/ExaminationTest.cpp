/*
 * Tests the Examination state machine command by command: a table of phase changes, refusal of
 * out-of-range input, key dispatch per phase, time crediting, the N20 count, restarts, midnight
 * and the observer. Most tests use the fixture's examination. The table-driven tests build a fresh
 * Examination with its own clock and log for each case and reach the start phase with the same
 * command order as ToPhase.
 */
#include <functional>
#include <string>
#include <vector>

#include "ExaminationFixture.h"

namespace hokc {
namespace {

using testing::ExaminationFixture;

// After is indexed by the start phase, from phOperatorEntry at 0 to phFinished at 4.
struct PhaseCase {
    const char* Command;
    std::function<void(Examination&)> Run;
    // The phase after the command, for a start in phase 0..4.
    std::array<Phase, 5> After;
};

TEST_F(ExaminationFixture, PhasesChangeOnlyAsTheTableAllows) {
    const std::vector<PhaseCase> cases = {
        {"EnterExamineeMode",
         [](Examination& e) { e.EnterExamineeMode(); },
         {phExamineeEntry, phExamineeEntry, phInstruction, phTesting, phFinished}},
        {"StartExamination",
         [](Examination& e) { e.StartExamination("1", "N"); },
         {phOperatorEntry, phInstruction, phInstruction, phInstruction, phInstruction}},
        {"StartInstructionTime",
         [](Examination& e) { e.StartInstructionTime(); },
         {phOperatorEntry, phExamineeEntry, phInstruction, phTesting, phFinished}},
        {"StartTest",
         [](Examination& e) { e.StartTest(); },
         {phOperatorEntry, phExamineeEntry, phTesting, phTesting, phFinished}},
        {"ChooseAnswer",
         [](Examination& e) { e.ChooseAnswer(1); },
         {phOperatorEntry, phExamineeEntry, phInstruction, phTesting, phFinished}},
        {"SelectTask",
         [](Examination& e) { e.SelectTask(5); },
         {phOperatorEntry, phExamineeEntry, phInstruction, phTesting, phFinished}},
        {"NextTask",
         [](Examination& e) { e.NextTask(); },
         {phOperatorEntry, phExamineeEntry, phInstruction, phTesting, phFinished}},
        {"FinishTest",
         [](Examination& e) { e.FinishTest(); },
         {phOperatorEntry, phExamineeEntry, phInstruction, phFinished, phFinished}},
        {"CountN20",
         [](Examination& e) { e.CountN20(); },
         {phOperatorEntry, phExamineeEntry, phInstruction, phTesting, phFinished}},
    };
    // Every command is tried from every phase, each time on a fresh examination.
    for (const PhaseCase& c : cases) {
        for (int from = phOperatorEntry; from <= phFinished; ++from) {
            ManualClock clock;
            ResultsLog log;
            Examination e(key, clock, settings, log);
            if (from >= phExamineeEntry)
                e.EnterExamineeMode();
            if (from >= phInstruction)
                e.StartExamination("A", "B");
            if (from >= phTesting)
                e.StartTest();
            if (from >= phFinished)
                e.FinishTest();
            const std::size_t linesBefore = log.Lines().size();
            c.Run(e);
            EXPECT_EQ(e.GetPhase(), c.After[std::size_t(from)])
                << c.Command << " in phase " << from;
            EXPECT_EQ(e.ExamineeMode(), e.GetPhase() != phOperatorEntry);
            // A command that leaves the phase unchanged must not write to the log.
            // StartExamination is exempt because from phInstruction it restarts into the same
            // phase and writes a new header.
            if (e.GetPhase() == from && std::string(c.Command) != "StartExamination") {
                EXPECT_LE(log.Lines().size(), linesBefore)
                    << c.Command << " wrote in phase " << from;
            }
        }
    }
}

// An empty code or name is refused with no log line, while blanks are accepted. Options beyond the
// current task's count and task numbers outside 1..60 are ignored.
TEST_F(ExaminationFixture, CommandsOutOfRangeChangeNothing) {
    ToPhase(phExamineeEntry);
    exam.StartExamination("", "Name");
    exam.StartExamination("Code", "");
    EXPECT_EQ(exam.GetPhase(), phExamineeEntry);
    EXPECT_TRUE(log.Lines().empty());
    exam.StartExamination(" ", " ");  // blanks count as filled
    EXPECT_EQ(exam.GetPhase(), phInstruction);
    exam.StartTest();

    for (int option : {0, -1, 7, 8, 9, 49})
        exam.ChooseAnswer(option);
    EXPECT_EQ(exam.Task(1).Answer, -1);
    for (int task : {-1, 61, 100})
        exam.SelectTask(task);
    EXPECT_EQ(exam.CurrentTask(), 1);
    EXPECT_DOUBLE_EQ(TimeOf(1), 0.0);

    exam.SelectTask(30);
    // Task 30 has eight options, so 9 is refused.
    exam.ChooseAnswer(9);
    EXPECT_EQ(exam.Task(30).Answer, -1);
    exam.ChooseAnswer(8);
    exam.ChooseAnswer(3);
    exam.ChooseAnswer(5);
    EXPECT_EQ(exam.Task(30).Answer, 5);  // the last choice stands; nothing returns it to -1
}

// Without EnterExamineeMode first, StartExamination is refused and writes nothing.
TEST_F(ExaminationFixture, StartExaminationNeedsExamineeMode) {
    exam.StartExamination("Code", "Name");
    EXPECT_EQ(exam.GetPhase(), phOperatorEntry);
    EXPECT_TRUE(log.Lines().empty());
}

struct KeyCase {
    Phase In;
    int Task;  // current task in phTesting
    int Key;
    KeyResult Expected;
};

// The cases show the rules. The codes that yield kcEntryEnter and kcExit act only in the two entry
// phases. 112 starts the test in phInstruction and finishes it in phTesting. Codes 49-56 give
// options 1-8, but only up to the current task's count. The finished phase dispatches nothing.
TEST_F(ExaminationFixture, KeyDispatchByPhase) {
    const KeyResult none{};
    const std::vector<KeyCase> cases = {
        {phOperatorEntry, 1, 13, {kcEntryEnter}},
        {phOperatorEntry, 1, 27, {kcExit}},
        {phOperatorEntry, 1, 112, none},
        {phOperatorEntry, 1, 49, none},
        {phExamineeEntry, 1, 13, {kcEntryEnter}},
        {phExamineeEntry, 1, 27, {kcExit}},
        {phExamineeEntry, 1, 97, none},
        {phInstruction, 1, 112, {kcStartTest}},
        {phInstruction, 1, 13, none},
        {phInstruction, 1, 27, none},
        {phInstruction, 1, 49, none},
        {phTesting, 1, 49, {kcChooseAnswer, 1}},
        {phTesting, 1, 54, {kcChooseAnswer, 6}},
        {phTesting, 1, 55, none},
        {phTesting, 24, 56, none},
        {phTesting, 25, 55, {kcChooseAnswer, 7}},
        {phTesting, 60, 56, {kcChooseAnswer, 8}},
        {phTesting, 30, 57, none},
        {phTesting, 30, 48, none},
        {phTesting, 1, 13, {kcNextTask}},
        {phTesting, 1, 112, {kcFinishTest}},
        {phTesting, 1, 27, none},
        // low 8 bits decide: 0x131 is 0x31, the digit 1; 0x10D is not Enter
        {phTesting, 1, 0x131, {kcChooseAnswer, 1}},
        {phTesting, 1, 0x10D, none},
        {phFinished, 1, 112, none},
        {phFinished, 1, 13, none},
        {phFinished, 1, 27, none},
        {phFinished, 1, 49, none},
    };
    // Keypad codes 96-105 must give no command, both on a fresh examination here and in testing
    // for every case below.
    for (int keypad = 96; keypad <= 105; ++keypad)
        EXPECT_EQ(Examination(key, clock, settings, log).HandleKey(keypad), none);
    for (const KeyCase& c : cases) {
        ManualClock clock;
        ResultsLog log;
        Examination e(key, clock, settings, log);
        if (c.In >= phExamineeEntry)
            e.EnterExamineeMode();
        if (c.In >= phInstruction)
            e.StartExamination("A", "B");
        if (c.In >= phTesting) {
            e.StartTest();
            e.SelectTask(c.Task);
            for (int keypad = 96; keypad <= 105; ++keypad)
                EXPECT_EQ(e.HandleKey(keypad), none);
        }
        if (c.In >= phFinished)
            e.FinishTest();
        EXPECT_EQ(e.HandleKey(c.Key), c.Expected)
            << "phase " << c.In << " task " << c.Task << " key " << c.Key;
    }
}

// A task is credited with time when the examinee moves away from it. Task 3's 3.0 s is three
// visits of 1000 ms, and task 4's 0.75 s is three visits of 250 ms.
TEST_F(ExaminationFixture, TimeIsCreditedToTheTaskBeingLeftOverAllVisits) {
    ToPhase(phInstruction);
    Wait(5000);  // instruction time is never credited to task 1
    exam.StartTest();
    Wait(1500);
    exam.NextTask();  // credits task 1, not task 2
    EXPECT_DOUBLE_EQ(TimeOf(1), 1.5);
    Wait(700);
    exam.SelectTask(3);
    for (int visit = 0; visit < 3; ++visit) {
        Wait(1000);
        exam.SelectTask(4);
        Wait(250);
        exam.SelectTask(3);
    }
    EXPECT_DOUBLE_EQ(TimeOf(2), 0.7);
    EXPECT_DOUBLE_EQ(TimeOf(3), 3.0);
    EXPECT_DOUBLE_EQ(TimeOf(4), 0.75);

    // Answering takes no time reading; the task's time runs on.
    Wait(400);
    exam.ChooseAnswer(2);
    Wait(600);
    // A click on the current task's own button: time so far to the task itself, task stays.
    exam.SelectTask(0);
    EXPECT_EQ(exam.CurrentTask(), 3);
    // The 400 ms before the answer and the 600 ms after it give 3.0 + 1.0 = 4.0.
    EXPECT_DOUBLE_EQ(TimeOf(3), 4.0);
    Wait(300);
    // Selecting the current task by its number credits it in the same way: 4.0 + 0.3.
    exam.SelectTask(3);
    EXPECT_DOUBLE_EQ(TimeOf(3), 4.3);
    Wait(200);
    exam.NextTask();
    EXPECT_EQ(exam.CurrentTask(), 4);
    // NextTask credits the last 0.2 s to task 3 before moving on to task 4.
    EXPECT_DOUBLE_EQ(TimeOf(3), 4.5);
}

// The window's work at the examination start is not the examinee's reading time; elsewhere the
// command must not touch the mark a task's time runs from.
TEST_F(ExaminationFixture, InstructionTimeRunsFromTheScreenBeingUp) {
    // StartInstructionTime resets the instruction mark, so the 25 ms before it is not logged and
    // only 4.0 s shows.
    ToPhase(phInstruction);
    Wait(25);
    exam.StartInstructionTime();
    Wait(4000);
    exam.StartTest();
    EXPECT_EQ(log.Lines().back(), "T-инструкции   4,0 sec");
    Wait(1500);
    // In testing the same command must leave the task mark alone, so task 1 still gets the full
    // 1.5 s.
    exam.StartInstructionTime();
    exam.NextTask();
    EXPECT_DOUBLE_EQ(TimeOf(1), 1.5);
}

// Finish becomes available on reaching task 60 and stays available after NextTask wraps to task 1.
// The wrap credits task 60 with 2 s and task 1 with nothing.
TEST_F(ExaminationFixture, EnterOnTaskSixtyWrapsAndFinishStaysAvailable) {
    ToPhase(phTesting);
    EXPECT_FALSE(exam.FinishAvailable());
    exam.SelectTask(59);
    EXPECT_FALSE(exam.FinishAvailable());
    exam.NextTask();
    EXPECT_EQ(exam.CurrentTask(), 60);
    EXPECT_TRUE(exam.FinishAvailable());
    Wait(2000);
    exam.NextTask();
    EXPECT_EQ(exam.CurrentTask(), 1);
    EXPECT_DOUBLE_EQ(TimeOf(60), 2.0);
    EXPECT_DOUBLE_EQ(TimeOf(1), 0.0);
    exam.SelectTask(10);
    EXPECT_TRUE(exam.FinishAvailable());
}

// Finishing credits the running task, stops the timer, turns key dispatch off and writes 67 log
// lines, which is 2 + 1 + 64.
TEST_F(ExaminationFixture, FinishWorksOnTheFirstTaskAndTurnsKeysOff) {
    ToPhase(phTesting);
    EXPECT_TRUE(exam.TimerRunning());
    Wait(3000);
    exam.FinishTest();  // F1 on task 1, finish button still unavailable
    EXPECT_EQ(exam.GetPhase(), phFinished);
    EXPECT_FALSE(exam.KeyDispatchOn());
    EXPECT_FALSE(exam.TimerRunning());
    EXPECT_DOUBLE_EQ(TimeOf(1), 3.0);
    EXPECT_EQ(log.Lines().size(), 67u);
    EXPECT_EQ(exam.HandleKey(VK_F1), KeyResult{});
}

class N20Test : public ExaminationFixture {
protected:
    void AnswerRight(int task) {
        exam.SelectTask(task);
        exam.ChooseAnswer(key.Entry(task));
    }
};

TEST_F(N20Test, FinishBeforeTwentyMinutesReportsTheTotal) {
    ToPhase(phTesting);
    AnswerRight(1);
    AnswerRight(2);
    Wait(19 * 60'000);
    exam.FinishTest();
    EXPECT_EQ(exam.N20(), 2);
    EXPECT_NE(log.Lines()[4].find("N20 =  2  N общее =  2"), std::string::npos) << log.Lines()[4];
}

// At twenty minutes, three right answers and a wrong task 4 give N20 = 3. After that, task 4
// becomes right, task 1 wrong and task 5 right, so the total is tasks 2, 3, 4, 5 = 4 while N20
// stays 3.
TEST_F(N20Test, CountAtTwentyMinutesStandsAfterLaterChanges) {
    ToPhase(phTesting);
    AnswerRight(1);
    AnswerRight(2);
    AnswerRight(3);
    exam.SelectTask(4);
    exam.ChooseAnswer(testing::WrongOption(key, 4));
    Wait(20 * 60'000);
    exam.CountN20();
    EXPECT_FALSE(exam.TimerRunning());
    EXPECT_EQ(exam.N20(), 3);
    AnswerRight(4);  // wrong to right after 20 minutes: total rises, N20 does not
    exam.SelectTask(1);
    exam.ChooseAnswer(testing::WrongOption(key, 1));
    AnswerRight(5);
    Wait(5 * 60'000);
    exam.FinishTest();
    EXPECT_EQ(exam.N20(), 3);
    EXPECT_NE(log.Lines()[4].find("N20 =  3  N общее =  4"), std::string::npos) << log.Lines()[4];
}

// A count of 0 taken at twenty minutes is replaced at finish by the total, here 1.
TEST_F(N20Test, ACountOfZeroIsReplacedByTheTotal) {
    ToPhase(phTesting);
    Wait(20 * 60'000);
    exam.CountN20();
    EXPECT_EQ(exam.N20(), 0);
    AnswerRight(7);
    exam.FinishTest();
    EXPECT_EQ(exam.N20(), 1);
}

// Restarting from the test clears the answers, times, current task, finish button and timer, and
// keeps the earlier log lines.
TEST_F(ExaminationFixture, RestartGivesAFullyUsableExamination) {
    ToPhase(phTesting);
    exam.SelectTask(60);
    exam.ChooseAnswer(8);
    Wait(1000);
    exam.StartExamination("A-17", "Петров П.П.");  // re-start from the test
    EXPECT_EQ(exam.GetPhase(), phInstruction);
    EXPECT_FALSE(exam.FinishAvailable());
    EXPECT_FALSE(exam.TimerRunning());
    EXPECT_EQ(exam.CurrentTask(), 1);
    for (int task = 1; task <= TaskCount; ++task) {
        EXPECT_EQ(exam.Task(task).Answer, -1);
        EXPECT_EQ(exam.Task(task).Time, 0.0);
    }
    EXPECT_EQ(log.Lines().size(), 2u + 1u + 2u);  // earlier header and instruction line kept

    exam.StartTest();
    exam.FinishTest();
    // Restarting from the end screen must turn key dispatch back on, so the start key works again.
    exam.StartExamination("A-17", "Петров П.П.");  // re-start after the end screen
    EXPECT_TRUE(exam.KeyDispatchOn());
    EXPECT_EQ(exam.HandleKey(VK_F1), KeyResult{kcStartTest});
    exam.StartTest();
    EXPECT_EQ(exam.GetPhase(), phTesting);
    EXPECT_TRUE(exam.TimerRunning());
}

TEST_F(ExaminationFixture, MidnightDuringTheTestGivesNoNegativeTime) {
    clock.Set({{2026, 3, 5, 23, 59, 0, 0}, 50'000'000});
    ToPhase(phTesting);
    Wait(59'500);
    exam.ChooseAnswer(key.Entry(1));
    Wait(1'000);  // 00:00:00.500 next day
    exam.NextTask();
    // The 59.5 s before the day changes plus the 1.0 s after it give 60.5 s, never a negative
    // span.
    EXPECT_DOUBLE_EQ(TimeOf(1), 60.5);
    Wait(30'000);
    exam.FinishTest();
    EXPECT_DOUBLE_EQ(TimeOf(2), 30.0);
    // The test time of 60.5 + 30.0 = 90.5 s is logged as 1,5 minutes.
    EXPECT_NE(log.Lines()[4].find("T-выполнения  1,5 мин"), std::string::npos) << log.Lines()[4];
}

struct RecordingObserver final : ExaminationObserver {
    void CommandRan(const Examination&, const ExaminationEvent& e) override { Events.push_back(e); }
    std::vector<ExaminationEvent> Events;
};

// Only commands that ran are reported: EnterExamineeMode inside ToPhase and the refused option 9
// produce no event. Event 1 carries the 10 s instruction wait, and its reading's second is 17, the
// fixture's 7 plus 10.
TEST_F(ExaminationFixture, ObserverHearsEveryCommandThatRan) {
    RecordingObserver observer;
    exam.SetObserver(&observer);
    ToPhase(phInstruction);
    Wait(10'000);
    exam.StartTest();
    exam.ChooseAnswer(3);
    exam.ChooseAnswer(9);  // ignored, not heard
    exam.SelectTask(0);
    exam.NextTask();
    exam.CountN20();
    exam.FinishTest();
    std::vector<CommandKind> kinds;
    for (const auto& e : observer.Events)
        kinds.push_back(e.Kind);
    EXPECT_EQ(kinds,
              (std::vector<CommandKind>{CommandKind::Start, CommandKind::Test, CommandKind::Answer,
                                        CommandKind::Select, CommandKind::Next, CommandKind::N20,
                                        CommandKind::Finish}));
    EXPECT_EQ(observer.Events[0].Code, "A-17");
    EXPECT_EQ(observer.Events[0].Name, "Петров П.П.");
    EXPECT_DOUBLE_EQ(observer.Events[1].InstructionSeconds, 10.0);
    EXPECT_EQ(observer.Events[2].Argument, 3);
    EXPECT_EQ(observer.Events[1].Reading.Local.Second, 17);
}

}  // namespace
}  // namespace hokc
