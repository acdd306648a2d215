// raven-simulate: N examinees at once on one results folder, as a room of workstations.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "KeyFile.h"
#include "content/Content.h"
#include "core/Clock.h"
#include "core/Examination.h"
#include "core/RegionalSettings.h"
#include "core/ResultsLog.h"
#include "desk/model/FolderScanner.h"
#include "platform/SystemDurableFiles.h"
#include "results/Csv.h"
#include "results/ResultsRecorder.h"
#include "results/ResultsRegister.h"

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

namespace {

constexpr const char* kUsage =
    "usage: raven-simulate FOLDER [-n N] [--speed X] [--seed S] [--watch] [--together]\n"
    "                      [--hasty K]\n"
    "Runs N examinees (default 30) at once on the results folder FOLDER, each a process with the\n"
    "program's examination, journal and register code, on a clock X times faster than real time\n"
    "(default 60): instruction, 60 tasks with a think time each, the 20-minute count, the finish.\n"
    "  --watch     the desk's reading of the folder follows them once a (real) second\n"
    "  --together  every examinee takes the same times, so that all finish in the same second\n"
    "  --hasty K   the last K examinees rush the second half: option 1, about a second a task\n"
    "Prints the key-to-journal latency of the examinees (p50, p99, max: a key until its journal\n"
    "line is on disk), with --watch the desk's refresh time and CPU share, and whether the\n"
    "register holds one whole row for each examination.\n";

// The time of day from the start, running `speed` times faster than real time.
class ScaledClock final : public hokc::Clock {
public:
    // The base reading is the given start time and is never advanced itself, so every reading is
    // computed afresh from it.
    ScaledClock(const hokc::LocalDateTime& start, double speed) : m_speed(speed) {
        m_base.Set({start, 1'000'000});
    }
    // Advances a copy of the base by the real milliseconds since construction times the speed: at
    // speed 60, 2 real seconds give an advance of 120000.
    hokc::ClockReading Now() override {
        const double realMs =
            std::chrono::duration<double, std::milli>(Steady::now() - m_start).count();
        hokc::ManualClock now = m_base;
        now.Advance(std::int64_t(realMs * m_speed));
        return now.Reading();
    }

private:
    hokc::ManualClock m_base;
    // Set when the clock is constructed, so scaled time runs from the moment Examinee creates it,
    // before the instruction pause.
    Steady::time_point m_start = Steady::now();
    double m_speed;
};

// Current local wall-clock time to the second, through localtime_r, the reentrant form; the last
// field is always zero.
hokc::LocalDateTime LocalNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
}

// Turns exam seconds into real sleep: 12 exam seconds at speed 60 is 0.2 real seconds.
void SleepScaled(double examSeconds, double speed) {
    std::this_thread::sleep_for(std::chrono::duration<double>(examSeconds / speed));
}

