// What the results recorder costs the window's thread: a command with the recorder attached
// (the journal line is formatted and handed to the writer thread; the write and the sync happen
// there), and, for comparison, the time until that line is synced to the disk.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "core/Clock.h"
#include "core/Examination.h"
#include "platform/SystemDurableFiles.h"
#include "results/ResultsRecorder.h"

namespace hokc {
namespace {

namespace fs = std::filesystem;

AnswerKey BenchKey() {
    std::array<std::uint8_t, TaskCount> entries{};
    for (int n = 1; n <= TaskCount; ++n)
        entries[std::size_t(n - 1)] = std::uint8_t(n % OptionCount(n) + 1);
    return AnswerKey(entries);
}

struct Recorded {
    explicit Recorded(bool attach) {
        std::random_device random;
        folder = fs::temp_directory_path() / ("hokc-bench-" + std::to_string(random()));
        recorder =
            std::make_unique<ResultsRecorder>(folder, settings, CreateSystemDurableFiles(), 1);
        if (attach)
            recorder->Attach(exam, log);
        clock.Set({{2026, 3, 5, 9, 0, 0, 0}, 0});
        exam.EnterExamineeMode();
        exam.StartExamination("B-1", "Бенч Б.Б.");
        exam.StartTest();
        recorder->Flush();
    }
    ~Recorded() {
        recorder.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    fs::path folder;
    ManualClock clock;
    PatternRegionalSettings settings = PatternRegionalSettings::Russian();
    ResultsLog log;
    AnswerKey key = BenchKey();
    Examination exam{key, clock, settings, log};
    std::unique_ptr<ResultsRecorder> recorder;
};

// The window's cost of a command: state.range(0) is 1 with the recorder attached, 0 without.
void AnswerOnTheWindowThread(benchmark::State& state) {
    Recorded r(state.range(0) != 0);
    int option = 1;
    int n = 0;
    for (auto _ : state) {
        r.exam.ChooseAnswer(option);
        option = option % 6 + 1;
        // Keeps the queue short, as an examinee's pace does; not timed.
        if (++n % 256 == 0) {
            state.PauseTiming();
            r.recorder->Flush();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(AnswerOnTheWindowThread)->Arg(0)->Arg(1);

void TaskSwitchOnTheWindowThread(benchmark::State& state) {
    Recorded r(state.range(0) != 0);
    int n = 0;
    for (auto _ : state) {
        r.clock.Advance(1);
        r.exam.NextTask();
        if (++n % 256 == 0) {
            state.PauseTiming();
            r.recorder->Flush();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(TaskSwitchOnTheWindowThread)->Arg(0)->Arg(1);

// From the command to its journal line synced on disk (write + fsync on the writer thread).
void AnswerUntilSynced(benchmark::State& state) {
    Recorded r(true);
    int option = 1;
    for (auto _ : state) {
        r.exam.ChooseAnswer(option);
        option = option % 6 + 1;
        r.recorder->Flush();
    }
}
BENCHMARK(AnswerUntilSynced)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace hokc

BENCHMARK_MAIN();
