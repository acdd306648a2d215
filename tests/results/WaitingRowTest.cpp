#include "ResultsTestSupport.h"
#include "results/Csv.h"
#include "results/ResultsFolder.h"

namespace hokc {
namespace {

using namespace testing;

constexpr std::size_t kReportColumn = 131;

class WaitingRow : public ::testing::Test {
protected:
    // The report names of the register's rows, in order.
    std::vector<std::string> RegisterReports() const {
        std::vector<std::string> reports;
        const auto records = ParseCsv(ReadText(folder / "results.csv"), ';');
        for (std::size_t i = 1; i < records.size(); ++i)
            reports.push_back(records[i].at(kReportColumn));
        return reports;
    }
    static std::string Name(const fs::path& file) { return file.filename().string(); }
    std::function<std::string(const CompletedExamination&)> Writer() {
        return [this](const CompletedExamination& done) {
            // The sheet comes after the row: by then the register holds it.
            const std::vector<std::string> rows = RegisterReports();
            sheets.push_back(Name(done.ReportFile));
            EXPECT_NE(std::find(rows.begin(), rows.end(), Name(done.ReportFile)), rows.end());
            return std::string();
        };
    }
    static bool IsRegister(const fs::path& file) { return file.filename() == "results.csv"; }

    TempFolder temp;
    fs::path folder = temp / "HOKC-Raven";
    PatternRegionalSettings russian = PatternRegionalSettings::Russian();
    std::vector<std::string> sheets;
};

// A register held open by a spreadsheet across two finishes: each row waits, with its journal,
// and the window is told why; once it is free, the next examination's start appends both in order,
// draws their sheets and removes their journals; nothing is written twice.
TEST_F(WaitingRow, RowsWaitWhileTheRegisterIsHeldAndFollowInOrderOnceItIsFree) {
    auto files = std::make_unique<FaultyFiles>();
    FaultyFiles& faults = *files;
    LiveExamination live(folder, russian, std::move(files));
    live.recorder->SetSheetWriter(Writer());
    int told = 0;
    live.recorder->SetStateListener([&told] { ++told; });
    faults.SetHeld(IsRegister);

    std::vector<std::string> reports;
    for (int exam = 0; exam < 2; ++exam) {
        live.Start("A-" + std::to_string(exam), "Петров П.П.");
        live.RunTest(30, true, 5 + unsigned(exam));
        live.recorder->Flush();
        reports.push_back(Name(live.recorder->ReportPath()));
        EXPECT_EQ(live.recorder->State().WaitingRows, exam + 1);
    }
    EXPECT_EQ(live.recorder->State().WaitingReason, RegisterHeldText);
    const std::string state = live.recorder->StateText();
    EXPECT_NE(state.find("results.csv открыт в другой программе"), std::string::npos) << state;
    EXPECT_NE(state.find("строк: 2"), std::string::npos) << state;
    EXPECT_GT(told, 0);
    EXPECT_EQ(FilesIn(folder, ".journal").size(), 2u) << "each waiting row keeps its journal";
    EXPECT_FALSE(fs::exists(folder / "results.csv"));
    EXPECT_TRUE(sheets.empty());
    EXPECT_TRUE(live.recorder->HasUnsavedResults()) << "the operator is asked at close";

    faults.SetHeld(nullptr);
    live.Start("A-2", "Петров П.П.");
    live.recorder->Flush();
    EXPECT_EQ(RegisterReports(), reports);
    EXPECT_EQ(sheets, reports);
    EXPECT_EQ(live.recorder->State(), SavingState{});
    EXPECT_EQ(live.recorder->StateText(), "");
    EXPECT_FALSE(live.recorder->HasUnsavedResults());
    EXPECT_EQ(FilesIn(folder, ".journal").size(), 1u) << "only the running examination's";

    live.RunTest(30, true, 9);
    live.recorder->Flush();
    reports.push_back(Name(live.recorder->ReportPath()));
    EXPECT_EQ(RegisterReports(), reports);
    EXPECT_EQ(sheets, reports);
    EXPECT_TRUE(FilesIn(folder, ".journal").empty());
}

// Other ways out for a waiting row: the close (the window asks for one more try), a finish (the
// waiting row goes first), and, when the register is still held at close, the next start, which
// takes the row from the journal; a row the register already has is not written again.
TEST_F(WaitingRow, AWaitingRowReachesTheRegisterAtCloseAtTheNextFinishOrAtTheNextStart) {
    enum class Way { Close, Finish, NextStart, AlreadyThere };
    for (const Way way : {Way::Close, Way::Finish, Way::NextStart, Way::AlreadyThere}) {
        SCOPED_TRACE(int(way));
        fs::remove_all(folder);
        sheets.clear();
        std::vector<std::string> reports;
        {
            auto files = std::make_unique<FaultyFiles>();
            FaultyFiles& faults = *files;
            LiveExamination live(folder, russian, std::move(files));
            live.recorder->SetSheetWriter(Writer());
            faults.SetHeld(IsRegister);
            live.Start();
            live.RunTest(30, true);
            live.recorder->Flush();
            reports.push_back(Name(live.recorder->ReportPath()));
            if (way == Way::AlreadyThere) {
                // Another program on the folder wrote the same row in the meantime.
                const auto system = CreateSystemDurableFiles();
                ResultsFolder other(folder, *system, russian, nullptr);
                RegisterRow row;
                row.Report = reports[0];
                ASSERT_TRUE(other.AppendRegisterRow(row));
            }
            if (way == Way::Close || way == Way::AlreadyThere) {
                faults.SetHeld(nullptr);
                live.recorder->AppendWaitingRows();
            } else if (way == Way::Finish) {
                live.Start("B-1", "Сидоров С.С.");
                live.RunTest(20, false, 4);
                live.recorder->Flush();
                faults.SetHeld(nullptr);
                live.exam.FinishTest();
                reports.push_back(Name(live.recorder->ReportPath()));
            }
            live.recorder->Flush();
        }
        if (way == Way::NextStart) {
            ResultsRecorder next(folder, russian, CreateSystemDurableFiles(), TestEdition);
            next.SetSheetWriter(Writer());
            EXPECT_EQ(next.RecoverInterrupted(TestKey()), 1);
            next.Flush();
            EXPECT_EQ(next.FailureText(), "");
        }
        EXPECT_EQ(RegisterReports(), reports);
        EXPECT_EQ(sheets, reports);
        EXPECT_TRUE(FilesIn(folder, ".journal").empty());
        EXPECT_EQ(SplitLines(ReadText(folder / reports[0])).size(), 67u);
    }
}

}  // namespace
}  // namespace hokc
