/*
 * Replays parsed journal events through a new examination so the results log and register row come
 * out as the live run wrote them. Before each command runs, ReplayJournal hands that event's clock
 * readings to a ReplayClock, and a RowRecorder observer copies the start, test and finish details
 * into the outcome. For format 1 lines, which hold only a time of day, a date and a monotonic
 * count are built up, gaining a day whenever a time goes back. Key events are mapped through the
 * examination's key handling and the resulting command is run.
 */
#include "results/JournalReplay.h"

#include <chrono>

#include "core/Clock.h"
#include "core/Examination.h"

namespace hokc {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Steps the date forward through std::chrono, so month and year ends roll over (2024-12-31 becomes
// 2025-01-01), and keeps the time of day.
LocalDateTime NextDay(const LocalDateTime& t) {
    using namespace std::chrono;
    const year_month_day next{
        sys_days{year_month_day{year{t.Year}, month{unsigned(t.Month)}, day{unsigned(t.Day)}}} +
        days{1}};
    LocalDateTime result = t;
    result.Year = int(next.year());
    result.Month = int(unsigned(next.month()));
    result.Day = int(unsigned(next.day()));
    return result;
}

// Gives back the readings of one journal line in order; the last one stays.
class ReplayClock final : public Clock {
public:
    // The index stops at the last reading, so a command asking for more readings than its line
    // recorded gets the last one again.
    ClockReading Now() override {
        const ClockReading reading = m_readings.at(m_next);
        if (m_next + 1 < m_readings.size())
            ++m_next;
        return reading;
    }
    void Set(std::vector<ClockReading> readings) {
        m_readings = std::move(readings);
        m_next = 0;
    }
    const ClockReading& Last() const { return m_readings.back(); }

private:
    // Starts with one default reading so Now and Last have a value before the first Set.
    std::vector<ClockReading> m_readings{ClockReading{}};
    std::size_t m_next = 0;
};

// Keeps what the register row needs from the commands of the last examination.
class RowRecorder final : public ExaminationObserver {
public:
    explicit RowRecorder(ReplayOutcome& outcome) : m_outcome(outcome) {}

    void CommandRan(const Examination& examination, const ExaminationEvent& event) override {
        RegisterRow& row = m_outcome.Row;
        switch (event.Kind) {
            case CommandKind::Start:
                // A new start clears the row and the flags, so the outcome describes only the last
                // examination.
                row = RegisterRow{};
                row.Start = event.Reading.Local;
                row.Code = event.Code;
                row.Name = event.Name;
                m_outcome.Started = true;
                m_outcome.TestStarted = false;
                m_outcome.Finished = false;
                break;
            case CommandKind::Test:
                row.InstructionSeconds = event.InstructionSeconds;
                m_outcome.TestStarted = true;
                break;
            case CommandKind::Finish:
                row.Summary = *event.Summary;
                row.Tasks = examination.Tasks();
                m_outcome.Finished = true;
                break;
            default:
                break;
        }
    }

private:
    ReplayOutcome& m_outcome;
};

void RunKey(Examination& examination, int key) {
    // HandleKey only maps the key code to a command; the switch below carries that command out.
    const KeyResult result = examination.HandleKey(key);
    switch (result.Command) {
        case kcStartTest:
            examination.StartTest();
            break;
        case kcChooseAnswer:
            examination.ChooseAnswer(result.Option);
            break;
        case kcNextTask:
            examination.NextTask();
            break;
        case kcFinishTest:
            examination.FinishTest();
            break;
        default:  // the entry panel's Enter and the exit have no meaning in a replay
            break;
    }
}

}  // namespace

ReplayOutcome ReplayJournal(const std::vector<JournalEvent>& events, const AnswerKey& key,
                            const RegionalSettings& settings, bool finishRunningTest) {
    ReplayOutcome outcome;
    RowRecorder recorder(outcome);
    ReplayClock clock;
    ResultsLog log;
    Examination examination(key, clock, settings, log);
    examination.SetObserver(&recorder);
    examination.EnterExamineeMode();

    LocalDateTime date;
    std::int64_t day = 0;
    // -1 means no time has been read yet, so the first format 1 line never counts as passing
    // midnight.
    std::int64_t previous = -1;
    for (const JournalEvent& event : events) {
        if (!event.Readings.empty()) {
            clock.Set(event.Readings);
        } else {
            const LocalDateTime& t = event.Time;
            // Milliseconds since midnight: 23:59:59.500 gives 86399500; a following 00:00:01.000
            // gives 1000, below it, so day becomes 1 and the monotonic count 86401000.
            const std::int64_t ms =
                ((std::int64_t(t.Hour) * 60 + t.Minute) * 60 + t.Second) * 1000 + t.Millisecond;
            if (previous >= 0 && ms < previous) {
                ++day;
                date = NextDay(date);
            }
            previous = ms;
            // Runs after the midnight check, so the start line's own date replaces any rolled-over
            // one.
            if (event.Kind == JournalEventKind::Start) {
                date.Year = t.Year;
                date.Month = t.Month;
                date.Day = t.Day;
            }
            clock.Set(
                {{{date.Year, date.Month, date.Day, t.Hour, t.Minute, t.Second, t.Millisecond},
                  day * kMsPerDay + ms}});
        }
        switch (event.Kind) {
            case JournalEventKind::Start:
                examination.StartExamination(event.Code, event.Name);
                break;
            case JournalEventKind::Test:
                examination.StartTest();
                break;
            case JournalEventKind::Answer:
                examination.ChooseAnswer(event.Number);
                break;
            case JournalEventKind::Select:
                examination.SelectTask(event.Number);
                break;
            case JournalEventKind::Next:
                examination.NextTask();
                break;
            case JournalEventKind::Finish:
                examination.FinishTest();
                break;
            case JournalEventKind::N20:
                examination.CountN20();
                break;
            case JournalEventKind::Key:
                RunKey(examination, event.Number);
                break;
        }
    }
    if (finishRunningTest && examination.GetPhase() == phTesting) {
        // The last reading becomes the only one, so every read FinishTest makes sees it.
        clock.Set({clock.Last()});
        examination.FinishTest();
        outcome.FinishedByReplay = true;
    }
    outcome.Lines = log.Lines();
    return outcome;
}

const AnswerKey& JournalKey(const JournalParse& journal, const AnswerKey& fallback) {
    // The reference points into `journal` or `fallback`, so the caller must keep whichever it came
    // from alive.
    return journal.Bank ? journal.Bank->Key : fallback;
}

}  // namespace hokc
