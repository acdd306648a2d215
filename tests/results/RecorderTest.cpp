/*
 * Drives a live examination through ResultsRecorder in a temporary folder and checks the files it
 * leaves behind. The .txt report must equal the in-memory log after each Flush. The .journal of
 * timestamped commands exists only while an examination runs, and the semicolon-separated
 * results.csv register gets one row per finished examination. Tests use the clock, exam, log, key
 * and recorder members of LiveExamination, advancing the clock with Wait before issuing commands.
 * Disk failures are injected through FaultyFiles or real tmpfs mounts; they must leave the log
 * unchanged while the recorder reports unsaved results and names the failing path. A final test
 * drives ResultsFolder directly.
 */
#include <sys/stat.h>

#include "ResultsTestSupport.h"
#include "results/Csv.h"
#include "results/ResultsFolder.h"
#include "results/ResultsRegister.h"

namespace hokc {
namespace {

using namespace testing;

// Fixture giving each test a fresh TempFolder; folder lies two levels inside it, so tests can see
// whether the recorder creates the missing Documents parent itself.
class Recorder : public ::testing::Test {
protected:
    TempFolder temp;
    fs::path folder = temp / "Documents" / "HOKC-Raven";
    PatternRegionalSettings russian = PatternRegionalSettings::Russian();
};

TEST_F(Recorder, ReportGrowsAtTheThreePointsAndEqualsTheLog) {
    LiveExamination live(folder, russian);
    EXPECT_FALSE(fs::exists(folder)) << "created on first use only";

    live.Start();
    // Flush comes before every file read so that writes the recorder may still hold are on disk;
    // each comparison below relies on it.
    live.recorder->Flush();
    const fs::path report = live.recorder->ReportPath();
    EXPECT_EQ(report.parent_path(), folder);
    // The report name is the start's wall-clock time with dashes and an underscore, then the
    // examination code: 09:05:07 and A-17 here.
    EXPECT_EQ(report.filename(), "2026-03-05_09-05-07_A-17.txt");
    EXPECT_EQ(ReadText(report), JoinLines(live.log.Lines()));
    EXPECT_EQ(SplitLines(ReadText(report)).size(), 2u);
    // The folder must be created readable, writable and searchable by its owner only (0700).
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);

    const fs::path journal = live.recorder->JournalPath();
    EXPECT_EQ(journal.filename(), "2026-03-05_09-05-07_A-17.journal");
    // The journal's bank line holds one digit string built from the key's entries for tasks 1 to
    // TaskCount.
    std::string keyDigits;
    for (int task = 1; task <= TaskCount; ++task)
        keyDigits += std::to_string(live.key.Entry(task));
    // The journal opens with a format line, an empty station line, the bank line and a start line.
    // The start line holds two readings written as wall time@monotonic count, then the code and
    // the name.
    const std::string begin = "HOKC-Raven journal 3\nstation\t\t\nbank\t7\t" + keyDigits +
                              "\nstart\t2026-03-05T09:05:07.250@1000000 "
                              "2026-03-05T09:05:07.250@1000000\tA-17\tПетров П.П.\n";
    EXPECT_EQ(ReadText(journal), begin);

