/*
 * Runs one examination as a phase machine that moves from operator entry through examinee entry,
 * instruction and testing to finished. Each command checks its phase, reads the clock through
 * Read, updates the task records and timing marks, and writes report lines to the log. It then
 * hands the observer an event carrying every reading it took. A task's time is credited whenever
 * the current task changes or the test ends, measured from m_taskMark.
 */
#include "core/Examination.h"

#include <cassert>

#include "core/Report.h"

namespace hokc {

// The key is held by value; the clock, settings and log are referenced and must outlive the
// examination.
Examination::Examination(const AnswerKey& key, Clock& clock, const RegionalSettings& settings,
                         ResultsLog& log)
    : m_key(key), m_clock(clock), m_settings(settings), m_log(log) {}

const TaskRecord& Examination::Task(int task) const {
    assert(task >= 1 && task <= TaskCount);
    return m_tasks.at(std::size_t(task - 1));
}

int Examination::CountCorrect() const {
    return hokc::CountCorrect(m_tasks, m_key);
}

KeyResult Examination::HandleKey(int key) const {
    if (!m_keyDispatchOn)
        return {};
    switch (m_phase) {
        case phOperatorEntry:
        case phExamineeEntry:
            if (key == VK_ENTER)
                return {kcEntryEnter};
            if (key == VK_ESC)
                return {kcExit};
            return {};
        case phInstruction:
            return key == VK_F1 ? KeyResult{kcStartTest} : KeyResult{};
        case phTesting: {
            // Only the low byte is compared with the digit characters, and a digit beyond the
            // current task's options gives nothing: '7' on task 10, which has 6 options, returns
            // kcNone.
            const int low = key & 0xFF;
            if (low >= '1' && low <= '8') {
                const int option = low - '0';
                if (option <= OptionCount(m_currentTask))
                    return {kcChooseAnswer, option};
                return {};
            }
            if (key == VK_ENTER)
                return {kcNextTask};
            if (key == VK_F1)
                return {kcFinishTest};
            return {};
        }
        case phFinished:
            return {};
    }
    return {};
}

void Examination::EnterExamineeMode() {
    if (m_phase != phOperatorEntry)
        return;
    m_examineeMode = true;
    m_phase = phExamineeEntry;
}

void Examination::StartExamination(const std::string& code, const std::string& name) {
    // Allowed in any phase once examinee mode is on, so a second call restarts the examination
    // from cleared task records.
    if (!m_examineeMode || code.empty() || name.empty())
        return;
    // The header reading serves both the report line and the event; the task mark comes from a
    // separate, later reading.
    const ClockReading headerReading = Read();
    WriteExaminationHeader(m_log, m_settings, headerReading.Local, code, name);
    m_tasks.fill(TaskRecord{});
    m_currentTask = 1;
    m_phase = phInstruction;
    // A re-start gives a fully usable examination, whatever the previous one left behind.
    m_finishAvailable = false;
    m_keyDispatchOn = true;
    m_timerRunning = false;
    m_taskMark = TimeMarkFrom(Read());

    ExaminationEvent event;
    event.Kind = CommandKind::Start;
    event.Reading = headerReading;
    event.Code = code;
    event.Name = name;
    Notify(std::move(event));
}

void Examination::StartInstructionTime() {
    if (m_phase != phInstruction)
        return;
    // Reads the clock directly rather than through Read, and sends no event.
    m_taskMark = TimeMarkNow(m_clock);
}

void Examination::StartTest() {
    if (m_phase != phInstruction)
        return;
    const ClockReading first = Read();
    // Instruction time runs from the mark set by StartExamination or StartInstructionTime to this
    // first reading.
    const double instructionSeconds = ElapsedSeconds(m_taskMark, TimeMarkFrom(first));
    WriteInstructionTime(m_log, m_settings, instructionSeconds);
    m_currentTask = 1;
    m_n20 = 0;
    m_phase = phTesting;
    m_testStartMark = TimeMarkFrom(Read());
    m_timerRunning = true;
    m_keyDispatchOn = true;
    m_taskMark = TimeMarkFrom(Read());

    ExaminationEvent event;
    event.Kind = CommandKind::Test;
    event.Reading = first;
    event.InstructionSeconds = instructionSeconds;
    Notify(std::move(event));
}

void Examination::ChooseAnswer(int option) {
    if (m_phase != phTesting || option < 1 || option > OptionCount(m_currentTask))
        return;
    MutableTask(m_currentTask).Answer = option;

    ExaminationEvent event;
    event.Kind = CommandKind::Answer;
    // Answering reads the clock only when an observer is set, and then only for the event.
    event.Reading = ReadingForRecord();
    event.Argument = option;
    Notify(std::move(event));
}

void Examination::CreditCurrentTask(const TimeMark& reading) {
    TaskRecord& record = MutableTask(m_currentTask);
    record.Time = CreditedTime(record.Time, m_taskMark, reading);
}

ClockReading Examination::SwitchTask(int task) {
    const ClockReading first = Read();
    CreditCurrentTask(TimeMarkFrom(first));
    // Task 0 keeps the current task but restarts its mark.
    if (task >= 1)
        m_currentTask = task;
    m_taskMark = TimeMarkFrom(Read());
    // Once task 60 has been reached, finishing stays available until the next StartExamination.
    if (m_currentTask == TaskCount)
        m_finishAvailable = true;
    return first;
}

void Examination::SelectTask(int task) {
    if (m_phase != phTesting || task < 0 || task > TaskCount)
        return;
    ExaminationEvent event;
    event.Kind = CommandKind::Select;
    event.Reading = SwitchTask(task);
    event.Argument = task;
    Notify(std::move(event));
}

void Examination::NextTask() {
    if (m_phase != phTesting)
        return;
    ExaminationEvent event;
    event.Kind = CommandKind::Next;
    // After task 60 the next task is task 1.
    event.Reading = SwitchTask(m_currentTask == TaskCount ? 1 : m_currentTask + 1);
    Notify(std::move(event));
}

void Examination::FinishTest() {
    if (m_phase != phTesting)
        return;
    const ClockReading reading = Read();
    const TimeMark mark = TimeMarkFrom(reading);
    CreditCurrentTask(mark);
    // The last task's credit and the test time end at the same reading.
    const double testMinutes = ElapsedMinutes(m_testStartMark, mark);
    m_keyDispatchOn = false;
    m_phase = phFinished;
    m_timerRunning = false;
    const ScoreSummary summary =
        WriteFinalReport(m_log, m_settings, Read().Local, m_tasks, m_key, m_n20, testMinutes);

    ExaminationEvent event;
    event.Kind = CommandKind::Finish;
    event.Reading = reading;
    // summary is a local, so observers may read it only during CommandRan.
    event.Summary = &summary;
    Notify(std::move(event));
}

void Examination::CountN20() {
    // There is no phase check: the correct count at this moment is added to N20 and the timer flag
    // is cleared.
    m_n20 += CountCorrect();
    m_timerRunning = false;

    ExaminationEvent event;
    event.Kind = CommandKind::N20;
    event.Reading = ReadingForRecord();
    Notify(std::move(event));
}

ClockReading Examination::ReadingForRecord() {
    return m_observer ? Read() : ClockReading{};
}

ClockReading Examination::Read() {
    const ClockReading reading = m_clock.Now();
    if (m_observer)
        m_readings.push_back(reading);
    return reading;
}

void Examination::Notify(ExaminationEvent event) {
    // Moving leaves m_readings in an unspecified state; clearing it makes the next command start
    // empty.
    event.Readings = std::move(m_readings);
    m_readings.clear();
    if (m_observer)
        m_observer->CommandRan(*this, event);
}

}  // namespace hokc
