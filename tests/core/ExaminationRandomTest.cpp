/*
 * Checks the examination under random use. Each of 40 runs feeds 2000 random commands, clock steps
 * and key presses to a fresh Examination and asserts the invariants after every step. Allowed
 * encodes the phase changes the test accepts, and the fixed seed makes every run repeat exactly.
 */
#include <random>

#include "ExaminationFixture.h"

namespace hokc {
namespace {

using testing::ExaminationFixture;

// A step may leave the phase unchanged, move one phase forward, or restart into phInstruction from
// testing or from the finished screen; any other change fails.
bool Allowed(Phase from, Phase to) {
    if (from == to)
        return true;
    switch (from) {
        case phOperatorEntry:
            return to == phExamineeEntry;
        case phExamineeEntry:
            return to == phInstruction;
        case phInstruction:
            return to == phTesting;
        case phTesting:
            return to == phFinished || to == phInstruction;
        case phFinished:
            return to == phInstruction;
    }
    return false;
}

// Drives thousands of random commands and keys and checks the invariants after every step.
TEST_F(ExaminationFixture, RandomCommandSequencesKeepTheInvariants) {
    std::mt19937 random(20261215);
    // Besides keys that map to commands, the list holds keypad codes and 0x131, whose low byte
    // equals the digit key 49.
    const int keys[] = {13, 27, 112, 48, 49, 50, 51,  52,    53,
                        54, 55, 56,  57, 96, 97, 104, 0x131, 65};
    std::size_t finished = 0;
    for (int run = 0; run < 40; ++run) {
        // Each run has its own clock, log and examination, which shadow the fixture's; only key
        // and settings are shared.
        ManualClock clock;
        clock.Set({{2026, 3, 5, 23, 50, 0, 0}, 0});  // crosses midnight in the longer runs
        ResultsLog log;
        Examination e(key, clock, settings, log);
        for (int step = 0; step < 2000; ++step) {
            const Phase before = e.GetPhase();
            // Steps of 0-3 s average 1.5 s, so a run of 2000 steps spans about 50 minutes.
            clock.Advance(std::uniform_int_distribution<int>(0, 3000)(random));
            switch (std::uniform_int_distribution<int>(0, 11)(random)) {
                case 0:
                    e.EnterExamineeMode();
                    break;
                case 1:
                    // Starting is kept rare (1 in 20) so that tests last long enough to answer
                    // tasks. The empty code exercises the refusal.
                    if (random() % 20 == 0)
                        e.StartExamination(random() % 2 ? "C" : "", "N");
                    break;
                case 2:
                    e.StartTest();
                    break;
                case 3:
                case 4:
                    e.ChooseAnswer(std::uniform_int_distribution<int>(-1, 10)(random));
                    break;
                case 5:
                    e.SelectTask(std::uniform_int_distribution<int>(-2, 62)(random));
                    break;
                case 6:
                    e.NextTask();
                    break;
                case 7:
                    // Finishing is rare (1 in 30), for the same reason.
                    if (random() % 30 == 0)
                        e.FinishTest();
                    break;
                case 8:
                    if (e.TimerRunning())
                        e.CountN20();
                    break;
                // The three remaining cases press a random key and run whatever command it
                // reports.
                default: {
                    const KeyResult r = e.HandleKey(keys[random() % std::size(keys)]);
                    switch (r.Command) {
                        case kcEntryEnter:
                            // kcEntryEnter enters examinee mode from operator entry and otherwise
                            // starts the examination.
                            if (e.GetPhase() == phOperatorEntry)
                                e.EnterExamineeMode();
                            else
                                e.StartExamination("C", "N");
                            break;
                        case kcStartTest:
                            e.StartTest();
                            break;
                        case kcChooseAnswer:
                            EXPECT_LE(r.Option, OptionCount(e.CurrentTask()));
                            e.ChooseAnswer(r.Option);
                            break;
                        case kcNextTask:
                            e.NextTask();
                            break;
                        case kcFinishTest:
                            e.FinishTest();
                            break;
                        default:
                            break;
                    }
                }
            }
            // Counts completed tests so the final check proves the random walk really reaches the
            // end.
            if (e.GetPhase() == phFinished && before == phTesting)
                ++finished;
            ASSERT_TRUE(Allowed(before, e.GetPhase())) << before << " -> " << e.GetPhase();
            ASSERT_EQ(e.ExamineeMode(), e.GetPhase() != phOperatorEntry);
            ASSERT_GE(e.CurrentTask(), 1);
            ASSERT_LE(e.CurrentTask(), TaskCount);
            for (int task = 1; task <= TaskCount; ++task) {
                const TaskRecord& r = e.Task(task);
                ASSERT_TRUE(r.Answer == -1 || (r.Answer >= 1 && r.Answer <= OptionCount(task)));
                ASSERT_GE(r.Time, 0.0);
            }
            if (e.GetPhase() == phFinished) {
                ASSERT_FALSE(e.KeyDispatchOn());
            }
        }
        // 2 + 1 + 64 per finished examination; an abandoned one leaves 2 or 3.
        const auto& lines = log.Lines();
        std::size_t headers = 0;
        for (const std::string& line : lines)
            headers += line.rfind("Результаты", 0) == 0;
        EXPECT_GE(lines.size(), headers * 2);
    }
    EXPECT_GT(finished, 20u);
}

}  // namespace
}  // namespace hokc
