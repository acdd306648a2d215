#include "desk/model/FolderScanner.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/results/ResultsTestSupport.h"

namespace hokc {
namespace {

using namespace testing;

// One small folder with every kind of thing the desk meets: finished, recovered, re-started,
// interrupted and running examinations, a damaged journal, a torn register row, another program's
// CSV, a report cut short, and client cards with a bad row.
class DeskFolder : public ::testing::Test {
protected:
    void Finished(const std::string& code, int hour) {
        LiveExamination live(folder, russian);
        live.recorder->SetStation({"room-" + code, "test"});
        live.clock.Set({{2026, 3, 5, hour, 0, 0, 0}, 1'000'000});
        live.Start(code, "Имя " + code);
        live.RunTest(120, true, unsigned(hour));
        live.recorder->Flush();
    }
    // Left as a killed program leaves it: the journal without its lock.
    void Interrupted(const std::string& code, int hour) {
        LiveExamination live(folder, russian);
        live.recorder->SetStation({"room-" + code, "test"});
        live.clock.Set({{2026, 3, 5, hour, 0, 0, 0}, 1'000'000});
        live.Start(code, "Имя " + code);
        live.RunTest(40, false);
        live.recorder->Flush();
    }
    std::map<std::string, const DeskExamination*> ByCode(const FolderSnapshot& snapshot) {
        std::map<std::string, const DeskExamination*> rows;
        for (const DeskExamination& e : snapshot.Examinations)
            rows[e.Code.empty() ? PathText(e.File.filename()) : e.Code] = &e;
        return rows;
    }

