// raven-replay: runs an examination journal through the core and prints the results log.

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <algorithm>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BuiltInKey.h"
#include "KeyFile.h"
#include "platform/SystemRegionalSettings.h"
#include "results/Journal.h"
#include "results/JournalReplay.h"

namespace {

// Status for a bad command line, unreadable input or a rejected journal or key. Status 1 is kept
// for a failed write of the results.
constexpr int kBadInput = 2;

constexpr const char* kUsage =
    "usage: raven-replay [--key FILE] [--finish] [JOURNAL]\n"
    "Runs an examination journal (a file, or standard input when none is named) through the\n"
    "examination and prints its results log, one line per log line, UTF-8, with the regional\n"
    "settings of the process (LC_ALL, LC_NUMERIC, LC_TIME).\n"
    "  --key FILE  the answer key: 60 whitespace-separated numbers, entry n for task n; without\n"
    "              it, the key the journal names, or for a journal of format 1 the program's\n"
    "              built-in key\n"
    "  --finish    finish a test still running after the last line at that line's time\n"
    "Bad input is reported on standard error with its line number; the exit status is then 2.\n"
    "So is a journal without a start line, and one with a clock reading no clock gives: a\n"
    "monotonic count below 0 or from 2^53 on, behind the reading before it, or more than 7 days\n"
    "after the start line's.\n"
    "\n"
    "Journal format 2 (written since the bank line and the clock readings came in), one command\n"
    "per line, fields separated by tabs, texts with \\\\ \\t \\r \\n for backslash, tab, CR, LF:\n"
    "  HOKC-Raven journal 2\n"
    "  bank    EDITION  KEY          item bank edition; the 60 key entries as digits\n"
    "  start   READINGS  CODE  NAME\n"
    "  test | next | finish | n20  READINGS\n"
    "  answer  READINGS  OPTION      1..8\n"
    "  select  READINGS  TASK        0..60 (0: the current task's button released)\n"
    "  key     READINGS  VK          a Windows virtual-key code, dispatched as the window would\n"
    "READINGS: every clock reading the command took, separated by blanks, each\n"
    "YYYY-MM-DDTHH:MM:SS.mmm@MONOTONIC (milliseconds); they are given back in order, so the\n"
    "report is the one the examination wrote, whatever the clock did.\n"
    "Journal format 1 (read as before): header 'HOKC-Raven journal 1', no bank line, one time of\n"
    "day HH:MM:SS.mmm in place of READINGS, and the date before it on the start line only\n"
    "(start YYYY-MM-DD HH:MM:SS.mmm CODE NAME); a time earlier than the line before is taken\n"
    "for a midnight passed. Empty lines and lines starting with # are ignored in both.\n";

// Writes the prefixed message to standard error and returns kBadInput, so callers can write return
// Fail(...).
int Fail(const std::string& message) {
    std::cerr << "raven-replay: " << message << '\n';
    return kBadInput;
}

// Copies the whole stream into text. The result depends only on the stream's badbit, so an empty
// input gives empty text and true.
bool ReadAll(std::istream& in, std::string& text) {
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = std::move(buffer).str();
    return !in.bad();
}

}  // namespace

// All arguments are scanned first. --help or -h anywhere prints the usage and exits with 0, even
// after other arguments.
int main(int argc, char** argv) {
#ifdef _WIN32
    // The report's lines end in LF on every system, as in the report files themselves.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::string keyFile;
    std::string journalFile;
    bool finish = false;
    bool journalNamed = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // Both "--key FILE" and "--key=FILE" are accepted, and a later --key replaces an earlier
        // one.
        if (arg == "--key") {
            if (i + 1 >= argc)
                return Fail("--key needs a file name\n" + std::string(kUsage));
            keyFile = argv[++i];
        } else if (arg.starts_with("--key=")) {
            keyFile = arg.substr(6);
        } else if (arg == "--finish") {
            finish = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Fail("unknown option '" + arg + "'\n" + std::string(kUsage));
        } else if (journalNamed) {
            return Fail("only one journal can be replayed at a time\n" + std::string(kUsage));
        } else {
            journalFile = arg;
            journalNamed = true;
        }
    }

    std::string journalText;
    std::string journalName = "standard input";
    // With no journal named, or with "-", the journal is read from standard input.
    if (journalNamed && journalFile != "-") {
        journalName = journalFile;
        std::ifstream in(journalFile, std::ios::binary);
        if (!in || !ReadAll(in, journalText))
            return Fail("'" + journalFile + "': cannot be read");
    } else if (!ReadAll(std::cin, journalText)) {
        return Fail("standard input cannot be read");
    }
    // The journal is parsed before the key is chosen, because its bank line can supply the key.
    // Its parse errors are reported only after the key is settled, so a bad key file is reported
    // before a bad journal.
    const hokc::JournalParse parse = hokc::ParseJournal(journalText, hokc::JournalEnd::AsGiven);

    std::optional<hokc::AnswerKey> key;
    // Order of choice: the --key file first, then the key on the journal's bank line, then the
    // built-in key.
    if (keyFile.empty() && parse.Bank) {
        key = parse.Bank->Key;
    } else if (keyFile.empty()) {
        std::string error;
        key = hokc::BuiltInKey(error);
        if (!key)
            return Fail("the built-in answer key cannot be used: " + error);
    } else {
        // Reads and parses the key file here, giving the same message form as LoadKey: the quoted
        // file name, then the reason.
        std::ifstream keyIn(keyFile, std::ios::binary);
        std::string keyText;
        if (!keyIn || !ReadAll(keyIn, keyText))
            return Fail("key file '" + keyFile + "': cannot be read");
        hokc::KeyFileParse keyParse = hokc::ParseKeyFile(keyText);
        if (!keyParse.Key)
            return Fail("key file '" + keyFile + "': " + keyParse.Error);
        key = keyParse.Key;
    }

    if (!parse.Ok) {
        return Fail(journalName + ": line " + std::to_string(parse.ErrorLine) + ": " + parse.Error);
    }
    // A journal that parses cleanly but holds no Start event is still rejected with status 2.
    if (std::none_of(parse.Events.begin(), parse.Events.end(), [](const hokc::JournalEvent& e) {
            return e.Kind == hokc::JournalEventKind::Start;
        }))
        return Fail(journalName + ": no 'start' line: the journal holds no examination");
    // The process's regional settings decide how numbers and times appear in the replayed log
    // lines.
    const auto settings = hokc::CreateSystemRegionalSettings();
    const hokc::ReplayOutcome outcome = hokc::ReplayJournal(parse.Events, *key, *settings, finish);
    for (const std::string& line : outcome.Lines)
        std::cout << line << '\n';
    std::cout.flush();
    // Status 1 when writing to standard output failed, for example on a closed pipe or a full
    // disk.
    return std::cout ? 0 : 1;
}
