#pragma once

#include <array>
#include <cstdint>

#include "core/AnswerKey.h"
#include "core/TaskRecord.h"

namespace hokc {

struct ScoreSummary {
    double TestMinutes = 0.0;
    std::int32_t N20 = 0;
    std::int32_t CorrectCount = 0;
    std::int32_t AnsweredCount = 0;
    double MeanTime = 0.0;
    double TimeSD = 0.0;
    double TimeV = 0.0;
};

using TaskRecords = std::array<TaskRecord, TaskCount>;  // index 0 is task 1

int CountCorrect(const TaskRecords& tasks, const AnswerKey& key);

// The score figures at finish. n20 is the 20-minute count; a count of 0 is replaced by the total of
// correct answers.
ScoreSummary ComputeScore(const TaskRecords& tasks, const AnswerKey& key, std::int32_t n20,
                          double testMinutes);

}  // namespace hokc