// One examinee, in its own process; its latencies (microseconds) go to `latencyFile`.
int Examinee(int number, const fs::path& folder, double speed, unsigned seed, bool together,
             bool hasty, const hokc::AnswerKey& key, const fs::path& latencyFile) {
    // Each process builds its own clock, examination, log and recorder, so examinees share nothing
    // but the results folder on disk.
    ScaledClock clock(LocalNow(), speed);
    const hokc::PatternRegionalSettings settings = hokc::PatternRegionalSettings::Russian();
    hokc::ResultsLog log;
    hokc::Examination exam(key, clock, settings, log);
    hokc::ResultsRecorder recorder(folder, settings, hokc::CreateSystemDurableFiles(),
                                   hokc::Content::BankEdition());
    char station[32];
    std::snprintf(station, sizeof station, "место-%03d", number);
    // The station is set and the recorder attached before the examinee mode and the examination
    // start, so the recorder is in place for the first examination event.
    recorder.SetStation({station, "simulated"});
    recorder.Attach(exam, log);
    exam.EnterExamineeMode();
    char code[32];
    // Codes are numbered with three digits: examinee 7 is S-007.
    std::snprintf(code, sizeof code, "S-%03d", number);
    exam.StartExamination(code, "Испытуемый " + std::to_string(number));
    // A distinct stream per examinee: seed 1 and examinee 2 give 1 + 2·7919 = 15839, and the same
    // --seed repeats the same draws.
    std::mt19937 random(seed + unsigned(number) * 7919u);
    // Ability is the chance of a right answer on each task; --together fixes it at 0.7 and fixes
    // every pause, so all examinees follow one timeline.
    const double ability = together ? 0.7 : std::uniform_real_distribution(0.35, 0.95)(random);
    // Instruction time before the test: 60 exam seconds with --together, otherwise drawn from 30
    // to 120.
    SleepScaled(together ? 60.0 : std::uniform_real_distribution(30.0, 120.0)(random), speed);
    exam.StartTest();
    const Steady::time_point testStart = Steady::now();
    std::vector<long long> latencies;
    for (int task = 1; task <= hokc::TaskCount; ++task) {
        // With --hasty, tasks past the midpoint are rushed: with 60 tasks, tasks 31 to 60.
        const bool rushing = hasty && task > hokc::TaskCount / 2;
        SleepScaled(together  ? 12.0
                    : rushing ? std::uniform_real_distribution(0.5, 1.5)(random)
                              : std::uniform_real_distribution(4.0, 30.0)(random),
                    speed);
        const bool right = std::uniform_real_distribution(0.0, 1.0)(random) < ability;
        // Rushing always picks option 1. A wrong answer takes the key's entry modulo the option
        // count plus one: key 3 of 8 options gives 4, key 8 gives 1, so it differs from the key
        // whenever a task has at least two options.
        const int option = rushing ? 1
                           : right ? key.Entry(task)
                                   : (key.Entry(task) % hokc::OptionCount(task)) + 1;
        // The measured span covers the answer and the recorder's flush, from the key press until
        // the journal line is on disk.
        const Steady::time_point pressed = Steady::now();
        exam.ChooseAnswer(option);
        recorder.Flush();
        latencies.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - pressed).count());
        const double testSeconds =
            std::chrono::duration<double>(Steady::now() - testStart).count() * speed;
        // The 20-minute count is taken at the first answer whose elapsed exam time reaches 1200
        // seconds, not at exactly 1200, and only while the timer runs. With --together the think
        // times add up to 60·12 = 720 seconds, so they alone do not reach it.
        if (testSeconds >= 1200.0 && exam.TimerRunning())
            exam.CountN20();
        exam.NextTask();
    }
    exam.FinishTest();
    recorder.Flush();
    // One latency per line in microseconds; the stream is closed when Examinee returns, before the
    // caller's _exit, so the file is complete.
    std::ofstream out(latencyFile);
    for (long long us : latencies)
        out << us << '\n';
    // Status 1 tells the parent that this examinee left results unsaved.
    return recorder.HasUnsavedResults() ? 1 : 0;
}

// Nearest rank on a sorted copy: index p·size, clamped to the last element, so p 1.0 gives the
// maximum, and with 100 values p 0.99 picks index 99, also the maximum. Empty input gives 0.
double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size())));
    return values[at];
}

// User plus system CPU time of this process alone; RUSAGE_SELF leaves out the children, so with
// --watch it measures the desk's scanning in the parent.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