    // Each Wait advances both readings by the same amount: 60'000 moves 09:05:07.250@1000000 to
    // 09:06:07.250@1060000 (t1), 2'005 more gives t2 and 1'000 more gives t3.
    live.Wait(60'000);
    live.exam.StartTest();
    live.exam.ChooseAnswer(3);
    live.Wait(2'005);
    live.exam.SelectTask(0);
    live.Wait(1'000);
    live.exam.NextTask();
    live.exam.CountN20();
    live.recorder->Flush();
    EXPECT_EQ(ReadText(report), JoinLines(live.log.Lines()));
    // The log grows from two lines to three over these commands, while the journal gets a line for
    // each of the five commands.
    EXPECT_EQ(live.log.Lines().size(), 3u);
    const std::string t1 = "2026-03-05T09:06:07.250@1060000";
    const std::string t2 = "2026-03-05T09:06:09.255@1062005";
    const std::string t3 = "2026-03-05T09:06:10.255@1063005";
    EXPECT_EQ(ReadText(journal),
              begin + "test\t" + t1 + " " + t1 + " " + t1 + "\n" + "answer\t" + t1 + "\t3\n" +  //
                  "select\t" + t2 + " " + t2 + "\t0\n" + "next\t" + t3 + " " + t3 + "\n" +      //
                  "n20\t" + t3 + "\n");

    live.Wait(500);
    // Finishing writes the remaining report lines, appends the register row and removes the
    // journal, so nothing is left unsaved.
    live.exam.FinishTest();
    EXPECT_FALSE(live.recorder->HasUnsavedResults());
    EXPECT_EQ(live.log.Lines().size(), 67u);
    EXPECT_EQ(ReadText(report), JoinLines(live.log.Lines()));
    EXPECT_FALSE(fs::exists(journal)) << "a finished examination leaves no journal";
    // Row 0 is the header; row 1 begins with the start time to the second and the code.
    const auto rows = ParseCsv(ReadText(folder / "results.csv"), ';');
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], "2026-03-05T09:05:07");
    EXPECT_EQ(rows[1][1], "A-17");
    EXPECT_EQ(live.recorder->FailureText(), "");
}

// A re-start abandons the examination in progress: it is no crash, so nothing is recovered later.
TEST_F(Recorder, ReStartAbandonsTheExaminationInProgress) {
    LiveExamination live(folder, russian);
    live.Start();
    live.RunTest(20, false);
    live.recorder->Flush();
    const fs::path first = live.recorder->ReportPath();
    const fs::path firstJournal = live.recorder->JournalPath();
    const std::string firstJournalText = ReadText(firstJournal);

    // Setting the clock back into the first start's second makes the next report name collide with
    // the first, so it takes the " (2)" suffix.
    live.clock.Set({{2026, 3, 5, 9, 5, 7, 900}, 5'000'000});  // the same second as the first start
    live.Start();  // the About box's OK in the middle of the test
    live.RunTest();
    live.recorder->Flush();
    const fs::path second = live.recorder->ReportPath();
    EXPECT_NE(first, second);
    EXPECT_EQ(second.filename(), "2026-03-05_09-05-07_A-17 (2).txt");

    const std::vector<std::string>& lines = live.log.Lines();
    ASSERT_EQ(lines.size(), 3u + 67u);
    // The first report keeps exactly the three lines logged before the re-start, and the second
    // holds the rest: 67 for a full test.
    EXPECT_EQ(ReadText(first), JoinLines({lines.begin(), lines.begin() + 3}));
    EXPECT_EQ(ReadText(second), JoinLines({lines.begin() + 3, lines.end()}));
    // The abandoned test's journal is kept whole for an audit, under a name no recovery takes.
    EXPECT_FALSE(fs::exists(firstJournal));
    EXPECT_EQ(ReadText(folder / "2026-03-05_09-05-07_A-17.abandoned.journal"), firstJournalText);
    EXPECT_FALSE(fs::exists(live.recorder->JournalPath()));
    EXPECT_FALSE(live.recorder->HasUnsavedResults());
    const auto rows = ParseCsv(ReadText(folder / "results.csv"), ';');
    ASSERT_EQ(rows.size(), 2u) << "a row for the finished examination only";
    // Field 131 of the row holds the report's file name, which ties the row to the second report
    // and not the first.
    EXPECT_EQ(rows[1].at(131), second.filename().string());

    // An examination abandoned on the instruction screen or after its finish is no different.
    live.Start();
    // The Start before this one is abandoned while still on its instruction screen. The test run
    // that follows finishes and removes its own journal, so the last Start leaves the only running
    // one.
    live.Start();
    live.RunTest();
    live.Start();
    live.recorder->Flush();
    // The count includes the .abandoned.journal files, because their extension is .journal too.
    EXPECT_EQ(FilesIn(folder, ".journal").size(), 3u);  // two abandoned, one running
    // A second recorder on the same folder stands for a program started while the first one still
    // runs.
    ResultsRecorder next(folder, russian, CreateSystemDurableFiles(), TestEdition);
    EXPECT_EQ(next.RecoverInterrupted(live.key), 0) << "the running one is left alone";
    live.recorder.reset();  // the program ends mid-examination
    // The recovered examination was on its instruction screen, so it adds no register row and the
    // register stays at header plus two rows.
    EXPECT_EQ(next.RecoverInterrupted(live.key), 1) << "only the one that was running";
    EXPECT_EQ(ReadText(first), JoinLines({lines.begin(), lines.begin() + 3}));
    EXPECT_EQ(ParseCsv(ReadText(folder / "results.csv"), ';').size(), 3u);
    EXPECT_EQ(FilesIn(folder, ".journal").size(), 2u) << "the abandoned ones stay";
}

TEST_F(Recorder, HostileCodesStayInsideTheFolderWithUniqueNames) {
    // The codes contain path separators, dot names, control characters, overlong text, non-ASCII
    // and invalid UTF-8, a reserved device name and characters forbidden on Windows. Each one must
    // still give a file directly inside folder.
    const std::string hostile[] = {
        "../../x",
        "a/b",
        "..",
        ".",
        "a\\b",
        "C:\\Windows\\x",
        std::string("tab\there\x01\x1f\x7f"),
        "line\nbreak\r",
        std::string(500, 'z'),
        "Иванов-12_б",
        "\xF0\x9F\x98\x80 emoji \xF0\x9F\x98\x80",
        "\xE2\x80\xAEtxt.exe",  // a right-to-left override
        "\xFF\xFE bad utf-8",
        " ",
        "CON",
        "x:y*z?<>|\"",
    };
    LiveExamination live(folder, russian);
    // Every run happens within the clock's one second, so codes that map to the same text collide
    // and need unique suffixes.
    for (const std::string& code : hostile) {
        live.Start(code, "Имя");
        live.exam.StartTest();
        live.exam.FinishTest();
    }
    // Repeating the first code in the same second forces a suffix: "../../x" maps to six
    // underscores and x, giving "_______x (2)" after the separator.
    live.Start("../../x", "Имя");  // the same name as the first one, same second
    EXPECT_FALSE(live.recorder->HasUnsavedResults()) << live.recorder->FailureText();

    std::vector<fs::path> everything;
    // Walks the whole temporary tree, so any file written outside folder, for example through a
    // ".." in a code, would be counted.
    for (const auto& entry : fs::recursive_directory_iterator(temp.Path()))
        everything.push_back(entry.path());
    const std::vector<fs::path> reports = FilesIn(folder, ".txt");
    // One report per hostile code, plus one for the final Start, since a report is created at
    // Start.
    EXPECT_EQ(reports.size(), std::size(hostile) + 1);
    // Documents, HOKC-Raven, the reports, the register and one journal: nothing else anywhere.
    EXPECT_EQ(everything.size(), 2 + reports.size() + 2);
    for (const fs::path& report : reports) {
        EXPECT_EQ(report.parent_path(), folder);
        const std::string name = report.filename().string();
        EXPECT_EQ(name.find(".."), std::string::npos) << name;
        // The bound allows a 19-character date and time, a separator, 40 characters of up to four
        // UTF-8 bytes each, and two four-character pieces such as " (2)" and ".txt".
        EXPECT_LE(name.size(), 19 + 1 + 40 * 4 + 4 + 4) << name;
    }
    EXPECT_TRUE(fs::exists(folder / "2026-03-05_09-05-07_______x (2).txt"));
    // "a\\b" also maps to "a_b" after "a/b" took the plain name, so it gets the suffix.
    EXPECT_TRUE(fs::exists(folder / "2026-03-05_09-05-07_a_b (2).txt"));
}

TEST_F(Recorder, SaveReportToWritesEveryLineOfTheSession) {
    LiveExamination live(folder, russian);
    live.Start("1", "Первый");
    live.RunTest(30);
    live.Start("2", "Второй");
    live.RunTest(30);
    const fs::path chosen = temp / "chosen.txt";
    // The longer old content checks that SaveReportTo replaces the file rather than writing over
    // only its beginning.
    WriteText(chosen, "old content that is longer than nothing\n");
    ASSERT_TRUE(live.recorder->SaveReportTo(chosen));
    // The saved text covers both examinations of the session, two full tests of 67 lines each
    // (134), not just the current report.
    EXPECT_EQ(ReadText(chosen), JoinLines(live.log.Lines()));
    EXPECT_EQ(live.log.Lines().size(), 134u);
    // A missing parent folder makes the save fail and return false.
    EXPECT_FALSE(live.recorder->SaveReportTo(temp / "no-such-folder" / "x.txt"));
}

// Where the disk fails, the examination goes on untouched, its report stays whole in memory, and
// the operator is told which file and why.
struct FaultCase {
    const char* What;
    // Returns true for each path whose writes FaultyFiles should fail.
    std::function<bool(const fs::path&)> Fault;
    // Whether exactly one journal is expected to remain after the finish.
    bool JournalKept;
};

TEST_F(Recorder, AFailingDiskNeverTouchesTheExamination) {
    // "every file" spares saved.log so the report can still be saved by hand at the end. The
    // report case fails a .txt only once it exists, so its first creation succeeds.
    const FaultCase cases[] = {
        {"every file", [](const fs::path& f) { return f.filename() != "saved.log"; }, false},
        {"the report file after its start",
         [](const fs::path& f) { return f.extension() == ".txt" && fs::exists(f); }, true},
        {"the journal", [](const fs::path& f) { return f.extension() == ".journal"; }, false},
        {"the register", [](const fs::path& f) { return f.filename() == "results.csv"; }, true},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.What);
        TempFolder own;
        auto files = std::make_unique<FaultyFiles>();
        files->SetFault(c.Fault);
        LiveExamination faulty(own.Path(), russian, std::move(files));
        // The reference runs the same examination on a working disk, in a subfolder named after
        // the case.
        LiveExamination reference(temp / c.What, russian);
        for (LiveExamination* live : {&faulty, &reference}) {
            live->Start();
            live->RunTest();
        }
        // The examination's log must match the unfaulted run line for line.
        EXPECT_EQ(faulty.log.Lines(), reference.log.Lines());
        EXPECT_EQ(faulty.exam.GetPhase(), phFinished);
        EXPECT_TRUE(faulty.recorder->HasUnsavedResults());
        const std::string text = faulty.recorder->FailureText();
        EXPECT_NE(text.find(own.Path().string()), std::string::npos) << text;
        EXPECT_NE(text.find("No space left on device"), std::string::npos) << text;
        // A journal is expected to remain only where the journal itself could still be written but
        // the report or the register failed.
        EXPECT_EQ(FilesIn(own.Path(), ".journal").size(), c.JournalKept ? 1u : 0u);

        const fs::path saved = temp / "saved.log";
        ASSERT_TRUE(faulty.recorder->SaveReportTo(saved));
        EXPECT_EQ(ReadText(saved), JoinLines(reference.log.Lines()));
    }
}

TEST_F(Recorder, AFailureMidTestLeavesTheJournalATrueBeginning) {
    // A journal line that failed is never followed by later lines: a replay would credit the
    // wrong tasks.
    auto files = std::make_unique<FaultyFiles>();
    // A reference to the FaultyFiles is kept before ownership moves, so the fault can be switched
    // on and off mid-test.
    FaultyFiles& faults = *files;
    LiveExamination live(folder, russian, std::move(files));
    live.Start();
    live.RunTest(10, false);
    live.recorder->Flush();
    const std::string before = ReadText(live.recorder->JournalPath());
    faults.SetFault([](const fs::path& f) { return f.extension() == ".journal"; });
    live.exam.NextTask();
    live.recorder->Flush();
    faults.SetFault(nullptr);
    // Even with writes working again, appending must not resume after a lost line, so the file
    // stays equal to its text before the fault.
    live.exam.ChooseAnswer(1);
    live.exam.NextTask();
    live.recorder->Flush();
    EXPECT_EQ(ReadText(live.recorder->JournalPath()), before);
    EXPECT_TRUE(live.recorder->HasUnsavedResults());
}

// Faults of the real file system: a folder that cannot be made, a folder removed during the
// test, a read-only folder and a full one.
TEST_F(Recorder, FolderThatCannotBeCreated) {
    // A regular file named Documents makes creating the folder below it fail.
    WriteText(temp / "Documents", "a file where the folder should be");
    LiveExamination live(folder, russian);
    live.Start();
    live.RunTest();
    // The examination still logs its full 67 lines.
    EXPECT_EQ(live.log.Lines().size(), 67u);
    EXPECT_TRUE(live.recorder->HasUnsavedResults());
    EXPECT_NE(live.recorder->FailureText().find(folder.string()), std::string::npos);
}

TEST_F(Recorder, FolderRemovedDuringTheTest) {
    LiveExamination live(folder, russian);
    live.Start();
    live.RunTest(10, false);
    live.recorder->Flush();
    // Removing the folder under a running examination makes the next journal write fail, and the
    // failure text must name the journal.
    fs::remove_all(folder);
    live.RunTest(10, true);
    EXPECT_EQ(live.exam.GetPhase(), phFinished);
    EXPECT_TRUE(live.recorder->HasUnsavedResults());
    EXPECT_NE(live.recorder->FailureText().find(".journal"), std::string::npos)
        << live.recorder->FailureText();
}

// A small file system of our own where the system allows it; a read-only folder by its
// permissions where they bind (not for root).
class SmallFileSystem {
public:
    // Mounting tmpfs needs privileges; on a nonzero exit status, with its error output discarded,
    // m_mounted just stays false.
    SmallFileSystem(const fs::path& where, const char* options) : m_where(where) {
        fs::create_directories(where);
        m_mounted = std::system(("mount -t tmpfs -o " + std::string(options) + " tmpfs '" +
                                 where.string() + "' 2>/dev/null")
                                    .c_str()) == 0;
    }
    // Unmounts only what this object mounted, so the temporary folder can be removed afterwards.
    ~SmallFileSystem() {
        if (m_mounted)
            std::system(("umount '" + m_where.string() + "'").c_str());
    }
    bool Mounted() const { return m_mounted; }

private:
    fs::path m_where;
    bool m_mounted = false;
};

TEST_F(Recorder, ReadOnlyFolder) {
    const fs::path ro = temp / "ro";
    fs::create_directories(ro / "HOKC-Raven");
    // A read-only tmpfs mounted over ro hides the HOKC-Raven directory made just before, which is
    // why target is ro itself when mounted.
    SmallFileSystem mount(ro, "ro,size=64k");
    if (!mount.Mounted()) {
        fs::permissions(ro / "HOKC-Raven", fs::perms::owner_read | fs::perms::owner_exec);
        // Root ignores permission bits, so access checks whether writing is still allowed before
        // the test relies on them.
        if (access((ro / "HOKC-Raven").c_str(), W_OK) == 0)
            GTEST_SKIP() << "neither a read-only mount nor a read-only folder is possible here";
    }
    const fs::path target = mount.Mounted() ? ro : ro / "HOKC-Raven";
    LiveExamination live(target, russian);
    // Recovery in a folder that cannot be written finds nothing and must not fail.
    EXPECT_EQ(live.recorder->RecoverInterrupted(live.key), 0);
    live.Start();
    live.RunTest();
    EXPECT_EQ(live.log.Lines().size(), 67u);
    EXPECT_TRUE(live.recorder->HasUnsavedResults());
    EXPECT_NE(live.recorder->FailureText().find(target.string()), std::string::npos);
}

TEST_F(Recorder, FullFolder) {
    const fs::path small = temp / "small";
    SmallFileSystem mount(small, "size=64k");
    if (!mount.Mounted())
        GTEST_SKIP() << "no small file system can be mounted here";
    LiveExamination live(small / "HOKC-Raven", russian);
    live.Start();
    live.RunTest(20, false);
    live.recorder->Flush();
    {
        // Fills the 64k file system in 4096-byte blocks until a write or flush fails; the stream
        // closes at the block's end with the space still taken.
        std::ofstream filler(small / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
        }
    }
    // The earlier steps are already on disk; the rest of the test must meet the full disk while
    // the examination still finishes.
    live.RunTest(20, true);
    EXPECT_EQ(live.exam.GetPhase(), phFinished);
    EXPECT_TRUE(live.recorder->HasUnsavedResults());
    EXPECT_NE(live.recorder->FailureText().find("No space left on device"), std::string::npos)
        << live.recorder->FailureText();
    const fs::path saved = temp / "saved.txt";
    // The report kept in memory is saved whole to the temporary folder, outside the full mount.
    ASSERT_TRUE(live.recorder->SaveReportTo(saved));
    EXPECT_EQ(ReadText(saved), JoinLines(live.log.Lines()));
    EXPECT_EQ(live.log.Lines().size(), 67u);
}

}  // namespace
}  // namespace hokc

