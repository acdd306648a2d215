/*
 * Forks several child processes that record examinations or save client cards in one shared
 * results folder, then checks from the parent what they left on disk. A child leaves through
 * Fork's own `_exit` with 1 when a gtest assertion failed in it and 0 otherwise; test bodies use 2
 * when a save is left unfinished and 3 when a pipe handshake fails. The parent waits for every
 * child with ExitCode before it reads the register, the reports, the journals or clients.csv.
 */
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include "ResultsTestSupport.h"
#include "results/ClientCards.h"
#include "results/Csv.h"
#include "results/ResultsFolder.h"
#include "results/ResultsRegister.h"

namespace hokc {
namespace {

using namespace testing;

// Several programs on one results folder, as forked processes.
class SharedFolder : public ::testing::Test {
protected:
    // Runs `body` in a child process; returns its id.
    template <typename Body>
    static pid_t Fork(Body body) {
        const pid_t child = fork();
        if (child == 0) {
            body();
            // `_exit` skips destructors, so the child's copy of the fixture's TempFolder does not
            // remove the folder that the parent and the other children share.
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        return child;
    }
    static int ExitCode(pid_t child) {
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal gives -1, which fails the parent's comparison with 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempFolder temp;
    fs::path folder = temp / "HOKC-Raven";
    PatternRegionalSettings russian = PatternRegionalSettings::Russian();
};

// Four programs finish five examinations each, all with the same code and name in the same second,
// into a register none of them found: one header, twenty whole rows, one for each report.
TEST_F(SharedFolder, RowsFromSeveralProgramsAreNeverLostTornOrDoubled) {
    constexpr int kPrograms = 4;
    constexpr int kExaminations = 5;
    std::vector<pid_t> children;
    for (int program = 0; program < kPrograms; ++program) {
        children.push_back(Fork([&] {
            LiveExamination live(folder, russian);
            for (int i = 0; i < kExaminations; ++i) {
                // Setting the clock back before each examination gives all twenty the same start
                // second, code and name, yet the test still expects twenty separate report files.
                live.clock.Set({{2026, 3, 5, 9, 5, 7, 250}, 1'000'000});
                live.Start("A-17", "Петров П.П.");
                // Seeds 0–4, 10–14, 20–24 and 30–34 give each of the twenty examinations its own
                // sequence of commands.
                live.RunTest(30, true, unsigned(program * 10 + i));
            }
            live.recorder->Flush();
            if (live.recorder->HasUnsavedResults())
                _exit(2);
        }));
    }
    for (pid_t child : children)
        EXPECT_EQ(ExitCode(child), 0);

    const std::string text = ReadText(folder / "results.csv");
    EXPECT_TRUE(text.starts_with(RegisterHeader()));
    // The search starts at 4, past the header at the start of the file, so any later match is a
    // second header that another program wrote.
    EXPECT_EQ(text.find("start;code;", 4), std::string::npos) << "one header";
    const auto records = ParseCsv(text, ';');
    // One header plus 4 × 5 = 21 records.
    ASSERT_EQ(records.size(), 1u + kPrograms * kExaminations);
    std::set<std::string> reports;
    for (std::size_t i = 1; i < records.size(); ++i) {
        // Every row must have all 135 fields. Field 131 holds the report file name and is
        // collected to match rows to report files; field 133 must read "finished".
        ASSERT_EQ(records[i].size(), 135u) << i;
        EXPECT_EQ(records[i][1], "A-17");
        EXPECT_EQ(records[i][133], "finished");
        reports.insert(records[i][131]);
    }
    const std::vector<fs::path> files = FilesIn(folder, ".txt");
    EXPECT_EQ(reports.size(), files.size()) << "every report has its own row";
    EXPECT_EQ(files.size(), std::size_t(kPrograms * kExaminations));
    for (const fs::path& file : files) {
        EXPECT_TRUE(reports.contains(PathText(file.filename()))) << file;
        // 67 lines is the length that these tests expect of a finished report.
        EXPECT_EQ(SplitLines(ReadText(file)).size(), 67u) << file;
    }
    EXPECT_TRUE(FilesIn(folder, ".journal").empty());
}

// A program that starts while another is mid-test leaves that test alone; the test then finishes
// as if nobody had come.
TEST_F(SharedFolder, RecoveryLeavesAnotherProgramsRunningExaminationAlone) {
    // One pipe tells the parent that the child is mid-test with its files flushed; the other
    // releases the child once the parent has checked those files.
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = Fork([&] {
        LiveExamination live(folder, russian);
        live.Start();
        live.RunTest(40, false);
        live.recorder->Flush();
        char byte = 'r';
        if (write(toParent[1], &byte, 1) != 1 || read(toChild[0], &byte, 1) != 1)
            _exit(3);
        // Seed 5 makes the remaining commands differ from the first 40, which used the default
        // seed 17.
        live.RunTest(40, true, 5);
        live.recorder->Flush();
        _exit(live.recorder->HasUnsavedResults() ? 2 : 0);
    });
    char byte = 0;
    ASSERT_EQ(read(toParent[0], &byte, 1), 1);
    const std::vector<fs::path> journals = FilesIn(folder, ".journal");
    ASSERT_EQ(journals.size(), 1u);
    const std::string journal = ReadText(journals[0]);
    const fs::path report = FilesIn(folder, ".txt").at(0);
    const std::string reportText = ReadText(report);

    // A second recorder in the parent acts as a program starting up. It must recover nothing,
    // leave the journal and the report byte for byte as they were, and create no register.
    ResultsRecorder other(folder, russian, CreateSystemDurableFiles(), TestEdition);
    EXPECT_EQ(other.RecoverInterrupted(TestKey()), 0);
    EXPECT_EQ(other.FailureText(), "");
    EXPECT_EQ(ReadText(journals[0]), journal);
    EXPECT_EQ(ReadText(report), reportText);
    EXPECT_FALSE(fs::exists(folder / "results.csv"));

    ASSERT_EQ(write(toChild[1], &byte, 1), 1);
    EXPECT_EQ(ExitCode(child), 0);
    EXPECT_EQ(SplitLines(ReadText(report)).size(), 67u);
    EXPECT_TRUE(FilesIn(folder, ".journal").empty());
    // One header and the single row of the finished examination.
    EXPECT_EQ(ParseCsv(ReadText(folder / "results.csv"), ';').size(), 2u);
}

// Four desks save at once, each its own new cards and, every time, its own field of one shared
// card and the notes of that card that all of them change: no card and no field is lost, and the
// file stays whole.
TEST_F(SharedFolder, DesksSavingClientCardsAtOnceLoseNothing) {
    constexpr int kDesks = 4;
    constexpr int kSaves = 8;
    // Each desk owns one field of shared card S, while all desks overwrite its Notes.
    constexpr ClientCardField kOwnField[kDesks] = {
        ClientCardField::Name, ClientCardField::Education, ClientCardField::Examiner,
        ClientCardField::Referral};
    fs::create_directories(folder);
    // Each child closes its write end, so its read returns 0 only when the parent closes its own
    // write end, which releases all desks at once.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (int desk = 0; desk < kDesks; ++desk) {
        children.push_back(Fork([&] {
            close(start[1]);
            char go = 0;
            if (read(start[0], &go, 1) != 0)
                _exit(3);
            const auto files = CreateSystemDurableFiles();
            ClientCard before;
            before.Code = "S";
            for (int i = 0; i < kSaves; ++i) {
                // Each edit pairs this desk's last saved version of S with the new one; the test
                // expects the other desks' fields on S to survive.
                ClientCard after = before;
                FieldOf(after, kOwnField[desk]) =
                    "desk " + std::to_string(desk) + "-" + std::to_string(i);
                after.Notes = "notes " + std::to_string(desk) + "-" + std::to_string(i);
                ClientCard own;
                own.Code = "D" + std::to_string(desk) + "-" + std::to_string(i);
                ClientCard ownAfter = own;
                ownAfter.Name = "desk " + std::to_string(desk);
                const ClientCardEdit edits[] = {{before, after}, {own, ownAfter}};
                const ClientCardsSave save = SaveClientCards(*files, folder, edits);
                if (!save.Ok || !save.SetAside.empty())
                    _exit(2);
                before = after;
            }
        }));
    }
    close(start[0]);
    close(start[1]);  // every desk starts now
    for (pid_t child : children)
        EXPECT_EQ(ExitCode(child), 0);

    const ClientCardsFile file = ReadClientCards(folder / "clients.csv");
    EXPECT_TRUE(file.Problems.empty());
    // The shared card plus 4 × 8 = 32 cards of the desks' own.
    ASSERT_EQ(file.Cards.size(), 1u + kDesks * kSaves);
    for (int desk = 0; desk < kDesks; ++desk) {
        for (int i = 0; i < kSaves; ++i) {
            const std::string code = "D" + std::to_string(desk) + "-" + std::to_string(i);
            ASSERT_NE(file.Find(code), nullptr) << code;
            EXPECT_EQ(file.Find(code)->Name, "desk " + std::to_string(desk));
        }
    }
    const ClientCard* shared = file.Find("S");
    ASSERT_NE(shared, nullptr);
    for (int desk = 0; desk < kDesks; ++desk) {
        // Desk 2, for example, must have left "desk 2-7".
        EXPECT_EQ(FieldOf(*shared, kOwnField[desk]),
                  "desk " + std::to_string(desk) + "-" + std::to_string(kSaves - 1));
    }
    // The test checks only that the notes came from some desk, because the order in which the
    // desks finished saving is not fixed.
    EXPECT_TRUE(shared->Notes.starts_with("notes ")) << shared->Notes;
    EXPECT_FALSE(fs::exists(folder / "clients.csv.new"));
    EXPECT_FALSE(fs::exists(folder / "clients.csv.damaged"));
}

}  // namespace
}  // namespace hokc
