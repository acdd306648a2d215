// Item analysis of a results register of 10,000 examinations, as raven-stats does it: reading
// the register text, the analysis, the HTML and the CSV. With --register-out FILE the register
// is written to FILE instead, and with --key-out FILE its answer key, for timing the tool itself
// (scripts/bench).
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>

#include "ItemAnalysis.h"
#include "RegisterReader.h"
#include "StatsReport.h"

namespace hokc {
namespace {

constexpr int kRows = 10'000;

AnswerKey BenchKey() {
    std::array<std::uint8_t, TaskCount> entries{};
    for (int n = 1; n <= TaskCount; ++n)
        entries[std::size_t(n - 1)] = std::uint8_t(n % OptionCount(n) + 1);
    return AnswerKey(entries);
}

// A register as the program writes it (decimal commas, the columns at the end), examinees of
// spread ability, some answers missing.
const std::string& Register() {
    static const std::string text = [] {
        const AnswerKey key = BenchKey();
        std::string t =
            "\xEF\xBB\xBFstart;code;name;instruction_seconds;test_minutes;n20;correct;"
            "answered;mean_seconds;sd_seconds;v_percent";
        for (const char* column : {"answer_", "time_"}) {
            for (int task = 1; task <= TaskCount; ++task)
                (t += ';') += column + std::to_string(task);
        }
        t += ";report;edition;status\r\n";
        std::uint32_t state = 7;
        auto next = [&state](std::uint32_t n) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % n;
        };
        for (int row = 0; row < kRows; ++row) {
            const int ability = int(next(60));
            t += "2026-03-05T09:05:07;C-" + std::to_string(row) +
                 ";Фамилия И.О.;83,451;17,250;31;38;55;18,210;9,771;53,66";
            std::string times;
            for (int task = 1; task <= TaskCount; ++task) {
                const int roll = int(next(100));
                const int answer = roll < 5 ? -1
                                   : int(next(60)) + ability > task
                                       ? key.Entry(task)
                                       : int(next(std::uint32_t(OptionCount(task)))) + 1;
                (t += ';') += std::to_string(answer);
                const unsigned ms = next(120'000);
                // Appended piece by piece: ";" + std::string makes GCC 12 warn wrongly of
                // overlapping copies (-Wrestrict) in a release build.
                (times += ';') += std::to_string(ms / 1000);
                (times += ',') += std::to_string(ms % 1000 + 1000).substr(1);
            }
            t += times + ";2026-03-05_09-05-07_C.txt;1;" + (row % 97 ? "finished" : "recovered") +
                 "\r\n";
        }
        return t;
    }();
    return text;
}

std::vector<const RegisterExamination*> All(const RegisterContents& contents) {
    std::vector<const RegisterExamination*> rows;
    for (const RegisterExamination& row : contents.Rows)
        rows.push_back(&row);
    return rows;
}

void ReadTenThousandRows(benchmark::State& state) {
    const std::string& text = Register();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRegister(text));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(ReadTenThousandRows)->Unit(benchmark::kMillisecond);

void AnalyseTenThousandRows(benchmark::State& state) {
    const RegisterContents contents = ReadRegister(Register());
    const auto rows = All(contents);
    const AnswerKey key = BenchKey();
    for (auto _ : state)
        benchmark::DoNotOptimize(AnalyseItems(rows, key));
}
BENCHMARK(AnalyseTenThousandRows)->Unit(benchmark::kMillisecond);

void HtmlAndCsv(benchmark::State& state) {
    const RegisterContents contents = ReadRegister(Register());
    const ItemAnalysis analysis = AnalyseItems(All(contents), BenchKey());
    for (auto _ : state) {
        benchmark::DoNotOptimize(StatsHtml(analysis, {"results.csv", "1", "ключ", {}}));
        benchmark::DoNotOptimize(ItemCsv(analysis, ","));
    }
}
BENCHMARK(HtmlAndCsv)->Unit(benchmark::kMillisecond);

// Everything raven-stats does between reading the file and writing its two files.
void WholeAnalysisOfTenThousandRows(benchmark::State& state) {
    const std::string& text = Register();
    const AnswerKey key = BenchKey();
    for (auto _ : state) {
        const RegisterContents contents = ReadRegister(text);
        const ItemAnalysis analysis = AnalyseItems(All(contents), key);
        benchmark::DoNotOptimize(StatsHtml(analysis, {"results.csv", "1", "ключ", {}}));
        benchmark::DoNotOptimize(ItemCsv(analysis, ","));
    }
}
BENCHMARK(WholeAnalysisOfTenThousandRows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hokc

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--register-out") == 0) {
            std::ofstream out(argv[i + 1], std::ios::binary);
            out << hokc::Register();
            return out ? 0 : 1;
        }
        if (std::strcmp(argv[i], "--key-out") == 0) {
            std::ofstream out(argv[i + 1], std::ios::binary);
            for (int task = 1; task <= hokc::TaskCount; ++task)
                out << int(hokc::BenchKey().Entry(task)) << (task % 10 ? ' ' : '\n');
            return out ? 0 : 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