namespace hokc {
namespace {

using namespace testing;

TEST(ResultsFolderTest, ARestartWritesTheQueuedLinesOfTheJournalBeforeIt) {
    TempFolder temp;
    const auto files = CreateSystemDurableFiles();
    const PatternRegionalSettings settings = PatternRegionalSettings::Russian();
    // The failure callback turns any reported failure into a test failure, since every write here
    // should succeed.
    ResultsFolder folder(
        temp.Path(), *files, settings,
        [](const fs::path& path, const std::string& why) { ADD_FAILURE() << path << ": " << why; });
    folder.BeginExamination({2026, 1, 1, 10, 0, 0, 0}, "a", {"h1", "h2"}, "start\tx\n");
    fs::path first = folder.JournalPath();
    // Appended lines may be queued; the second BeginExamination must write them to the first
    // journal before renaming it.
    folder.AppendJournal("next\t10:00:01.000\n");
    folder.BeginExamination({2026, 1, 1, 10, 0, 2, 0}, "a", {"h1", "h2"}, "start\ty\n");
    fs::path abandoned = first;
    // replace_extension swaps only the last ".journal", giving "<name>.abandoned.journal".
    abandoned.replace_extension(".abandoned.journal");
    EXPECT_FALSE(fs::exists(first));
    first = abandoned;
    EXPECT_EQ(ReadText(first), "start\tx\nnext\t10:00:01.000\n");
    EXPECT_NE(folder.JournalPath(), first);
}

}  // namespace
}  // namespace hokc