    TempFolder temp;
    fs::path folder = temp / "HOKC-Raven";
    PatternRegionalSettings russian = PatternRegionalSettings::Russian();
};

TEST_F(DeskFolder, EveryExaminationAndEveryBadFileHasItsRow) {
    Finished("F-1", 9);
    Interrupted("R-1", 10);
    {
        ResultsRecorder recovery(folder, russian, CreateSystemDurableFiles(), TestEdition);
        ASSERT_EQ(recovery.RecoverInterrupted(TestKey()), 1);
    }
    Interrupted("I-1", 11);
    {
        LiveExamination restarted(folder, russian);
        restarted.clock.Set({{2026, 3, 5, 12, 0, 0, 0}, 1'000'000});
        restarted.Start("A-1", "Имя A-1");
        restarted.Wait(5'000);
        restarted.Start("A-2", "Имя A-2");
        restarted.RunTest(50, true, 3);
        restarted.recorder->Flush();
    }
    // A report of 66 lines: the last one lost.
    const std::vector<fs::path> reports = FilesIn(folder, ".txt");
    ASSERT_FALSE(reports.empty());
    std::vector<std::string> lines = SplitLines(ReadText(reports.front()));
    lines.pop_back();
    WriteText(folder / "2026-03-05_08-00-00_C-1.txt", JoinLines(lines));
    WriteText(folder / "2026-03-05_07-00-00_D-1.journal.damaged",
              "HOKC-Raven journal 2\nstart\tnot a reading\tD-1\tn\n");
    WriteText(folder / "export.csv", "a,b\n1,2\n");
    {
        std::ofstream append(folder / "results.csv", std::ios::binary | std::ios::app);
        append << "2026-03-05T13:00:00;T-1;Имя;83,4";
    }
    WriteText(folder / "clients.csv", ClientCardsHeader() + "F-1;Имя F-1;1990-03-05;ж;;;;;\r\n" +
                                          "F-2;Другой;вчера;;;;;;\r\n");

    LiveExamination running(folder, russian);
    running.clock.Set({{2026, 3, 5, 14, 0, 0, 0}, 1'000'000});
    running.Start("L-1", "Имя L-1");
    running.Wait(60'000);
    running.exam.StartTest();
    running.exam.ChooseAnswer(2);
    running.exam.SelectTask(7);
    running.recorder->Flush();

    FolderScanner scanner(folder);
    const FolderSnapshot snapshot = scanner.Scan();
    EXPECT_TRUE(snapshot.Error.empty()) << snapshot.Error;
    auto rows = ByCode(snapshot);
    struct Expected {
        std::string Key;
        ExaminationStatus Status;
        std::string Note;  // a part of it, for damaged files
    };
    const Expected expected[] = {
        {"F-1", ExaminationStatus::Finished, ""},
        {"R-1", ExaminationStatus::Recovered, ""},
        {"I-1", ExaminationStatus::Interrupted, ""},
        {"A-1", ExaminationStatus::Restarted, ""},
        {"A-2", ExaminationStatus::Finished, ""},
        {"L-1", ExaminationStatus::Running, ""},
        {"C-1", ExaminationStatus::Damaged,
         "отчёт неполный и без журнала: строка 1: отчёт этого обследования обрывается после 66 "
         "из 67 строк"},
        {"D-1", ExaminationStatus::Damaged,
         "журнал повреждён, отложен при восстановлении: строка 2: неверное показание часов"},
        {"export.csv", ExaminationStatus::Damaged, "другой программы"},
        {"results.csv", ExaminationStatus::Damaged, "оборвана"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.Key);
        ASSERT_TRUE(rows.contains(e.Key));
        EXPECT_EQ(rows[e.Key]->Status, e.Status);
        EXPECT_NE(rows[e.Key]->Note.find(e.Note), std::string::npos) << rows[e.Key]->Note;
    }
    EXPECT_EQ(snapshot.Examinations.size(), std::size(expected));

    // A finished examination's row comes from the register without its report being read, with
    // the report's own figure texts; the report is read when the examination is opened. R-1's
    // test time, 3,350 min in the register, may have been 3,3 or 3,4 in its report: that report
    // is read for the list.
    for (const char* code : {"F-1", "R-1", "A-2"}) {
        SCOPED_TRACE(code);
        const DeskExamination& e = *rows[code];
        EXPECT_EQ(bool(e.Figures), code == std::string("R-1"));
        ASSERT_TRUE(e.Listed);
        std::string error;
        const auto figures = scanner.Figures(e, error);
        ASSERT_TRUE(figures) << error;
        EXPECT_EQ(figures->Code, code);
        EXPECT_EQ(e.Listed->CorrectCount, figures->CorrectCount);
        EXPECT_EQ(e.Listed->N20, figures->N20);
        EXPECT_EQ(e.Listed->TestMinutes, figures->TestMinutes);
        EXPECT_EQ(e.Listed->MeanTime, figures->MeanTime);
        EXPECT_TRUE(e.Checks);
    }
    // The workstation of a finished examination stays in its register row; a recovered one keeps
    // the workstation its journal named, not the one that recovered it.
    EXPECT_EQ(rows["F-1"]->Station, "room-F-1");
    EXPECT_EQ(rows["R-1"]->Station, "room-R-1");
    EXPECT_EQ(rows["I-1"]->Station, "room-I-1");
    // The folder's figures of the edition, read once for every sheet.
    ASSERT_TRUE(snapshot.Editions.contains(TestEdition));
    EXPECT_FALSE(snapshot.Editions.at(TestEdition)->Reliability.KR20) << "too few examinations";

    const DeskExamination& finished = *rows["F-1"];
    EXPECT_EQ(finished.Name, "Имя F-1");
    EXPECT_EQ(finished.Edition, TestEdition);
    EXPECT_TRUE(finished.Sheet.empty()) << "no PDF was written beside it";
    EXPECT_EQ(SortableTime(finished.Start), "2026-03-05 09:00:00");

    const DeskExamination& live = *rows["L-1"];
    EXPECT_TRUE(live.Progress.InTest);
    EXPECT_EQ(live.Progress.CurrentTask, 7);
    EXPECT_EQ(live.Progress.Answered, 1);
    EXPECT_EQ(live.Name, "Имя L-1");

    // Newest first, damaged files after the examinations.
    EXPECT_EQ(snapshot.Examinations.front().Code, "L-1");
    EXPECT_EQ(snapshot.Examinations.back().Status, ExaminationStatus::Damaged);

    ASSERT_EQ(snapshot.Clients.Cards.size(), 1u);
    EXPECT_EQ(snapshot.Clients.Problems.size(), 1u);

    // The examination goes on; the scan follows it, and once it is finished it is listed so.
    running.exam.NextTask();
    running.recorder->Flush();
    EXPECT_EQ(ByCode(scanner.Scan())["L-1"]->Progress.CurrentTask, 8);
    running.exam.FinishTest();
    running.recorder->Flush();
    EXPECT_EQ(ByCode(scanner.Scan())["L-1"]->Status, ExaminationStatus::Finished);
}

}  // namespace
}  // namespace hokc
