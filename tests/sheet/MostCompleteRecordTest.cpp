/*
 * Drives a live examination over a disk that starts refusing journal and register writes after
 * task 35, then checks that a later recovery treats the untouched report as the record. The first
 * block finishes the examination through LiveExamination and checks the split it leaves: every
 * answer in the report, a cut journal, and an empty register. The second block opens a fresh
 * ResultsRecorder on the same folder, with a sheet writer and a report reader, and recovers. The
 * final checks compare the register row and the PDF sheet with figures parsed from the report.
 */
#include "results/Csv.h"
#include "results/ResultsFolder.h"
#include "sheet/ExaminationSheet.h"
#include "sheet/ReportFigures.h"
#include "sheet/ReportRow.h"
#include "tests/results/ResultsTestSupport.h"

namespace hokc {
namespace {

using namespace testing;

// A disk that fills during the test: the journal stops after about 35 answers, the report still
// has room for its last lines, the register none. After space is freed the next start finds a
// whole report beside a cut journal: the report is the most complete record, and report, row and
// sheet tell its story (every answer, the same score, no interruption).
TEST(MostCompleteRecord, AWholeReportBesideACutJournalGivesTheRowAndNoInterruption) {
    TempFolder temp;
    const fs::path folder = temp / "HOKC-Raven";
    const PatternRegionalSettings russian = PatternRegionalSettings::Russian();
    std::vector<std::string> lines;
    TaskRecords tasks;
    {
        auto files = std::make_unique<FaultyFiles>();
        FaultyFiles& faults = *files;
        LiveExamination live(folder, russian, std::move(files));
        live.Start();
        live.Wait(80'000);
        live.exam.StartTest();
        for (int task = 1; task <= TaskCount; ++task) {
            live.Wait(4'000 + 37 * task);
            // Tasks divisible by three (3, 6, 9 …) get a wrong option and all others get the key's
            // entry, so the score is neither zero nor full.
            live.exam.ChooseAnswer(task % 3 ? live.key.Entry(task) : WrongOption(live.key, task));
            if (task == 35) {
                // The flush comes before the fault is set, so the journal holds everything up to
                // task 35; from then on only writes to a .journal file or to results.csv fail,
                // while the report keeps its room.
                live.recorder->Flush();
                faults.SetFault([](const fs::path& f) {
                    return f.extension() == ".journal" || f.filename() == "results.csv";
                });
            }
            if (task == 30)
                live.exam.CountN20();
            live.exam.NextTask();
        }
        live.exam.FinishTest();
        live.recorder->Flush();
        lines = live.log.Lines();
        tasks = live.exam.Tasks();
        // No register row could be written, so the recorder still reports results it has not
        // saved.
        EXPECT_TRUE(live.recorder->HasUnsavedResults());
    }
    int answered = 0;
    // An answer of -1 means none was given; every task counting here proves the report carries
    // answers the cut journal lost.
    for (const TaskRecord& t : tasks)
        answered += t.Answer != -1;
    ASSERT_EQ(answered, TaskCount) << "more answers than the journal holds";
    const fs::path report = FilesIn(folder, ".txt").at(0);
    ASSERT_EQ(SplitLines(ReadText(report)), lines);
    ASSERT_EQ(FilesIn(folder, ".journal").size(), 1u);
    // The failing disk left the register without a single parsed record, not even a header.
    ASSERT_EQ(ParseCsv(ReadText(folder / "results.csv"), ';').size(), 0u) << "no row";

    {
        ResultsRecorder next(folder, russian, CreateSystemDurableFiles(), TestEdition);
        next.SetSheetWriter([](const CompletedExamination& done) {
            return WriteSheetBesideReport(done.ReportFile, done.ReportLines, "7");
        });
        // RegisterRowFromReport lets recovery build the row from the whole report instead of from
        // the shorter journal.
        next.SetReportReader(&RegisterRowFromReport);
        EXPECT_EQ(next.RecoverInterrupted(TestKey()), 1);
        next.Flush();
        EXPECT_EQ(next.FailureText(), "");
    }
    // The report was already whole, so recovery must not append an interruption line to it.
    EXPECT_EQ(SplitLines(ReadText(report)), lines) << "no line added to a whole report";
    EXPECT_TRUE(FilesIn(folder, ".journal").empty());

    const auto records = ParseCsv(ReadText(folder / "results.csv"), ';');
    ASSERT_EQ(records.size(), 2u);
    const std::vector<std::string>& row = records[1];
    const ReportFigures figures = *ParseReport(lines).Figures;
    EXPECT_EQ(row.at(1), "A-17");
    EXPECT_EQ(row.at(5), figures.N20);
    EXPECT_EQ(row.at(6), figures.CorrectCount);
    EXPECT_EQ(row.at(7), std::to_string(answered));
    // Task answers sit in columns 11 onwards, at column 10 + task, and must equal the answers the
    // live examination recorded.
    for (int task = 1; task <= TaskCount; ++task)
        EXPECT_EQ(row.at(std::size_t(10 + task)),
                  std::to_string(tasks[std::size_t(task - 1)].Answer));
    // Column 131 names the report file and column 133 records that the row was finished from the
    // report.
    EXPECT_EQ(row.at(131), report.filename().string());
    EXPECT_EQ(row.at(133), "finished-from-report");

    fs::path sheet = report;
    sheet.replace_extension(".pdf");
    const CommandResult text = RunCommand("pdftotext '" + sheet.string() + "' -", temp.Path());
    ASSERT_EQ(text.Status, 0) << text.Err;
    EXPECT_EQ(text.Out.find("прервано"), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find(figures.CorrectCount), std::string::npos) << text.Out;
}

}  // namespace
}  // namespace hokc
