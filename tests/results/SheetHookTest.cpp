#include "ResultsTestSupport.h"
#include "results/Csv.h"
#include "results/ResultsFolder.h"

namespace hokc {
namespace {

using namespace testing;

// What the sheet writer saw, and the files as they stood when it ran.
struct SheetCall {
    CompletedExamination Done;
    std::size_t RegisterRecords = 0;
    bool JournalThere = false;
};

class SheetHook : public ::testing::Test {
protected:
    // A writer that remembers its calls and fails with `error` when it is not empty.
    std::function<std::string(const CompletedExamination&)> Writer(const std::string& error) {
        return [this, error](const CompletedExamination& done) {
            SheetCall call{done, ParseCsv(ReadText(folder / "results.csv"), ';').size(), false};
            fs::path journal = done.ReportFile;
            call.JournalThere = fs::exists(journal.replace_extension(".journal"));
            calls.push_back(std::move(call));
            return error;
        };
    }

    TempFolder temp;
    fs::path folder = temp / "HOKC-Raven";
    PatternRegionalSettings russian = PatternRegionalSettings::Russian();
    std::vector<SheetCall> calls;
};

// A finished examination and one completed from its journal, each with a writer that succeeds
// and one that fails: the writer runs once after the register row, and its failure is reported
// without touching the report, the register or the journal's removal.
TEST_F(SheetHook, RunsAfterTheRegisterRowAndItsFailureTouchesNothingElse) {
    for (const bool recovered : {false, true}) {
        for (const std::string error : {"", "No space left on device"}) {
            SCOPED_TRACE(std::string(recovered ? "recovered" : "finished") + ", error '" + error +
                         "'");
            fs::remove_all(folder);
            calls.clear();
            std::vector<std::string> lines;
            std::string failures;
            bool unsaved = false;
            {
                LiveExamination live(folder, russian);
                if (!recovered)
                    live.recorder->SetSheetWriter(Writer(error));
                live.Start();
                live.RunTest(40, !recovered);
                live.recorder->Flush();
                lines = live.log.Lines();
                unsaved = live.recorder->HasUnsavedResults();
                failures = live.recorder->FailureText();
            }
            if (recovered) {
                EXPECT_TRUE(calls.empty()) << "no sheet before the examination is complete";
                ResultsRecorder recorder(folder, russian, CreateSystemDurableFiles(), TestEdition);
                recorder.SetSheetWriter(Writer(error));
                EXPECT_EQ(recorder.RecoverInterrupted(TestKey()), 1);
                unsaved = recorder.HasUnsavedResults();
                failures = recorder.FailureText();
                lines = SplitLines(ReadText(FilesIn(folder, ".txt").at(0)));
                EXPECT_EQ(lines.back(), InterruptedLine);
            }

            ASSERT_EQ(calls.size(), 1u);
            const SheetCall& call = calls[0];
            EXPECT_EQ(call.Done.ReportFile, FilesIn(folder, ".txt").at(0));
            EXPECT_EQ(call.Done.ReportLines, lines);
            EXPECT_EQ(call.Done.ReportLines.size(), recovered ? 68u : 67u);
            EXPECT_EQ(call.Done.Recovered, recovered);
            EXPECT_EQ(call.RegisterRecords, 2u) << "the header and the row are already there";

            // Nothing else is touched, whatever the writer said.
            EXPECT_EQ(SplitLines(ReadText(call.Done.ReportFile)), lines);
            EXPECT_EQ(ParseCsv(ReadText(folder / "results.csv"), ';').size(), 2u);
            EXPECT_TRUE(FilesIn(folder, ".journal").empty());
            EXPECT_EQ(unsaved, !error.empty());
            if (error.empty()) {
                EXPECT_EQ(failures, "");
            } else {
                EXPECT_NE(failures.find("лист обследования"), std::string::npos) << failures;
                EXPECT_NE(failures.find(error), std::string::npos) << failures;
            }
        }
    }
}

TEST_F(SheetHook, NoSheetWithoutAReportFileOrAFinishedTest) {
    // The folder cannot be made: there is no report beside which a sheet could go.
    fs::create_directories(temp.Path());
    WriteText(temp / "HOKC-Raven", "a file where the folder should be");
    {
        LiveExamination live(folder, russian);
        live.recorder->SetSheetWriter(Writer(""));
        live.Start();
        live.RunTest(10);
        live.recorder->Flush();
    }
    EXPECT_TRUE(calls.empty());

    // A journal without a test: its report is completed, but there is nothing to score.
    fs::remove(temp / "HOKC-Raven");
    {
        LiveExamination live(folder, russian);
        live.Start();
        live.recorder->Flush();
    }
    ResultsRecorder recorder(folder, russian, CreateSystemDurableFiles(), TestEdition);
    recorder.SetSheetWriter(Writer(""));
    recorder.RecoverInterrupted(TestKey());
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace hokc
