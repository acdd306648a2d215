#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Rasch.h"
#include "RegisterReader.h"
#include "core/AnswerKey.h"

namespace hokc {

inline constexpr double FastAnswerSeconds = 2.0;
inline constexpr int ManyFastAnswers = 10;
inline constexpr int LongRun = 8;              // one option on this many tasks in a row ...
inline constexpr int LongRunWrongAtLeast = 4;  // ... of which this many wrong
inline constexpr double MisfitBelow = -2.33;   // lz, one-sided 1 %: few false alarms in a clinic

// What in one examination is worth a second look: never a verdict.
struct PersonCheck {
    int Fast = 0;        // answers given in under 2 s on the task
    int LongestRun = 0;  // tasks in a row answered with the same option
    int RunOption = 0;
    int RunFirst = 0;          // the run's first task
    std::optional<double> Lz;  // standardised log-likelihood person fit; nothing without a model
    std::vector<std::string> Notes;  // plain words, empty when there is nothing to look at
};

// `answers` -1 for none, `timesMs` per task, `presented` per task.
PersonCheck CheckPerson(const std::array<std::int8_t, TaskCount>& answers,
                        const std::array<std::uint32_t, TaskCount>& timesMs,
                        const std::array<bool, TaskCount>& presented, const AnswerKey& key,
                        const RaschModel* model);
PersonCheck CheckPerson(const RegisterExamination& row, const AnswerKey& key,
                        const RaschModel* model);

}  // namespace hokc
