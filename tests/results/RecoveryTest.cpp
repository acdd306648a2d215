/*
 * Checks that ResultsRecorder::RecoverInterrupted rebuilds the report and register row of an
 * examination whose program ended before it finished, using the journal it left. Interrupted
 * leaves folder as such a run would, and Finished runs the same commands to a finish in a separate
 * folder to give the expected lines and row. Recovered reports gain InterruptedLine, and recovered
 * rows carry the status "recovered" instead of "finished". Cases cover a real SIGKILL, torn and
 * damaged files, impossible clock readings, and a second recovery that must change nothing.
 */
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include "ResultsTestSupport.h"
#include "results/Csv.h"
#include "results/ResultsFolder.h"

namespace hokc {
namespace {

using namespace testing;

class Recovery : public ::testing::Test {
public:
    // The examination as it would have ended had it been finished at the time of its last command,
    // with the report and register row it leaves (in a folder of its own).
    struct Reference {
        std::vector<std::string> Lines;
        // Register data rows without the header line, as DataRows returns them.
        std::string RegisterRow;
    };
    Reference Finished(int steps) {
        // Each reference gets a numbered folder of its own, so its files never mix with folder or
        // with earlier references.
        const fs::path where = temp / ("reference-" + std::to_string(++m_references));
        LiveExamination live(where, russian);
        live.Start();
        live.RunTest(steps, false);
        live.exam.NextTask();  // the last command, at the clock's time
        live.exam.FinishTest();
        live.recorder->Flush();
        return {live.log.Lines(), DataRows(where)};
    }
    // An examination killed after `steps` commands of its test: its files as it left them.
    void Interrupted(int steps) {
        // The LiveExamination is destroyed without a finish, which leaves its journal and partial
        // report behind as a program that ended mid-test would.
        LiveExamination live(folder, russian);
        live.Start();
        live.RunTest(steps, false);
        live.exam.NextTask();
        live.recorder->Flush();
    }
    static std::string DataRows(const fs::path& where) {
        const std::string text = ReadText(where / "results.csv");
        // Drops the header, meaning the text up to and including the first CRLF, leaving only data
        // rows.
        return text.substr(std::min(text.size(), text.find("\r\n") + 2));
    }
    int Recover() {
        // A fresh recorder stands for the program's next start; its FailureText is kept in
        // failures for the tests' messages.
        ResultsRecorder recorder(folder, russian, CreateSystemDurableFiles(), TestEdition);
        const int recovered = recorder.RecoverInterrupted(TestKey());
        failures = recorder.FailureText();
        return recovered;
    }

