/*
 * Tests the replay tool, a separate program run through a shell command, which reads an
 * examination journal from a named file or from standard input and prints the lines the live
 * examination logs. The fixture writes a sixty-entry key file from the test key and runs the tool
 * in a temporary folder, with LC_ALL set on its command line. The locale test also sets LC_ALL in
 * this process through LocaleScope, so the live examination and the tool read the same regional
 * settings. Error cases expect exit status 2, empty standard output, and a message naming the
 * line, option or file.
 */
#include <cstdlib>
#include <optional>

#include "ResultsTestSupport.h"
#include "platform/SystemRegionalSettings.h"

namespace hokc {
namespace {

using namespace testing;

// Sets LC_ALL for the test's own process while it lives (the live examination reads the regional
// settings of the process, as the window does).
class LocaleScope {
public:
    // Any earlier LC_ALL is saved before it is overwritten; the optional tells an unset variable
    // apart from one set to an empty string.
    explicit LocaleScope(const char* locale) {
        if (const char* old = std::getenv("LC_ALL"))
            m_old = old;
        setenv("LC_ALL", locale, 1);
    }
    // Puts back the saved value, or removes LC_ALL when there was none, so later tests see the
    // environment as it was.
    ~LocaleScope() {
        if (m_old)
            setenv("LC_ALL", m_old->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    std::optional<std::string> m_old;
};

// Hyphens are removed from both sides and case is ignored, so "ru_RU.UTF-8" becomes "ru_RU.UTF8"
// and matches a listed "ru_RU.utf8".
bool LocaleInstalled(const std::string& locale, const fs::path& scratch) {
    const CommandResult r = RunCommand("locale -a", scratch);
    std::string wanted = locale;
    std::erase(wanted, '-');
    for (std::string line : SplitLines(r.Out)) {
        std::erase(line, '-');
        if (strcasecmp(line.c_str(), wanted.c_str()) == 0)
            return true;
    }
    return false;
}

class ReplayTool : public ::testing::Test {
protected:
    // The key file holds ten entries to a line, separated by blanks; task 10, 20 and so on end a
    // line.
    ReplayTool() {
        const AnswerKey key = TestKey();
        std::string text;
        for (int task = 1; task <= TaskCount; ++task) {
            text += std::to_string(key.Entry(task));
            text += task % 10 == 0 ? '\n' : ' ';
        }
        WriteText(keyFile, text);
    }
    // The journal goes to the tool through standard input redirection, not as a path argument.
    CommandResult Replay(const std::string& journalText, const std::string& options = "",
                         const std::string& locale = "C.UTF-8") {
        WriteText(journal, journalText);
        return RunCommand("LC_ALL=" + locale + " '" + std::string(HOKC_REPLAY_TOOL) + "' " +
                              options + " < '" + journal.string() + "'",
                          temp.Path());
    }
    std::string KeyOption() const { return "--key '" + keyFile.string() + "'"; }

    TempFolder temp;
    fs::path keyFile = temp / "key.txt";
    fs::path journal = temp / "exam.journal";
};

TEST_F(ReplayTool, PrintsTheSameLinesAsTheLiveExamination) {
    // A missing locale is reported as a failure rather than a skip, and that locale's checks are
    // passed over.
    for (const char* locale : {"ru_RU.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(locale);
        if (!LocaleInstalled(locale, temp.Path())) {
            ADD_FAILURE() << locale << " is not installed (scripts/setup installs it)";
            continue;
        }
        std::string journalText;
        std::vector<std::string> liveLines;
        {
            LocaleScope scope(locale);
            const auto settings = CreateSystemRegionalSettings();
            // No fault is set here, so the FaultyFiles object serves only as a tap that hands back
            // the journal the live run wrote.
            auto files = std::make_unique<FaultyFiles>();
            FaultyFiles& tap = *files;
            LiveExamination live(temp / locale, *settings, std::move(files));
            live.Start("Код\t7", "Сидоров С.С.");
            live.RunTest(300);
            live.recorder->Flush();
            journalText = tap.JournalText();
            liveLines = live.log.Lines();
        }
        // A finished test logs 67 lines; the replay must give exactly these lines.
        ASSERT_EQ(liveLines.size(), 67u);
        // The comma expression in the second argument writes the journal file; both arguments are
        // evaluated before RunCommand starts the tool, so the file exists when the tool reads it.
        const CommandResult byFile =
            RunCommand("LC_ALL=" + std::string(locale) + " '" + HOKC_REPLAY_TOOL + "' " +
                           KeyOption() + " '" + (temp / "j").string() + "'",
                       (WriteText(temp / "j", journalText), temp.Path()));
        EXPECT_EQ(byFile.Status, 0) << byFile.Err;
        EXPECT_EQ(byFile.Err, "");
        EXPECT_EQ(SplitLines(byFile.Out), liveLines);
        // Reading the same journal from standard input must print exactly what reading it by path
        // printed.
        const CommandResult byInput = Replay(journalText, KeyOption(), locale);
        EXPECT_EQ(byInput.Out, byFile.Out);
        // Without --key, the key the journal names scores it, whatever the program's own key.
        const CommandResult ownKey = Replay(journalText, "", locale);
        EXPECT_EQ(ownKey.Out, byFile.Out) << ownKey.Err;
    }
}

TEST_F(ReplayTool, HelpDescribesBothJournalFormats) {
    const CommandResult help =
        RunCommand("'" + std::string(HOKC_REPLAY_TOOL) + "' --help", temp.Path());
    EXPECT_EQ(help.Status, 0);
    for (const char* text : {"HOKC-Raven journal 2", "HOKC-Raven journal 1", "READINGS", "bank"})
        EXPECT_NE(help.Out.find(text), std::string::npos) << text;
}

TEST_F(ReplayTool, FinishOptionCompletesARunningTest) {
    const std::string text =
        "HOKC-Raven journal 1\nstart\t2026-01-01\t10:00:00.000\tc\tn\ntest\t10:01:00.000\n"
        "answer\t10:01:10.000\t2\n";
    // Without --finish, a test that is still running prints only the three lines so far.
    const CommandResult plain = Replay(text, KeyOption());
    EXPECT_EQ(SplitLines(plain.Out).size(), 3u);
    // With --finish, the test ends at the last event, 10:01:10, so task 2 shows answer 2 after
    // 10.00 seconds, counted from the test start at 10:01:00.
    const CommandResult finished = Replay(text, KeyOption() + " --finish");
    const std::vector<std::string> lines = SplitLines(finished.Out);
    ASSERT_EQ(lines.size(), 67u);
    EXPECT_EQ(lines[3], "Окончание теста: 10:01:10");
    EXPECT_EQ(lines[7], "    2      10.00     2");
}

TEST_F(ReplayTool, WithoutAKeyFileTheProgramsOwnKeyScores) {
    std::string text =
        "HOKC-Raven journal 1\nstart\t2026-01-01\t10:00:00.000\tc\tn\ntest\t10:01:00.000\n";
    // The answers cycle 2,3,4,5,6,1 (task % 6 + 1), which stays within 1..6 for every task.
    for (int task = 1; task <= 60; ++task) {
        text += "answer\t10:02:00.000\t" + std::to_string(task % 6 + 1) + "\n";
        text += "next\t10:02:00.000\n";
    }
    text += "finish\t10:03:00.000\n";
    const CommandResult own = Replay(text);
    const CommandResult given = Replay(text, "--key '" + std::string(HOKC_BUILTIN_KEY_FILE) + "'");
    EXPECT_EQ(own.Status, 0) << own.Err;
    EXPECT_EQ(SplitLines(own.Out).size(), 67u);
    EXPECT_EQ(own.Out, given.Out);
}

TEST_F(ReplayTool, AJournalWithoutAStartLineIsRefused) {
    // None of these has a start line: empty text, blank lines, a comment, a header alone, or a
    // test event before any start.
    for (const char* text : {"", "\n\n", "# nothing yet\n", "HOKC-Raven journal 1\n",
                             "HOKC-Raven journal 2\ntest\t2026-01-01T10:00:00.000@5\n"}) {
        const CommandResult r = Replay(text, KeyOption());
        EXPECT_EQ(r.Status, 2) << text;
        EXPECT_EQ(r.Out, "") << text;
        EXPECT_NE(r.Err.find("no 'start' line"), std::string::npos) << r.Err;
    }
}

TEST_F(ReplayTool, BadInputIsNamedWithItsLineAndExitStatusTwo) {
    const std::string good =
        "HOKC-Raven journal 1\nstart\t2026-01-01\t10:00:00.000\tc\tn\ntest\t10:01:00.000\n";
    struct Case {
        std::string Journal;
        std::string Options;
        std::string Message;
    };
    const std::string key = KeyOption();
    const Case cases[] = {
        {good + "fly\t10:02:00.000\n", key, "standard input: line 4: unknown event 'fly'"},
        {good + "next\t10:2:00.000\n", key, "line 4: bad time '10:2:00.000'"},
        {good + "answer\t10:02:00.000\tx\n", key, "line 4: bad number 'x'"},
        {good + "select\t10:02:00.000\t77\n" + "finish\t10:03:00.000\n", key,
         "line 4: bad number '77'"},
        {"start\t2026-01-01\t10:00:00.000\tc\tn\n", key, "line 1: not a journal"},
        {"HOKC-Raven journal 2\nstart\t2026-01-01T10:00:00.000@100\tc\tn\n"
         "test\t2026-01-01T10:00:01.000@-9223372036854775808\n",
         key, "line 3: impossible clock reading"},
        {"HOKC-Raven journal 2\nstart\t2026-01-01T10:00:00.000@100\tc\tn\n"
         "test\t2026-01-01T10:00:01.000@1100\nnext\t2026-01-01T10:00:03.000@3100\n"
         "next\t2026-01-01T10:00:02.000@2100\n",
         key, "line 5: impossible clock reading"},
        {good, "--key '" + (temp / "missing").string() + "'", "cannot be read"},
        {good, "--colour", "unknown option '--colour'"},
    };
    for (const Case& c : cases) {
        const CommandResult r = Replay(c.Journal, c.Options);
        EXPECT_EQ(r.Status, 2) << c.Message;
        EXPECT_EQ(r.Out, "") << c.Message;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    }
    // A journal path that does not exist also gives status 2, and the path appears in the message.
    const CommandResult missing = RunCommand(
        std::string("'") + HOKC_REPLAY_TOOL + "' " + key + " /no/such/journal", temp.Path());
    EXPECT_EQ(missing.Status, 2);
    EXPECT_NE(missing.Err.find("/no/such/journal"), std::string::npos);
}

TEST_F(ReplayTool, KeyFilesWithoutExactlySixtyValidEntriesAreRefused) {
    std::string sixty;
    for (int i = 0; i < 60; ++i)
        sixty += "1\n";
    const std::pair<std::string, std::string> cases[] = {
        {sixty.substr(2), "59 entries"},
        {sixty + "1\n", "line 61: more than 60 entries"},
        {"7 " + sixty.substr(2), "line 1: entry 1 '7' is not an option of task 1 (1..6)"},
        {sixty.substr(0, 48) + "x " + sixty.substr(50), "line 25: entry 25 'x'"},
        {sixty.substr(0, 48) + "9 " + sixty.substr(50), "(1..8)"},
        {"", "0 entries"},
    };
    const std::string good = "HOKC-Raven journal 1\nstart\t2026-01-01\t10:00:00.000\tc\tn\n";
    for (const auto& [text, message] : cases) {
        WriteText(keyFile, text);
        const CommandResult r = Replay(good, KeyOption());
        EXPECT_EQ(r.Status, 2) << message;
        EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err.find(message), std::string::npos) << r.Err;
        // Each key-file message must also name the key file's path.
        EXPECT_NE(r.Err.find(keyFile.string()), std::string::npos) << r.Err;
    }
}

}  // namespace
}  // namespace hokc
