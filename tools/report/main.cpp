// raven-report: the one-page examination sheet (PDF) of a journal or of a 67-line report file.

#include <QGuiApplication>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "KeyFile.h"
#include "content/Content.h"
#include "platform/SystemRegionalSettings.h"
#include "results/ClientCards.h"
#include "results/Journal.h"
#include "results/JournalReplay.h"
#include "results/ResultsFolder.h"
#include "sheet/ExaminationSheet.h"
#include "sheet/ProgramVersion.h"
#include "sheet/SheetFolderFigures.h"

namespace {

// Exit status for every rejected input; a PDF that cannot be written returns 1 instead, so a
// script can tell bad input from a failed write.
constexpr int kBadInput = 2;

constexpr const char* kUsage =
    "usage: raven-report [--key FILE] [--edition TEXT] [--clients FILE] JOURNAL|REPORT.txt\n"
    "                    -o OUT.pdf\n"
    "Draws the one-page A4 examination sheet of one examination: from its report file (the\n"
    "67-line text the program writes; with several examinations in the file, the last complete\n"
    "one) or from its journal (replayed as the program does, with the regional settings of the\n"
    "process; a test still running at the last line is finished there and marked interrupted).\n"
    "  --key FILE      the answer key for a journal: 60 whitespace-separated numbers, entry n\n"
    "                  for task n; without it, the program's built-in key (a report carries its\n"
    "                  own key column and needs none)\n"
    "  --edition TEXT  the item bank edition to print (default: the built-in key's edition for\n"
    "                  a journal scored with it, otherwise \"не указано\")\n"
    "  --clients FILE  the client cards (clients.csv of the results folder): the card of the\n"
    "                  examination's code puts age at testing, sex and education on the sheet\n"
    "  -o OUT.pdf      the file to write\n"
    "Bad input is reported on standard error; the exit status is then 2 and nothing is written.\n";

// Prints the message with the tool's prefix on standard error and returns kBadInput, so each check
// in main can leave with return Fail(...) and status 2.
int Fail(const std::string& message) {
    std::cerr << "raven-report: " << message << '\n';
    return kBadInput;
}

// Reads the whole file as bytes into text, in binary mode so line endings reach the parsers
// unchanged. The name goes through u8string so its bytes are taken as UTF-8 when the path is
// built. Returns false when the file cannot be opened (text is then left as it was) or when the
// stream ends in a hard error.
bool ReadFile(const std::string& name, std::string& text) {
    std::ifstream in(std::filesystem::path(std::u8string(name.begin(), name.end())),
                     std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = std::move(buffer).str();
    return !in.bad();
}

}  // namespace

// Reads the options, turns a journal (by replay) or a report file into report lines, parses those
// into figures, adds what the input's folder and an optional card file know, and writes the PDF;
// returns 0 on success, 2 on bad input, 1 when the PDF cannot be written.
int main(int argc, char** argv) {
    std::string keyFile;
    std::string input;
    std::string output;
    std::string edition;
    std::string clientsFile;
    bool editionGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and moves i past it; returns false when
        // the option is the last argument, so each option can report its own missing value.
        auto value = [&](std::string& target) {
            if (i + 1 >= argc)
                return false;
            target = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--key") {
            if (!value(keyFile))
                return Fail("--key needs a file name\n" + std::string(kUsage));
        } else if (arg == "--edition") {
            if (!value(edition))
                return Fail("--edition needs a text\n" + std::string(kUsage));
            editionGiven = true;
        } else if (arg == "--clients") {
            if (!value(clientsFile))
                return Fail("--clients needs a file name\n" + std::string(kUsage));
        } else if (arg == "-o" || arg == "--output") {
            if (!value(output))
                return Fail("-o needs a file name\n" + std::string(kUsage));
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Fail("unknown option '" + arg + "'\n" + std::string(kUsage));
        } else if (!input.empty()) {
            return Fail("only one journal or report at a time\n" + std::string(kUsage));
        } else {
            input = arg;
        }
    }
    if (input.empty() || output.empty())
        return Fail("a journal or report and -o OUT.pdf are needed\n" + std::string(kUsage));

    // Fonts need a GUI application; the tool needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    std::string text;
    if (!ReadFile(input, text))
        return Fail("'" + input + "': cannot be read");

