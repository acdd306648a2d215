/*
 * Provides what the examination tests share: a fixed answer key, a helper that picks a wrong
 * option, and a fixture that owns a manual clock, settings, a results log and an Examination built
 * on them. ToPhase issues the phase commands in order, and Wait advances the clock.
 */
#pragma once

#include <gtest/gtest.h>

#include "core/Examination.h"

namespace hokc::testing {

// A key with every option number present: entry n is (7n mod OptionCount(n)) + 1.
inline AnswerKey TestKey() {
    // With six options, task 1 gets 7 % 6 + 1 = 2.
    std::array<std::uint8_t, TaskCount> entries{};
    for (int n = 1; n <= TaskCount; ++n)
        entries[std::size_t(n - 1)] = std::uint8_t((7 * n) % OptionCount(n) + 1);
    return AnswerKey(entries);
}

// Returns the option after the right one, wrapping the last to 1; for example, entry 6 of 6 gives
// 1.
inline int WrongOption(const AnswerKey& key, int task) {
    return key.Entry(task) % OptionCount(task) + 1;
}

class ExaminationFixture : public ::testing::Test {
protected:
    // The reading's second is 7, so after a 10 s wait the observer test sees 17.
    ExaminationFixture() { clock.Set({{2026, 3, 5, 9, 5, 7, 250}, 1'000'000}); }

    void ToPhase(Phase phase) {
        if (phase >= phExamineeEntry)
            exam.EnterExamineeMode();
        if (phase >= phInstruction)
            exam.StartExamination("A-17", "Петров П.П.");
        if (phase >= phTesting)
            exam.StartTest();
        if (phase >= phFinished)
            exam.FinishTest();
        ASSERT_EQ(exam.GetPhase(), phase);
    }
    void Wait(std::int64_t ms) { clock.Advance(ms); }
    double TimeOf(int task) const { return exam.Task(task).Time; }

    // exam is declared last because it takes the members above by reference, and they must be
    // constructed before it.
    ManualClock clock;
    PatternRegionalSettings settings = PatternRegionalSettings::Russian();
    ResultsLog log;
    AnswerKey key = TestKey();
    Examination exam{key, clock, settings, log};
};

}  // namespace hokc::testing
