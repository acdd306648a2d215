#pragma once

#include <string>
#include <vector>

#include "core/TimeMark.h"

namespace hokc {

class Examination;
struct ScoreSummary;

// The commands that change an examination, as they are journaled and replayed.
enum class CommandKind { Start, Test, Answer, Select, Next, Finish, N20 };

// What a command that ran did; sent after the command has completed.
struct ExaminationEvent {
    CommandKind Kind = CommandKind::Start;
    // The command's first clock reading (for commands that read no clock, a reading taken for the
    // record only).
    ClockReading Reading;
    // Every clock reading the command took, in order, the first one included: with them a replay
    // gives the very same results.
    std::vector<ClockReading> Readings;
    int Argument = 0;                       // the option of Answer, the task (0..60) of Select
    std::string Code;                       // Start
    std::string Name;                       // Start
    double InstructionSeconds = 0.0;        // Test
    const ScoreSummary* Summary = nullptr;  // Finish
};

class ExaminationObserver {
public:
    virtual ~ExaminationObserver() = default;
    virtual void CommandRan(const Examination& examination, const ExaminationEvent& event) = 0;
};

}  // namespace hokc
