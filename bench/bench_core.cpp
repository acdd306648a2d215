#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>

#include "content/Content.h"
#include "core/Examination.h"
#include "core/Report.h"
#include "ui/TaskPictureCache.h"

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
    void AnswerEveryTask() {
        for (int task = 1; task <= TaskCount; ++task) {
            exam.ChooseAnswer(task % 6 + 1);
            clock.Advance(15'000 + task * 37);
            exam.NextTask();
        }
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
    r.AnswerEveryTask();
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeScore(r.exam.Tasks(), r.key, 0, 17.5));
}
BENCHMARK(ComputeScoreAtFinish);

void WriteFinalReportLines(benchmark::State& state) {
    Running r;
    r.AnswerEveryTask();
    for (auto _ : state) {
        ResultsLog log;
        std::int32_t n20 = 0;
        WriteFinalReport(log, r.settings, {2026, 3, 5, 9, 20, 0, 0}, r.exam.Tasks(), r.key, n20,
                         17.5);
        benchmark::DoNotOptimize(log.Lines().data());
    }
}
BENCHMARK(WriteFinalReportLines);

// Task 7 is a two-colour picture (788 x 556, stretched), task 24 a grey one (793 x 562).
void DecodeTaskPicture(benchmark::State& state) {
    const int task = int(state.range(0));
    for (auto _ : state) {
        QImage picture = Content::TaskPicture(task);
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(DecodeTaskPicture)->Arg(7)->Arg(24)->Unit(benchmark::kMicrosecond);

// What the window does once per task: the decoded picture stretched to 793 x 562 on white,
// kept compact, and made ready to draw.
void ScaleTaskPicture(benchmark::State& state) {
    const QImage decoded = Content::TaskPicture(int(state.range(0)));
    for (auto _ : state) {
        TaskPictureCache cache([&decoded](int) { return decoded; }, QSize(793, 562));
        QImage shown = cache.Display(1);
        benchmark::DoNotOptimize(shown.constBits());
    }
}
BENCHMARK(ScaleTaskPicture)->Arg(7)->Arg(24)->Unit(benchmark::kMicrosecond);

// A picture already compact made ready to draw again (the prefetch after each switch).
void ReadyCompactPicture(benchmark::State& state) {
    TaskPictureCache cache([](int task) { return Content::TaskPicture(task); }, QSize(793, 562));
    while (cache.PrepareNext()) {
    }
    int task = 1;
    for (auto _ : state) {
        // More tasks than the cache keeps ready: each one is made ready from its compact form.
        QImage shown = cache.Display(task);
        benchmark::DoNotOptimize(shown.constBits());
        task = task % 8 + 1;
    }
}
BENCHMARK(ReadyCompactPicture)->Unit(benchmark::kMicrosecond);

// For comparison only: smooth scaling, which the window does not use for these pictures.
void ScaleTaskPictureSmoothly(benchmark::State& state) {
    const QImage decoded = Content::TaskPicture(7).convertToFormat(QImage::Format_RGB32);
    for (auto _ : state) {
        QImage scaled = decoded.scaled(793, 562, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
    }
}
BENCHMARK(ScaleTaskPictureSmoothly)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hokc

int main(int argc, char** argv) {
    // The image plugins (GIF) are found through the application.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
