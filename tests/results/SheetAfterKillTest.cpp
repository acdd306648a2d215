#include <atomic>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include "ResultsTestSupport.h"
#include "results/Csv.h"
#include "results/ResultsFolder.h"

namespace hokc {
namespace {

using namespace testing;

// The system's files, with the process killed (SIGKILL, as a power cut leaves things) just before
// the n-th file operation after Arm(n): every step of a finish or a recovery can be the last.
class KillingFiles final : public DurableFiles {
public:
    void Arm(int operation) { m_left = operation; }

    Status Write(const fs::path& file, Mode mode, std::span<const std::string_view> pieces,
                 bool sync, std::string& error) override {
        Step();
        return m_system->Write(file, mode, pieces, sync, error);
    }
    bool Replace(const fs::path& from, const fs::path& to, std::string& error) override {
        Step();
        return m_system->Replace(from, to, error);
    }
    bool SyncFolder(const fs::path& folder, std::string& error) override {
        Step();
        return m_system->SyncFolder(folder, error);
    }
    Status Lock(const fs::path& file, LockMode mode, std::unique_ptr<LockedFile>& locked,
                std::string& error) override {
        Step();
        const Status status = m_system->Lock(file, mode, locked, error);
        if (status == Status::Ok)
            locked = std::make_unique<Locked>(*this, std::move(locked));
        return status;
    }

private:
    class Locked final : public LockedFile {
    public:
        Locked(KillingFiles& owner, std::unique_ptr<LockedFile> system)
            : m_owner(owner), m_system(std::move(system)) {}
        bool Size(std::uint64_t& size, std::string& error) override {
            return m_system->Size(size, error);
        }
        bool ReadAll(std::string& text, std::string& error) override {
            m_owner.Step();
            return m_system->ReadAll(text, error);
        }
        bool Append(std::span<const std::string_view> pieces, std::string& error) override {
            m_owner.Step();
            return m_system->Append(pieces, error);
        }
        bool Truncate(std::uint64_t length, std::string& error) override {
            m_owner.Step();
            return m_system->Truncate(length, error);
        }

    private:
        KillingFiles& m_owner;
        std::unique_ptr<LockedFile> m_system;
    };

    void Step() {
        if (m_left > 0 && --m_left == 0)
            raise(SIGKILL);
    }

    std::atomic<int> m_left{0};
    std::unique_ptr<DurableFiles> m_system = CreateSystemDurableFiles();
};

// A sheet writer as the program's: the page goes to a file of its own and takes the sheet's name
// in one step, so a kill leaves the sheet whole or not there. Its content names the report's last
// line, so that a test sees which report it was drawn from.
std::function<std::string(const CompletedExamination&)> SheetWriter(DurableFiles& files,
                                                                    int* calls = nullptr) {
    return [&files, calls](const CompletedExamination& done) {
        if (calls)
            ++*calls;
        fs::path sheet = done.ReportFile;
        sheet.replace_extension(".pdf");
        fs::path part = sheet;
        part += ".part";
        const std::string text = "sheet of " + std::to_string(done.ReportLines.size()) + " lines";
        const std::string_view piece = text;
        std::string error;
        if (files.Write(part, DurableFiles::Mode::Replace, {&piece, 1}, true, error) !=
                DurableFiles::Status::Ok ||
            !files.Replace(part, sheet, error))
            return error;
        return std::string();
    };
}

class SheetAfterKill : public ::testing::Test {
protected:
    // Runs `work` in a child process whose files kill it at the n-th operation after `arm` is
    // called, for n = 1, 2, ... until the work is done without a kill; after each, the next start
    // (in this process) must leave every finished examination with its report, its one row and
    // its sheet, and no journal.
    void KillAtEveryStep(const std::function<void()>& setUp,
                         const std::function<void(KillingFiles& files)>& work) {
        for (int step = 1;; ++step) {
            SCOPED_TRACE("killed at file operation " + std::to_string(step));
            fs::remove_all(folder);
            setUp();
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                auto* files = new KillingFiles;  // the work's recorder owns it
                arming = [files, step] { files->Arm(step); };
                work(*files);
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0));

