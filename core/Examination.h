#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/AnswerKey.h"
#include "core/Clock.h"
#include "core/ExaminationObserver.h"
#include "core/RegionalSettings.h"
#include "core/ResultsLog.h"
#include "core/ScoreSummary.h"
#include "core/TaskRecord.h"
#include "core/TimeMark.h"

namespace hokc {

enum Phase : int {
    phOperatorEntry = 0,
    phExamineeEntry = 1,
    phInstruction = 2,
    phTesting = 3,
    phFinished = 4,
};

enum KeyCommand : int {
    kcNone,
    kcEntryEnter,
    kcExit,
    kcStartTest,
    kcChooseAnswer,
    kcNextTask,
    kcFinishTest,
};

struct KeyResult {
    KeyCommand Command = kcNone;
    int Option = 0;  // with kcChooseAnswer: 1..8

    friend bool operator==(const KeyResult&, const KeyResult&) = default;
};

// Windows virtual-key codes the dispatch knows.
inline constexpr int VK_ENTER = 13;
inline constexpr int VK_ESC = 27;
inline constexpr int VK_F1 = 112;

// The state and the commands of one examination. A command given in the wrong phase or with an
// argument out of range changes nothing. The 20-minute timer is state here; the window mirrors it
// with a real timer and calls CountN20 when that fires.
class Examination {
public:
    Examination(const AnswerKey& key, Clock& clock, const RegionalSettings& settings,
                ResultsLog& log);

    // Queries
    Phase GetPhase() const { return m_phase; }
    bool ExamineeMode() const { return m_examineeMode; }
    int CurrentTask() const { return m_currentTask; }
    const TaskRecord& Task(int task) const;  // 1..60
    const TaskRecords& Tasks() const { return m_tasks; }
    bool FinishAvailable() const { return m_finishAvailable; }
    bool KeyDispatchOn() const { return m_keyDispatchOn; }
    std::int32_t N20() const { return m_n20; }
    int CountCorrect() const;
    bool TimerRunning() const { return m_timerRunning; }
    const AnswerKey& Key() const { return m_key; }
    const TimeMark& TaskMark() const { return m_taskMark; }
    const TimeMark& TestStartMark() const { return m_testStartMark; }
    KeyResult HandleKey(int key) const;

    // Commands
    void EnterExamineeMode();
    void StartExamination(const std::string& code, const std::string& name);
    // Retakes TaskMark on the instruction screen: the window calls it once the screen is up, so
    // that the instruction time starts when the examinee can read.
    void StartInstructionTime();
    void StartTest();
    void ChooseAnswer(int option);
    void SelectTask(int task);
    void NextTask();
    void FinishTest();
    void CountN20();

    void SetObserver(ExaminationObserver* observer) { m_observer = observer; }

private:
    TaskRecord& MutableTask(int task) { return m_tasks[std::size_t(task - 1)]; }
    void CreditCurrentTask(const TimeMark& reading);
    ClockReading SwitchTask(int task);
    void Notify(ExaminationEvent event);
    ClockReading ReadingForRecord();
    // Reads the clock and keeps the reading for the command's event.
    ClockReading Read();

    AnswerKey m_key;
    Clock& m_clock;
    const RegionalSettings& m_settings;
    ResultsLog& m_log;
    ExaminationObserver* m_observer = nullptr;
    std::vector<ClockReading> m_readings;  // those of the command running

    Phase m_phase = phOperatorEntry;
    bool m_examineeMode = false;
    TaskRecords m_tasks{};
    int m_currentTask = 1;
    bool m_finishAvailable = false;
    bool m_keyDispatchOn = true;
    std::int32_t m_n20 = 0;
    TimeMark m_taskMark;
    TimeMark m_testStartMark;
    bool m_timerRunning = false;
};

}  // namespace hokc