    TempFolder temp;
    fs::path folder = temp / "HOKC-Raven";
    PatternRegionalSettings russian = PatternRegionalSettings::Russian();
    std::string failures;

private:
    int m_references = 0;
};

std::vector<std::string> WithInterruption(std::vector<std::string> lines) {
    // Recovered reports end with this one extra line after the lines a finished run would have
    // logged.
    lines.emplace_back(InterruptedLine);
    return lines;
}

// A finished examination's row as its recovery writes it: the same, but for its status (the
// workstation stays the journal's, here none).
std::string Recovered(std::string row, std::string_view status = "recovered") {
    // Only the status field differs: a row ending ";7;finished;\r\n" becomes one ending
    // ";7;recovered;\r\n".
    const std::string finished = ";7;finished;\r\n";
    EXPECT_TRUE(row.ends_with(finished)) << row;
    return row.substr(0, row.size() - finished.size()) + ";7;" + std::string(status) + ";\r\n";
}

TEST_F(Recovery, AProcessKilledMidTestLeavesAJournalThatCompletesItsReport) {
    // The pipe lets the child report that its files are flushed before it is killed, so the kill
    // cannot land mid-write by chance.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        LiveExamination live(folder, russian);
        live.Start();
        live.RunTest(120, false);
        live.exam.NextTask();
        // After flushing, the child signals and then sleeps forever; only SIGKILL ends it, so no
        // destructor or exit handler runs.
        live.recorder->Flush();
        const char byte = 'r';
        // _exit ends the child without atexit handlers or flushing stream buffers copied from the
        // parent.
        if (write(ready[1], &byte, 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Confirms that the child died of SIGKILL and did not exit on its own.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    ASSERT_EQ(FilesIn(folder, ".journal").size(), 1u);
    // No row exists yet because the test never finished; the row that appears after recovery comes
    // from the journal.
    EXPECT_FALSE(fs::exists(folder / "results.csv"));
    EXPECT_EQ(Recover(), 1) << failures;
    EXPECT_EQ(failures, "");

    // The reference is built after recovery and in its own folder, so folder holds only the
    // recovered report.
    const Reference reference = Finished(120);
    const std::vector<fs::path> reports = FilesIn(folder, ".txt");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(SplitLines(ReadText(reports[0])), WithInterruption(reference.Lines));
    EXPECT_EQ(DataRows(folder), Recovered(reference.RegisterRow));
    EXPECT_TRUE(FilesIn(folder, ".journal").empty());
    // Answers were given before the kill, and they are all there.
    const auto row = ParseCsv(reference.RegisterRow, ';').at(0);
    // The recovered row equals this reference row but for its status, so more than 10 of fields 11
    // to 70 differing from -1 shows the answers were replayed.
    EXPECT_GT(std::count_if(row.begin() + 11, row.begin() + 71,
                            [](const std::string& a) { return a != "-1"; }),
              10);
}

TEST_F(Recovery, WhatTheJournalAllowsInEveryStateItCanBeLeftIn) {
    struct Case {
        const char* What;
        std::function<void(Recovery&)> Leave;
        // The report's lines after recovery, and whether it gets a register row and which status.
        std::function<std::vector<std::string>(Recovery&)> Expected;
        bool Row;
        // The row's status as recovery writes it; empty when the live program wrote the row.
        std::string_view Status = "recovered";
    };
    const Case cases[] = {
        {"killed on the instruction screen",
         [](Recovery& r) {
             LiveExamination live(r.folder, r.russian);
             // Stopped after Start, before any test command: recovery gives the start lines plus
             // InterruptedLine, and no row.
             live.Start();
             live.recorder->Flush();
         },
         [](Recovery& r) {
             LiveExamination live(r.temp / "x", r.russian);
             live.Start();
             return WithInterruption(live.log.Lines());
         },
         false},
        {"killed in the test", [](Recovery& r) { r.Interrupted(40); },
         [](Recovery& r) { return WithInterruption(r.Finished(40).Lines); }, true},
        {"killed in the test, the report's last write torn",
         [](Recovery& r) {
             r.Interrupted(40);
             const fs::path report = FilesIn(r.folder, ".txt").at(0);
             // Appends a partial line with no newline to the report; recovery must rebuild the
             // report from the journal instead of keeping this tail.
             WriteText(report, ReadText(report) + "Окончание те");
         },
         [](Recovery& r) { return WithInterruption(r.Finished(40).Lines); }, true},
        {"killed in the test, the report removed by hand",
         [](Recovery& r) {
             r.Interrupted(40);
             // With the report gone, recovery recreates it from the journal alone.
             fs::remove(FilesIn(r.folder, ".txt").at(0));
         },
         [](Recovery& r) { return WithInterruption(r.Finished(40).Lines); }, true},
        {"killed in the test, the journal's last line torn",
         [](Recovery& r) {
             r.Interrupted(40);
             // The appended line has no newline, so recovery must drop it.
             const fs::path journal = FilesIn(r.folder, ".journal").at(0);
             // "select 1" cut from "select 12" would credit the wrong task.
             WriteText(journal, ReadText(journal) + "select\t09:30:00.000\t1");
         },
         [](Recovery& r) { return WithInterruption(r.Finished(40).Lines); }, true},
        {"finished, but the register row never reached the disk",
         [](Recovery& r) {
             auto files = std::make_unique<FaultyFiles>();
             // Only the register fails, so the live run writes the full report but keeps its
             // journal; recovery adds the row with status "finished" and no InterruptedLine.
             files->SetFault([](const fs::path& f) { return f.filename() == "results.csv"; });
             LiveExamination live(r.folder, r.russian, std::move(files));
             live.Start();
             live.RunTest(40, false);
             live.exam.NextTask();
             live.exam.FinishTest();
         },
         [](Recovery& r) { return r.Finished(40).Lines; }, true, "finished"},
        {"finished with report and row, killed before the journal was removed",
         [](Recovery& r) {
             auto files = std::make_unique<FaultyFiles>();
             FaultyFiles& tap = *files;
             std::string journal;
             {
                 LiveExamination live(r.folder, r.russian, std::move(files));
                 live.Start();
                 live.RunTest(40, false);
                 live.exam.NextTask();
                 live.recorder->Flush();
                 journal = live.recorder->JournalPath();
                 live.exam.FinishTest();
                 live.recorder->Flush();
                 // Writes the journal text read from tap back to disk, recreating a journal that
                 // the finish had removed.
                 WriteText(journal, tap.JournalText());
             }
         },
         [](Recovery& r) { return r.Finished(40).Lines; }, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case starts from an empty folder, so files of the previous case cannot be
        // recovered.
        fs::remove_all(folder);
        c.Leave(*this);
        ASSERT_EQ(FilesIn(folder, ".journal").size(), 1u);
        EXPECT_EQ(Recover(), 1);
        EXPECT_EQ(failures, "");
        EXPECT_TRUE(FilesIn(folder, ".journal").empty());
        const std::vector<fs::path> reports = FilesIn(folder, ".txt");
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(SplitLines(ReadText(reports[0])), c.Expected(*this));
        if (c.Row) {
            const std::string row = Finished(40).RegisterRow;
            // An empty Status means the live program already wrote the row and recovery must not
            // add a second; otherwise the only row is the reference row with that status.
            EXPECT_EQ(DataRows(folder), c.Status.empty() ? row : Recovered(row, c.Status))
                << "exactly one row";
        } else
            EXPECT_FALSE(fs::exists(folder / "results.csv"));

        // A second start finds nothing left to do.
        const std::string report = ReadText(reports[0]);
        const std::string register_ = ReadText(folder / "results.csv");
        // Recovery removed the journal, so a second run returns 0 and leaves both files byte for
        // byte.
        EXPECT_EQ(Recover(), 0);
        EXPECT_EQ(ReadText(reports[0]), report);
        EXPECT_EQ(ReadText(folder / "results.csv"), register_);
    }
}

// A full disk cut the journal short mid-test and the report at the finish, but the register row
// was written: the report is completed from the row, with every answer, and not called
// interrupted.
TEST_F(Recovery, AJournalCutShortOfAFinishedExaminationIsCompletedFromItsRow) {
    {
        auto files = std::make_unique<FaultyFiles>();
        FaultyFiles& faults = *files;
        LiveExamination live(folder, russian, std::move(files));
        live.Start();
        live.RunTest(15, false);
        live.recorder->Flush();
        // From here journal writes fail, so the journal stops after the first 15 steps.
        faults.SetFault([](const fs::path& f) { return f.extension() == ".journal"; });
        live.RunTest(25, false, 3);
        live.recorder->Flush();
        // At the finish every file but the .csv register fails, so only the row holds the full
        // result.
        faults.SetFault([](const fs::path& f) { return f.extension() != ".csv"; });
        live.exam.NextTask();
        live.exam.FinishTest();
        live.recorder->Flush();
        faults.SetFault(nullptr);
    }
    const std::string registerText = ReadText(folder / "results.csv");
    EXPECT_EQ(Recover(), 1);
    EXPECT_EQ(failures, "");
    // The row already exists, so recovery must complete the report from it without appending
    // another.
    EXPECT_EQ(ReadText(folder / "results.csv"), registerText) << "no second row";
    EXPECT_TRUE(FilesIn(folder, ".journal").empty());

    // The same examination with its files whole.
    LiveExamination reference(temp / "reference", russian);
    reference.Start();
    reference.RunTest(15, false);
    reference.RunTest(25, false, 3);
    reference.exam.NextTask();
    reference.exam.FinishTest();
    std::vector<std::string> expected = reference.log.Lines();
    // A report completed from the register ends with CompletedFromRegisterLine instead of
    // InterruptedLine.
    expected.emplace_back(CompletedFromRegisterLine);
    std::vector<std::string> lines = SplitLines(ReadText(FilesIn(folder, ".txt").at(0)));
    ASSERT_EQ(lines.size(), 68u);
    // The finish time is worked out from the test's start and length, to within a second.
    EXPECT_TRUE(lines[3].starts_with("Окончание теста: ")) << lines[3];
    // lines[3] holds the estimated finish time, so it is replaced with the reference's line before
    // the rest is compared.
    lines[3] = expected[3];
    EXPECT_EQ(lines, expected);
}

TEST_F(Recovery, ADamagedJournalGivesWhatPrecedesTheDamageAndIsKept) {
    Interrupted(40);
    const fs::path journal = FilesIn(folder, ".journal").at(0);
    const std::string good = ReadText(journal);
    using namespace std::string_literals;
    // The s literal keeps the embedded NUL bytes, where a plain C string would stop; the answer
    // line after the damage must not be replayed.
    WriteText(journal, good + "next\t09:\0\0\0\n"s + "answer\t10:00:00.000\t1\n");
    EXPECT_EQ(Recover(), 1);
    EXPECT_EQ(SplitLines(ReadText(FilesIn(folder, ".txt").at(0))),
              WithInterruption(Finished(40).Lines));
    EXPECT_TRUE(FilesIn(folder, ".journal").empty());
    fs::path damaged = journal;
    damaged += ".damaged";
    // The damaged journal is kept under its full name with ".damaged" appended.
    EXPECT_TRUE(fs::exists(damaged));
}

// A journal whose clock no clock could give is not replayed: its report stays as it was, it gets
// no row, and it is kept aside under a name the saving state gives, with the line and the reason.
TEST_F(Recovery, AJournalWithImpossibleClockReadingsIsSetAsideNamed) {
    const struct {
        const char* What;
        std::string Line;
    } cases[] = {
        {"a monotonic count at the end of its type",
         "next\t2026-03-05T09:09:00.000@-9223372036854775808\n"},
        {"time going backwards", "next\t2026-03-05T09:09:00.000@1000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(folder);
        Interrupted(40);
        const fs::path journal = FilesIn(folder, ".journal").at(0);
        const fs::path report = FilesIn(folder, ".txt").at(0);
        const std::string reportText = ReadText(report);
        const std::string journalText = ReadText(journal) + c.Line;
        WriteText(journal, journalText);
        // The appended line is the journal's last, so its number is the journal's line count.
        const int line = int(SplitLines(journalText).size());

        ResultsRecorder recorder(folder, russian, CreateSystemDurableFiles(), TestEdition);
        // An impossible reading stops recovery of this journal entirely: nothing is recovered, the
        // report is untouched and no row is written.
        EXPECT_EQ(recorder.RecoverInterrupted(TestKey()), 0);
        recorder.Flush();
        EXPECT_EQ(ReadText(report), reportText);
        EXPECT_FALSE(fs::exists(folder / "results.csv"));
        fs::path damaged = journal;
        damaged += ".damaged";
        EXPECT_EQ(ReadText(damaged), journalText);
        const std::string state = recorder.StateText();
        // StateText names the set-aside file, the line number after "строка" (Russian for "line")
        // and the reason.
        EXPECT_NE(state.find(damaged.filename().string() + ": строка " + std::to_string(line) +
                             ": impossible clock reading"),
                  std::string::npos)
            << state;
        // An impossible reading is no write failure, so FailureText stays empty.
        EXPECT_EQ(recorder.FailureText(), "");
    }
}

TEST_F(Recovery, SeveralJournalsAndNoFolderAtAll) {
    // With no folder at all, recovery finds nothing and must not create the folder.
    EXPECT_EQ(Recover(), 0);
    EXPECT_FALSE(fs::exists(folder)) << "recovery alone creates nothing";
    for (int i = 0; i < 3; ++i) {
        // Each loop's LiveExamination is destroyed mid-test, leaving its journal; distinct codes
        // give distinct file names.
        LiveExamination live(folder, russian);  // a program that ends mid-test
        live.Start("code" + std::to_string(i), "Имя");
        live.RunTest(10, false);
    }
    EXPECT_EQ(Recover(), 3);
    // A header plus one recovered row per journal.
    EXPECT_EQ(ParseCsv(ReadText(folder / "results.csv"), ';').size(), 1u + 3u);
    for (const fs::path& report : FilesIn(folder, ".txt"))
        EXPECT_EQ(SplitLines(ReadText(report)).back(), InterruptedLine);
}

}  // namespace
}  // namespace hokc