    std::vector<std::string> lines;
    bool recovered = false;
    // The key is loaded only for a journal, since a report carries its own key column; with no
    // --key the empty keyFile loads the built-in key.
    if (hokc::LooksLikeJournal(text)) {
        const hokc::KeyFileParse key = hokc::LoadKey(keyFile);
        if (!key.Key)
            return Fail(key.Error);
        const hokc::JournalParse parse = hokc::ParseJournal(text, hokc::JournalEnd::AsGiven);
        if (!parse.Ok)
            return Fail(input + ": line " + std::to_string(parse.ErrorLine) + ": " + parse.Error);
        const auto settings = hokc::CreateSystemRegionalSettings();
        const hokc::ReplayOutcome outcome =
            hokc::ReplayJournal(parse.Events, *key.Key, *settings, true);
        if (!outcome.TestStarted)
            return Fail(input + ": the journal holds no test, so there is nothing to score");
        lines = outcome.Lines;
        // Marked recovered both when the journal stops mid-test and when the replay itself had to
        // finish the test; InterruptedLine is then appended so the report lines carry the
        // interruption too.
        recovered = !outcome.Finished || outcome.FinishedByReplay;
        if (recovered)
            lines.emplace_back(hokc::InterruptedLine);
        // The built-in key's edition is filled in only when that key was used and no --edition was
        // given; with a --key file the edition stays unknown unless named.
        if (!editionGiven && keyFile.empty())
            edition = std::to_string(hokc::Content::BankEdition());
    } else {
        lines = hokc::ReportTextLines(text);
    }
    // Also reached with an explicit empty --edition, which sets editionGiven but leaves the text
    // empty.
    if (edition.empty())
        edition = "не указано";

    // Both branches meet here: replayed journal lines and report lines go through the same parser
    // and the same checks.
    const hokc::ReportParse parse = hokc::ParseReport(lines);
    if (!parse.Figures)
        return Fail(input + ": not an examination report: " + parse.Error);
    hokc::SheetInfo info;
    info.Version = hokc::ProgramVersion() + " (raven-report)";
    info.Edition = edition;
    info.ReportFile =
        hokc::PathText(std::filesystem::path(std::u8string(input.begin(), input.end())).filename());
    // Also true when the report lines themselves mark the examination interrupted, which covers a
    // report file read directly.
    info.Recovered = recovered || parse.Figures->Interrupted;
    // The same page as the program draws: what the input's results folder knows (register,
    // client card, norm table) beside the report's own figures.
    const std::filesystem::path inputPath(std::u8string(input.begin(), input.end()));
    // A bare file name such as journal.txt has an empty parent path, so the current folder "." is
    // searched instead.
    hokc::AddFolderFigures(
        info,
        inputPath.parent_path().empty() ? std::filesystem::path(".") : inputPath.parent_path(),
        *parse.Figures, edition, hokc::ExaminationDateOf(inputPath));
    // A card file named on the command line stands before the folder's own.
    if (!clientsFile.empty()) {
        const hokc::ClientCardsFile cards = hokc::ReadClientCards(
            std::filesystem::path(std::u8string(clientsFile.begin(), clientsFile.end())));
        // A missing or unreadable card file stops the tool, while malformed rows are only
        // reported, one line each, and the rest of the file is still used.
        if (!cards.Error.empty() || cards.Missing)
            return Fail("'" + clientsFile + "': " + (cards.Missing ? "no such file" : cards.Error));
        for (const hokc::ClientCardsProblem& problem : cards.Problems)
            std::cerr << "raven-report: '" << clientsFile << "': row " << problem.Line << ": "
                      << problem.Reason << '\n';
        // Sex and education are overwritten whenever a card matches the code; age only when AgeAt
        // yields one, so a date that cannot be worked out keeps whatever age AddFolderFigures set.
        if (const hokc::ClientCard* card = cards.Find(parse.Figures->Code)) {
            // The date from the report's file name; else the report's own "DD.MM.YYYY ...".
            std::string iso = hokc::ExaminationDateOf(
                std::filesystem::path(std::u8string(input.begin(), input.end())));
            const std::string& shown = parse.Figures->DateTime;
            // Rearranges a leading DD.MM.YYYY into YYYY-MM-DD: characters 6 to 9 give the year, 3
            // to 4 the month, 0 to 1 the day; a shorter text or other separators leave iso empty.
            if (iso.empty() && shown.size() >= 10 && shown[2] == '.' && shown[5] == '.')
                iso = shown.substr(6, 4) + "-" + shown.substr(3, 2) + "-" + shown.substr(0, 2);
            if (const std::optional<hokc::Age> age = hokc::AgeAt(card->BirthDate, iso))
                info.Age = hokc::AgeText(age->Years, age->Months);
            info.Sex = card->Sex;
            info.Education = card->Education;
        }
    }
    const std::string error = hokc::WriteExaminationSheet(
        *parse.Figures, info, std::filesystem::path(std::u8string(output.begin(), output.end())));
    // Status 1 rather than kBadInput: the input was accepted, only the write failed.
    if (!error.empty()) {
        std::cerr << "raven-report: '" << output << "': " << error << '\n';
        return 1;
    }
    return 0;
}
