// The desk on a folder of 10,000 examinations: the first reading of the folder, a reading again
// (as after each change), the list ready in the window, the list's filter at each key of a
// search, and the first reading of a folder without a register that names its reports.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/RegionalSettings.h"
#include "desk/model/FolderScanner.h"
#include "desk/window/ExaminationTable.h"
#include "results/ResultsRegister.h"
#include "sheet/ReportFigures.h"
#include "sheet/ReportRow.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExaminations = 10'000;

std::string ReportText() {
    std::ifstream in(HOKC_REPORT_FILE, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder as a year of a busy practice leaves it: 10,000 reports, each with its register row and
// its sheet; or, as a folder of a version before the register had the report column, reports
// only, every one of which has to be read.
// Each run has folders of its own (under TMPDIR, named with its process id), so that runs of
// several developers on one machine never clear each other's folder; they are removed at the end
// unless HOKC_BENCH_KEEP is set (to time the desk itself on them).
fs::path MakeFolder(const std::string& name, bool withRegister) {
    const fs::path where = fs::temp_directory_path() /
                           (name + "-" + std::to_string(QCoreApplication::applicationPid()));
    fs::remove_all(where);
    fs::create_directories(where);
    const std::string report = ReportText();
    const std::optional<hokc::RegisterRow> figures =
        hokc::RegisterRowFromReport(hokc::ReportTextLines(report));
    const hokc::PatternRegionalSettings russian = hokc::PatternRegionalSettings::Russian();
    std::string registerText = hokc::RegisterHeader();
    for (int i = 0; i < kExaminations; ++i) {
        hokc::LocalDateTime start{2026, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i / 60) % 60};
        char code[16], base[64];
        std::snprintf(code, sizeof code, "K-%05d", i);
        std::snprintf(base, sizeof base, "2026-%02d-%02d_%02d-%02d-%02d_%s", start.Month, start.Day,
                      start.Hour, start.Minute, start.Second, code);
        std::ofstream(where / (std::string(base) + ".txt"), std::ios::binary) << report;
        if (!withRegister)
            continue;
        std::ofstream(where / (std::string(base) + ".pdf"), std::ios::binary) << "%PDF-1.4\n";
        hokc::RegisterRow row = *figures;
        row.Start = start;
        row.Code = code;
        row.Name = "Петров П.П.";
        row.Report = std::string(base) + ".txt";
        row.Edition = 2;
        row.Station = "room-" + std::to_string(i % 30);
        registerText += hokc::FormatRegisterRow(row, russian);
    }
    if (withRegister)
        std::ofstream(where / "results.csv", std::ios::binary) << registerText;
    return where;
}

std::vector<fs::path> g_made;

const fs::path& Folder() {
    static const fs::path folder = g_made.emplace_back(MakeFolder("hokc-bench-desk", true));
    return folder;
}

const fs::path& ReportsOnly() {
    static const fs::path folder =
        g_made.emplace_back(MakeFolder("hokc-bench-desk-reports", false));
    return folder;
}

void FirstReadingOfTheFolder(benchmark::State& state) {
    Folder();  // made before the clock runs
    for (auto _ : state) {
        hokc::FolderScanner scanner(Folder());
        const hokc::FolderSnapshot snapshot = scanner.Scan();
        benchmark::DoNotOptimize(snapshot.Examinations.size());
    }
}
BENCHMARK(FirstReadingOfTheFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

void ReadingAgainAfterAChange(benchmark::State& state) {
    hokc::FolderScanner scanner(Folder());
    scanner.Scan();
    for (auto _ : state) {
        const hokc::FolderSnapshot snapshot = scanner.Scan();
        benchmark::DoNotOptimize(snapshot.Examinations.size());
    }
}
BENCHMARK(ReadingAgainAfterAChange)->Unit(benchmark::kMillisecond);

// The same list and the window's table of it, as the desk shows it at its start: the reading
// and the model's reset together.
void ListReadyInTheWindow(benchmark::State& state) {
    Folder();
    for (auto _ : state) {
        hokc::FolderScanner scanner(Folder());
        hokc::ExaminationTable table;
        table.SetSnapshot(scanner.Scan());
        hokc::ExaminationFilter filter;
        filter.setSourceModel(&table);
        filter.setSortRole(hokc::ExaminationTable::SortRole);
        filter.sort(0, Qt::DescendingOrder);
        benchmark::DoNotOptimize(filter.rowCount());
    }
}
BENCHMARK(ListReadyInTheWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

void FirstReadingOfReportsOnly(benchmark::State& state) {
    ReportsOnly();
    for (auto _ : state) {
        hokc::FolderScanner scanner(ReportsOnly());
        const hokc::FolderSnapshot snapshot = scanner.Scan();
        benchmark::DoNotOptimize(snapshot.Examinations.size());
    }
}
BENCHMARK(FirstReadingOfReportsOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// The list and its filter as the window has them; each iteration types one key of "K-0421".
void FilterAtEachKey(benchmark::State& state) {
    hokc::FolderScanner scanner(Folder());
    hokc::ExaminationTable table;
    table.SetSnapshot(scanner.Scan());
    hokc::ExaminationFilter filter;
    filter.setSourceModel(&table);
    filter.setSortRole(hokc::ExaminationTable::SortRole);
    filter.sort(0, Qt::DescendingOrder);
    const QString typed = QStringLiteral("K-0421");
    int key = 0;
    for (auto _ : state) {
        key = key % typed.size() + 1;
        filter.SetText(typed.left(key));
        benchmark::DoNotOptimize(filter.rowCount());
    }
}
BENCHMARK(FilterAtEachKey)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const fs::path& folder : g_made) {
        if (qEnvironmentVariableIsSet("HOKC_BENCH_KEEP")) {
            std::fprintf(stderr, "kept %s\n", folder.string().c_str());
            continue;
        }
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    return 0;
}
