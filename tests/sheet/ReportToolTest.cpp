/*
 * Runs the raven-report command-line tool on reports and journals and checks what it draws or
 * refuses. The fixture writes a key file from TestKey and wraps the tool call and pdftotext. The
 * first test makes a report and a journal of the same examination and checks the text of each
 * sheet. The second test feeds malformed inputs and options, and expects status 2, a matching
 * stderr message, and no output file.
 */
#include "SheetTestSupport.h"
#include "sheet/ExaminationSheet.h"
#include "tests/results/ResultsTestSupport.h"

namespace hokc {
namespace {

using namespace testing;

class ReportTool : public ::testing::Test {
protected:
    // The key file lists each task's key entry separated by spaces, with a line break after every
    // tenth task, so ten entries to a line.
    ReportTool() {
        std::string text;
        for (int task = 1; task <= TaskCount; ++task)
            text += std::to_string(TestKey().Entry(task)) + (task % 10 ? " " : "\n");
        WriteText(keyFile, text);
    }
    CommandResult Run(const std::string& arguments) {
        // LC_ALL fixes the tool's locale whatever the test environment uses, and the single quotes
        // keep paths with spaces as one argument.
        return RunCommand("LC_ALL=C.UTF-8 '" + std::string(HOKC_REPORT_TOOL) + "' " + arguments,
                          temp.Path());
    }
    std::string PageText(const fs::path& pdf) {
        // The -layout option keeps a table row's cells on one text line, which lets HasLine match
        // the figures block as a row.
        return RunCommand("pdftotext -layout '" + pdf.string() + "' -", temp.Path()).Out;
    }

    TempFolder temp;
    fs::path folder = temp / "HOKC-Raven";
    fs::path keyFile = temp / "key.txt";
    fs::path out = temp / "out.pdf";
    PatternRegionalSettings english = PatternRegionalSettings::English();
};

TEST_F(ReportTool, MakesTheSheetOfAReportAndOfAJournal) {
    std::string journalText;
    std::vector<std::string> finished;
    {
        LiveExamination live(folder, english);
        live.Start("J-5", "Сидоров С.С.");
        live.RunTest(120, false);
        live.recorder->Flush();
        // The journal is read before FinishTest, while the test is still running, so it holds an
        // examination without a finish.
        journalText = ReadText(live.recorder->JournalPath());
        live.exam.FinishTest();
        live.recorder->Flush();
        finished = live.log.Lines();
    }
    const fs::path report = FilesIn(folder, ".txt").at(0);
    CommandResult r = Run("'" + report.string() + "' -o '" + out.string() + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string page = PageText(out);
    EXPECT_NE(page.find("J-5"), std::string::npos) << page;
    // A finished report's sheet must show the same figures block that the report lines yield, with
    // no interruption mark.
    EXPECT_TRUE(HasLine(page, ExpectedOf(finished).Block)) << page;
    EXPECT_EQ(page.find("Обследование прервано"), std::string::npos);

    // The journal of the running test: replayed, finished at its last line and marked.
    const fs::path journal = temp / "exam.journal";
    WriteText(journal, journalText);
    // A journal carries no key of its own, so --key supplies it; the tool replays the journal,
    // ends it at its last line and marks the sheet as interrupted.
    r = Run("--key '" + keyFile.string() + "' '" + journal.string() + "' -o '" + out.string() +
            "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    page = PageText(out);
    EXPECT_NE(page.find("J-5"), std::string::npos) << page;
    EXPECT_NE(page.find("Обследование прервано"), std::string::npos) << page;
    // A plain key file names no edition, so the page reads that the edition is not given.
    EXPECT_NE(page.find("не указано"), std::string::npos) << "a key file names no edition";

    r = Run("--help");
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Out.find("usage: raven-report"), std::string::npos);
}

TEST_F(ReportTool, BadInputIsRefusedWithStatusTwoAndNothingWritten) {
    LiveExamination live(folder, english);
    live.Start("B-1", "Бэ Б.Б.");
    live.recorder->Flush();
    // The journal is taken right after Start, so it holds a start but no test; several cases build
    // on it.
    const std::string onlyStart = ReadText(live.recorder->JournalPath());
    live.RunTest(30);
    live.recorder->Flush();
    std::vector<std::string> lines = live.log.Lines();
    // Cutting the report to 40 lines gives the "cut short" case its message, "ends after 40 of its
    // 67 lines".
    lines.resize(40);

    struct Case {
        const char* What;
        std::string Input;  // written to the input file; "<none>": no file
        std::string Options;
        const char* Message;
    };
    const Case cases[] = {
        {"empty file", "", "", "not an examination report"},
        {"some other text", "hello\nworld\n", "", "no report title"},
        {"report cut short", JoinLines(lines), "", "ends after 40 of its 67 lines"},
        {"journal without a test", onlyStart, "--key '" + keyFile.string() + "'", "holds no test"},
        {"damaged journal", onlyStart + "answer\tnoon\t3\n", "", "bad clock reading"},
        {"impossible clock",
         onlyStart + "test\t2026-03-05T09:06:00.000@-9223372036854775808\n", "",
         "line 4: impossible clock reading"},
        {"journal without a start line", "HOKC-Raven journal 2\n", "", "holds no test"},
        {"bad key file", onlyStart, "--key '" + (temp / "nokey").string() + "'", "cannot be read"},
        {"no input", "<none>", "", "cannot be read"},
        {"unknown option", "", "--frobnicate", "unknown option"},
    };
    const fs::path input = temp / "input.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The previous case's input is removed first, so the "no input" case really finds no file.
        fs::remove(input);
        if (c.Input != "<none>")
            WriteText(input, c.Input);
        const CommandResult r =
            Run(c.Options + " '" + input.string() + "' -o '" + out.string() + "'");
        EXPECT_EQ(r.Status, 2);
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
        // A refusal must leave no PDF behind; out is never created anywhere in this test.
        EXPECT_FALSE(fs::exists(out));
    }
    // Without -o the tool refuses, and its message shows the expected -o OUT.pdf form.
    const CommandResult noOutput = Run("'" + input.string() + "'");
    EXPECT_EQ(noOutput.Status, 2);
    EXPECT_NE(noOutput.Err.find("-o OUT.pdf"), std::string::npos) << noOutput.Err;
}

}  // namespace
}  // namespace hokc
