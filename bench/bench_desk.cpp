// The desk on a folder of 10,000 examinations: the first reading of the folder, a reading again
// (as after each change), and the list's filter at each key of a search.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "desk/model/FolderScanner.h"
#include "desk/window/ExaminationTable.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExaminations = 10'000;

const fs::path& Folder() {
    static const fs::path folder = [] {
        const fs::path where = fs::temp_directory_path() / "hokc-bench-desk";
        fs::remove_all(where);
        fs::create_directories(where);
        std::ifstream in(HOKC_REPORT_FILE, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string report = text.str();
        for (int i = 0; i < kExaminations; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "2026-%02d-%02d_%02d-%02d-%02d_K-%05d.txt", 1 + i % 12,
                          1 + i % 28, i % 24, i % 60, (i / 60) % 60, i);
            std::ofstream(where / name, std::ios::binary) << report;
        }
        return where;
    }();
    return folder;
}

void FirstReadingOfTheFolder(benchmark::State& state) {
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
    fs::remove_all(Folder());
    return 0;
}