            auto system = CreateSystemDurableFiles();
            int calls = 0;
            {
                ResultsRecorder next(folder, russian, CreateSystemDurableFiles(), TestEdition);
                next.SetSheetWriter(SheetWriter(*system, &calls));
                next.RecoverInterrupted(TestKey());
                next.Flush();
                EXPECT_EQ(next.FailureText(), "");
            }
            const std::vector<fs::path> reports = FilesIn(folder, ".txt");
            ASSERT_EQ(reports.size(), 1u);
            const std::vector<std::string> lines = SplitLines(ReadText(reports[0]));
            EXPECT_GE(lines.size(), 67u);
            fs::path sheet = reports[0];
            EXPECT_EQ(ReadText(sheet.replace_extension(".pdf")),
                      "sheet of " + std::to_string(lines.size()) + " lines");
            EXPECT_LE(calls, 1) << "a sheet is drawn once";
            EXPECT_EQ(ParseCsv(ReadText(folder / "results.csv"), ';').size(), 2u);
            EXPECT_TRUE(FilesIn(folder, ".journal").empty());
            if (!killed)
                break;
        }
    }

    TempFolder temp;
    fs::path folder = temp / "HOKC-Raven";
    PatternRegionalSettings russian = PatternRegionalSettings::Russian();
    std::function<void()> arming;  // in the child: starts the count of file operations
};

TEST_F(SheetAfterKill, AKillAtAnyStepOfTheFinishLeavesTheSheetAfterTheNextStart) {
    KillAtEveryStep([] {},
                    [&](KillingFiles& files) {
                        LiveExamination live(folder, russian,
                                             std::unique_ptr<DurableFiles>(&files));
                        live.recorder->SetSheetWriter(SheetWriter(files));
                        live.Start();
                        live.RunTest(40, false);
                        live.recorder->Flush();
                        arming();
                        live.exam.FinishTest();
                        live.recorder->Flush();
                        _exit(0);
                    });
}

// The examination's files as two ways of ending leave them for the next start: killed mid-test,
// and finished with its journal and report cut short by a full disk (its row written). A kill at
// any step of that start's recovery, and the start after it draws the sheet.
TEST_F(SheetAfterKill, AKillAtAnyStepOfTheRecoveryLeavesTheSheetAfterTheNextStart) {
    const std::function<void()> setUps[] = {
        [&] {
            LiveExamination live(folder, russian);
            live.Start();
            live.RunTest(40, false);
        },
        [&] {
            auto files = std::make_unique<FaultyFiles>();
            FaultyFiles& faults = *files;
            LiveExamination live(folder, russian, std::move(files));
            live.Start();
            live.RunTest(20, false);
            live.recorder->Flush();
            faults.SetFault([](const fs::path& f) { return f.extension() != ".csv"; });
            live.RunTest(20, true, 3);
            live.recorder->Flush();
        },
    };
    for (std::size_t i = 0; i < std::size(setUps); ++i) {
        SCOPED_TRACE("set-up " + std::to_string(i + 1));
        KillAtEveryStep(setUps[i], [&](KillingFiles& files) {
            ResultsRecorder recorder(folder, russian, std::unique_ptr<DurableFiles>(&files),
                                     TestEdition);
            recorder.SetSheetWriter(SheetWriter(files));
            arming();
            recorder.RecoverInterrupted(TestKey());
            recorder.Flush();
            _exit(0);
        });
    }
}

// A sheet that is missing beside a report with its row (its writing failed, or a program of an
// earlier version died before it) is drawn at the next start, once; a row naming a file outside
// the folder draws nothing there.
TEST_F(SheetAfterKill, AMissingSheetIsDrawnAtTheNextStartAndOnlyForTheFolder) {
    {
        LiveExamination live(folder, russian);
        live.Start();
        live.RunTest(30, true);
        live.recorder->Flush();
    }
    const fs::path outside = temp / "outside.txt";
    WriteText(outside, "not a report\n");
    std::string text = ReadText(folder / "results.csv");
    std::string row = text.substr(text.find("\r\n") + 2);
    const std::string report = PathText(FilesIn(folder, ".txt").at(0).filename());
    row.replace(row.find(report), report.size(), "../outside.txt");
    WriteText(folder / "results.csv", text + row);

    auto system = CreateSystemDurableFiles();
    for (const int expected : {1, 0}) {
        int calls = 0;
        ResultsRecorder next(folder, russian, CreateSystemDurableFiles(), TestEdition);
        next.SetSheetWriter(SheetWriter(*system, &calls));
        next.RecoverInterrupted(TestKey());
        next.Flush();
        EXPECT_EQ(calls, expected);
    }
    fs::path sheet = FilesIn(folder, ".txt").at(0);
    EXPECT_EQ(ReadText(sheet.replace_extension(".pdf")), "sheet of 67 lines");
    EXPECT_FALSE(fs::exists(temp / "outside.pdf"));
}

}  // namespace
}  // namespace hokc