// Forks one process per examinee, scans the folder once a second with --watch while they run,
// waits for all of them, then prints latency percentiles, the desk's figures and the register's
// row count.
int main(int argc, char** argv) {
    fs::path folder;
    int count = 30;
    double speed = 60.0;
    unsigned seed = 1;
    bool watch = false;
    bool together = false;
    int hasty = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Values go through atoi and atof, so an unparsable number becomes 0 and is rejected below
        // for -n and --speed. An option given without its value falls through to the
        // unknown-option branch.
        if (arg == "-n" && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else if (arg == "--speed" && i + 1 < argc)
            speed = std::atof(argv[++i]);
        else if (arg == "--seed" && i + 1 < argc)
            seed = unsigned(std::atoi(argv[++i]));
        else if (arg == "--watch")
            watch = true;
        else if (arg == "--together")
            together = true;
        else if (arg == "--hasty" && i + 1 < argc)
            hasty = std::atoi(argv[++i]);
        else if (!arg.starts_with("-"))
            folder = arg;
        else {
            std::fprintf(stderr, "raven-simulate: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    if (folder.empty() || count < 1 || speed <= 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The empty name loads the built-in key, and every examinee answers against it.
    const hokc::KeyFileParse key = hokc::LoadKey("");
    if (!key.Key) {
        std::fprintf(stderr, "raven-simulate: %s\n", key.Error.c_str());
        return 2;
    }
    fs::create_directories(folder);
    // Latency files go to a hidden subfolder of the results folder, which is removed once they are
    // read.
    const fs::path latencyFolder = folder / ".simulate";
    fs::create_directories(latencyFolder);

    std::vector<pid_t> children;
    // Each child runs one examinee and leaves through _exit with its status, so it never comes
    // back into this loop; the parent only keeps the pids.
    for (int number = 1; number <= count; ++number) {
        const pid_t child = fork();
        if (child == 0) {
            // The last --hasty examinees rush: with -n 30 and --hasty 5, numbers 26 to 30.
            _exit(Examinee(number, folder, speed, seed, together, number > count - hasty, *key.Key,
                           latencyFolder / ("latency-" + std::to_string(number) + ".txt")));
        }
        children.push_back(child);
    }

    std::vector<double> refreshMs;
    const Steady::time_point began = Steady::now();
    // Wall time and CPU are measured from here, after every fork, so they cover the run and the
    // desk's scanning.
    const double cpuBefore = CpuSeconds();
    std::size_t running = children.size();
    if (watch) {
        hokc::FolderScanner scanner(folder);
        // Each round times one scan, reaps without blocking every child that has already exited,
        // then sleeps until one second after the round began, so scans keep a one-second rhythm
        // unless a scan itself takes longer.
        while (running > 0) {
            const Steady::time_point start = Steady::now();
            const hokc::FolderSnapshot snapshot = scanner.Scan();
            refreshMs.push_back(
                std::chrono::duration<double, std::milli>(Steady::now() - start).count());
            while (running > 0 && waitpid(-1, nullptr, WNOHANG) > 0)
                --running;
            std::this_thread::sleep_until(start + std::chrono::seconds(1));
        }
    }
    int failed = 0;
    // A child counts as failed when it did not exit normally or exited with a nonzero status.
    for (pid_t child : children) {
        int status = 0;
        if (waitpid(child, &status, 0) == child && (!WIFEXITED(status) || WEXITSTATUS(status)))
            ++failed;
    }
    const double wall = std::chrono::duration<double>(Steady::now() - began).count();
    const double cpu = CpuSeconds() - cpuBefore;

    std::vector<double> latencies;
    // Microseconds become milliseconds here; a missing file simply adds nothing.
    for (int number = 1; number <= count; ++number) {
        std::ifstream in(latencyFolder / ("latency-" + std::to_string(number) + ".txt"));
        for (long long us = 0; in >> us;)
            latencies.push_back(double(us) / 1000.0);
    }
    fs::remove_all(latencyFolder);

    // The register is read whole and split on its separator; record 0 is the header.
    std::ifstream registerFile(folder / hokc::RegisterFileName, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(registerFile)),
                           std::istreambuf_iterator<char>());
    const auto records = hokc::ParseCsv(text, hokc::RegisterSeparator);
    int whole = 0;
    // A row counts as whole when it has as many fields as the header, so a row cut short shows up
    // as a gap between the two printed counts.
    for (std::size_t i = 1; i < records.size(); ++i)
        whole += !records.empty() && records[i].size() == records[0].size();

    std::printf("examinees %d, speed x%.0f%s: %d failed\n", count, speed,
                together ? ", all with the same times" : "", failed);
    std::printf("key-to-journal latency ms: p50 %.2f  p99 %.2f  max %.2f  (%zu keys)\n",
                Percentile(latencies, 0.5), Percentile(latencies, 0.99), Percentile(latencies, 1.0),
                latencies.size());
    if (watch) {
        std::printf(
            "desk refresh ms: p50 %.2f  p99 %.2f  max %.2f  (%zu refreshes); desk CPU "
            "%.2f %% of one core\n",
            Percentile(refreshMs, 0.5), Percentile(refreshMs, 0.99), Percentile(refreshMs, 1.0),
            refreshMs.size(), 100.0 * cpu / wall);
    }
    std::printf("register: %d whole rows, %zu records after the header\n", whole,
                records.empty() ? std::size_t(0) : records.size() - 1);
    // Status 1 if any examinee failed; a short register row is only reported in the printout.
    return failed == 0 ? 0 : 1;
}
