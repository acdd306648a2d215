#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <gtest/gtest.h>

#include "core/Clock.h"
#include "core/Examination.h"
#include "platform/SystemDurableFiles.h"
#include "results/DurableFiles.h"
#include "results/ResultsRecorder.h"
#include "tests/core/ExaminationFixture.h"

namespace hokc::testing {

namespace fs = std::filesystem;

// The item bank edition the tests hand the recorder: any number the program's bank does not use.
inline constexpr int TestEdition = 7;

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        m_path = fs::temp_directory_path() /
                 ("hokc-results-" + std::to_string(random()) + "-" + std::to_string(random()));
        fs::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(m_path, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& Path() const { return m_path; }
    fs::path operator/(const std::string& name) const { return m_path / name; }

private:
    fs::path m_path;
};

inline std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

inline std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == extension)
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The system's files, with faults on demand and a copy of every byte written to a journal.
class FaultyFiles final : public DurableFiles {
public:
    // A write to a file for which this says true fails with "No space left on device"; through a
    // locked file, after half of its first piece reached the file, as a full disk leaves it. A
    // replace of such a file fails as one that another program holds open.
    using Fault = std::function<bool(const fs::path& file)>;

    Status Write(const fs::path& file, Mode mode, std::span<const std::string_view> pieces,
                 bool sync, std::string& error) override {
        std::lock_guard lock(m_mutex);
        if (m_fault && m_fault(file)) {
            error = "No space left on device";
            return Status::Failed;
        }
        const Status status = m_system->Write(file, mode, pieces, sync, error);
        if (status == Status::Ok)
            Tap(file, pieces);
        return status;
    }
    bool Replace(const fs::path& from, const fs::path& to, std::string& error) override {
        {
            std::lock_guard lock(m_mutex);
            if (m_fault && m_fault(to)) {
                error =
                    "The process cannot access the file because it is being used by another "
                    "process";
                return false;
            }
        }
        return m_system->Replace(from, to, error);
    }
    bool SyncFolder(const fs::path& folder, std::string& error) override {
        return m_system->SyncFolder(folder, error);
    }
    Status Lock(const fs::path& file, LockMode mode, std::unique_ptr<LockedFile>& locked,
                std::string& error) override {
        {
            std::lock_guard lock(m_mutex);
            if (m_held && m_held(file)) {
                error =
                    "The process cannot access the file because it is being used by another "
                    "process";
                return Status::Busy;
            }
        }
        const Status status = m_system->Lock(file, mode, locked, error);
        if (status == Status::Ok)
            locked = std::make_unique<Locked>(*this, file, std::move(locked));
        return status;
    }

    void SetFault(Fault fault) {
        std::lock_guard lock(m_mutex);
        m_fault = std::move(fault);
    }
    // A file for which this says true is held open by another program that shares it for
    // reading only (a spreadsheet on Windows): it cannot be opened for writing.
    void SetHeld(Fault held) {
        std::lock_guard lock(m_mutex);
        m_held = std::move(held);
    }
    // Everything ever written to journals, in order, also after they were removed.
    std::string JournalText() const {
        std::lock_guard lock(m_mutex);
        std::string all;
        for (const auto& [name, text] : m_journals)
            all += text;
        return all;
    }

private:
    class Locked final : public LockedFile {
    public:
        Locked(FaultyFiles& owner, fs::path file, std::unique_ptr<LockedFile> system)
            : m_owner(owner), m_file(std::move(file)), m_system(std::move(system)) {}
        bool Size(std::uint64_t& size, std::string& error) override {
            return m_system->Size(size, error);
        }
        bool ReadAll(std::string& text, std::string& error) override {
            return m_system->ReadAll(text, error);
        }
        bool Append(std::span<const std::string_view> pieces, std::string& error) override {
            std::lock_guard lock(m_owner.m_mutex);
            if (m_owner.m_fault && m_owner.m_fault(m_file)) {
                if (!pieces.empty()) {
                    const std::string_view half = pieces[0].substr(0, pieces[0].size() / 2);
                    m_system->Append({&half, 1}, error);
                }
                error = "No space left on device";
                return false;
            }
            if (!m_system->Append(pieces, error))
                return false;
            m_owner.Tap(m_file, pieces);
            return true;
        }
        bool Truncate(std::uint64_t length, std::string& error) override {
            return m_system->Truncate(length, error);
        }

