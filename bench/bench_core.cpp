#include <benchmark/benchmark.h>

#include "core/Examination.h"
#include "core/Report.h"

namespace hokc {
namespace {

AnswerKey BenchKey() {
    std::array<std::uint8_t, TaskCount> entries{};
    for (int n = 1; n <= TaskCount; ++n)
        entries[std::size_t(n - 1)] = std::uint8_t(n % OptionCount(n) + 1);
    return AnswerKey(entries);
}

struct Running {
    Running() {
        clock.Set({{2026, 3, 5, 9, 0, 0, 0}, 0});
        exam.EnterExamineeMode();
        exam.StartExamination("B-1", "Бенч Б.Б.");
        exam.StartTest();
    }
    ManualClock clock;
    PatternRegionalSettings settings = PatternRegionalSettings::Russian();
    ResultsLog log;
    AnswerKey key = BenchKey();
    Examination exam{key, clock, settings, log};
};

void HandleKey(benchmark::State& state) {
    Running r;
    int key = 49;
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.exam.HandleKey(key));
        key = key == 56 ? 13 : key + 1;
    }
}
BENCHMARK(HandleKey);

void TaskSwitch(benchmark::State& state) {
    Running r;
    for (auto _ : state) {
        r.clock.Advance(1234);
        r.exam.NextTask();
    }
}
BENCHMARK(TaskSwitch);

void ComputeScoreAtFinish(benchmark::State& state) {
    Running r;
    for (int task = 1; task <= TaskCount; ++task) {
        r.exam.ChooseAnswer(task % 6 + 1);
        r.clock.Advance(15'000 + task * 37);
        r.exam.NextTask();
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeScore(r.exam.Tasks(), r.key, 0, 17.5));
}
BENCHMARK(ComputeScoreAtFinish);

void WriteFinalReportLines(benchmark::State& state) {
    Running r;
    for (int task = 1; task <= TaskCount; ++task) {
        r.exam.ChooseAnswer(task % 6 + 1);
        r.clock.Advance(15'000 + task * 37);
        r.exam.NextTask();
    }
    for (auto _ : state) {
        ResultsLog log;
        std::int32_t n20 = 0;
        WriteFinalReport(log, r.settings, {2026, 3, 5, 9, 20, 0, 0}, r.exam.Tasks(), r.key, n20,
                         17.5);
        benchmark::DoNotOptimize(log.Lines().data());
    }
}
BENCHMARK(WriteFinalReportLines);

}  // namespace
}  // namespace hokc

BENCHMARK_MAIN();