    private:
        FaultyFiles& m_owner;
        fs::path m_file;
        std::unique_ptr<LockedFile> m_system;
    };

    void Tap(const fs::path& file, std::span<const std::string_view> pieces) {
        if (file.extension() == ".journal") {
            for (std::string_view piece : pieces)
                m_journals[file.filename().string()] += piece;
        }
    }

    mutable std::mutex m_mutex;
    std::unique_ptr<DurableFiles> m_system = CreateSystemDurableFiles();
    Fault m_fault;
    Fault m_held;
    std::map<std::string, std::string> m_journals;
};

struct CommandResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Runs a shell command line with its output caught in files of `folder`.
inline CommandResult RunCommand(const std::string& command, const fs::path& folder) {
    const fs::path out = folder / "command.out";
    const fs::path err = folder / "command.err";
    const std::string line = command + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(line.c_str());
    CommandResult result;
#ifdef _WIN32
    result.Status = status;
#else
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    result.Out = ReadText(out);
    result.Err = ReadText(err);
    return result;
}

// A fake clock that can move on by `TickMs` at every reading, so that the readings of one command
// differ, and whose time of day can be set back or forward while the monotonic count runs on.
class TickingClock final : public Clock {
public:
    ClockReading Now() override {
        const ClockReading reading = m_clock.Reading();
        m_clock.Advance(TickMs);
        return reading;
    }
    void Set(const ClockReading& reading) { m_clock.Set(reading); }
    void Advance(std::int64_t ms) { m_clock.Advance(ms); }
    // The time of day jumps by `ms`; the monotonic count does not.
    void Jump(std::int64_t ms) {
        ManualClock shifted = m_clock;
        shifted.Advance(ms);
        m_clock.Set({shifted.Reading().Local, m_clock.Reading().MonotonicMs});
    }

    std::int64_t TickMs = 0;

private:
    ManualClock m_clock;
};

// An examination with its recorder on a fake clock, as the window wires them.
class LiveExamination {
public:
    LiveExamination(const fs::path& folder, const RegionalSettings& settings,
                    std::unique_ptr<DurableFiles> files = nullptr)
        : settings(settings),
          recorder(std::make_unique<ResultsRecorder>(
              folder, settings, files ? std::move(files) : CreateSystemDurableFiles(),
              TestEdition)) {
        clock.Set({{2026, 3, 5, 9, 5, 7, 250}, 1'000'000});
        recorder->Attach(exam, log);
        exam.EnterExamineeMode();
    }

    void Start(const std::string& code = "A-17", const std::string& name = "Петров П.П.") {
        exam.StartExamination(code, name);
    }
    void Wait(std::int64_t ms) { clock.Advance(ms); }

    // A test with answers changed, visits repeated, the task button released and pressed again,
    // a wrap from task 60 to task 1 and the 20-minute count, from the instruction screen to the
    // finish (or `steps` commands short of it, with `finish` false).
    void RunTest(int steps = 150, bool finish = true, unsigned seed = 17,
                 const std::function<void(int step)>& onStep = nullptr) {
        Wait(83'450);
        exam.StartTest();
        std::uint32_t state = seed;
        auto next = [&state](std::uint32_t n) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % n;
        };
        for (int step = 0; step < steps; ++step) {
            Wait(std::int64_t(next(9000)) + 1);
            switch (next(6)) {
                case 0:
                case 1:
                    exam.ChooseAnswer(int(next(4)) == 0 ? WrongOption(key, exam.CurrentTask())
                                                        : key.Entry(exam.CurrentTask()));
                    break;
                case 2:
                    exam.NextTask();
                    break;
                case 3:
                    exam.SelectTask(int(next(61)));
                    break;
                case 4:
                    exam.SelectTask(next(2) ? 0 : exam.CurrentTask());
                    break;
                default:
                    exam.ChooseAnswer(int(next(8)) + 1);
                    break;
            }
            if (step == steps / 2) {
                exam.CountN20();
            }
            if (onStep)
                onStep(step);
        }
        if (finish) {
            Wait(1'234);
            exam.FinishTest();
        }
    }

    TickingClock clock;
    const RegionalSettings& settings;
    ResultsLog log;
    AnswerKey key = TestKey();
    Examination exam{key, clock, settings, log};
    std::unique_ptr<ResultsRecorder> recorder;
};

}  // namespace hokc::testing
