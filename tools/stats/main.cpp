// raven-stats: item analysis of the results register (results.csv).

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "EditionLink.h"
#include "ItemAnalysis.h"
#include "KeyFile.h"
#include "NormTable.h"
#include "RegisterReader.h"
#include "ScoredExport.h"
#include "StatsReport.h"
#include "content/Content.h"
#include "core/RussianCount.h"
#include "platform/SystemClock.h"
#include "platform/SystemRegionalSettings.h"
#include "results/ClientCards.h"
#include "results/ResultsFolder.h"

namespace {

namespace fs = std::filesystem;

// The exit status of every refusal and of every failure to write; main returns it through Fail, so
// any run that ends with it has left no output behind.
constexpr int kBadInput = 2;
// Progress messages go to standard error only when the register has at least this many data rows
// and --quiet is not given; a register of 1999 rows prints none.
constexpr std::size_t kProgressFrom = 2000;  // rows; smaller registers are done at once

// Printed to standard output for --help (exit status 0) and appended to each argument error, so a
// mistyped option always shows the full usage.
constexpr const char* kUsage =
    "usage: raven-stats [--key FILE] [--edition N] [--min-examinations N] [--include-interrupted]\n"
    "                   [--partial] [--norms [--date YYYY-MM-DD]] [--export FILE] [--quiet]\n"
    "                   [--link-to N [--link-key FILE] [--link-register FILE]]\n"
    "                   results.csv [-o OUT]\n"
    "Item analysis of the program's results register: the number of examinations, the\n"
    "distribution of total scores, mean, SD, median, KR-20 with its 95 % interval (Feldt) and\n"
    "the standard error of measurement, per series mean, SD and KR-20, percentile ranks in this\n"
    "register, and per item the proportion right, the corrected item-total correlation, KR-20 if\n"
    "the item is deleted, the proportion not answered, mean and median time, and per option the\n"
    "share chosen, its point-biserial correlation and the shares in the upper and lower 27 %,\n"
    "with flags. A task never shown to an examinee counts in none of its item's figures.\n"
    "Writes OUT.html (one file, opens in any browser offline) and OUT-items.csv (the per-item\n"
    "figures; ';', UTF-8, the decimal separator of LC_NUMERIC).\n"
    "Each row is scored against the key of its item bank edition; one edition is analysed.\n"
    "  --edition N             the edition to analyse (default: the built-in key's edition,\n"
    "                          or the register's only one)\n"
    "  --key FILE              the answer key of that edition: 60 whitespace-separated numbers;\n"
    "                          without it, the program's built-in key, for its own edition only\n"
    "  --min-examinations N    below this many examinations, figures that need many (KR-20,\n"
    "                          correlations, flags, percentile ranks) are not given (default 30)\n"
    "  --include-interrupted   count examinations interrupted and completed from their journal\n"
    "                          in the score figures, reliability and norms (left out by default:\n"
    "                          their scores are incomplete)\n"
    "  --partial               analyse a register of which more than half the rows cannot be\n"
    "                          read (refused otherwise); the report says how many were left out\n"
    "  --norms                 write a local norm table of the edition into the register's folder\n"
    "                          as norms-e<edition>-<date>.csv (a new file, never replacing one):\n"
    "                          percentile ranks with 90 % intervals, overall and per age band\n"
    "                          (ages from clients.csv beside the register)\n"
    "  --date YYYY-MM-DD       the date the norm table carries (default: today)\n"
    "  --export FILE           the scored matrix for R and SPSS: per examination code, date, age,\n"
    "                          sex, edition, status, per task 1, 0, empty (not answered) or NA\n"
    "                          (never shown), then the times\n"
    "  --link-to N             put the analysed edition's raw scores on the scale of the earlier\n"
    "                          edition N through the persons (client codes) examined with both,\n"
    "                          each with their first complete examination of each edition:\n"
    "                          linear equating by mean and SD (single-group design). The report\n"
    "                          gets the linking function, n, r and a conversion table with\n"
    "                          standard errors, also written to OUT-link.csv. Needs -o, and at\n"
    "                          least 30 persons examined with both (fewer: refused)\n"
    "  --link-key FILE         the answer key of edition N (e.g. keys/edition-2.txt)\n"
    "  --link-register FILE    the register holding the rows of edition N, if another one\n"
    "  --quiet                 no progress messages\n"
    "Bad input and any failure to write are reported on standard error; the exit status is then\n"
    "2 and nothing is written.\n";

// Prefixes the message with the program name, writes it to standard error and hands back
// kBadInput, so a caller can write return Fail(...) in one step.
int Fail(const std::string& message) {
    std::cerr << "raven-stats: " << message << '\n';
    return kBadInput;
}

// Builds the path from a u8string so that the argument's bytes are read as UTF-8 whatever the
// platform's narrow encoding is; a Cyrillic file name then gives the same path on every system.
fs::path Utf8Path(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// The outputs are first written under temporary names beside their places; only when every one
// is whole are they renamed into place, so a failure leaves nothing behind.
class Outputs {
public:
    // Anything added but not committed is removed when main returns early. After a successful
    // Commit the list is empty, so the destructor removes nothing.
    ~Outputs() { Discard(); }
    // Writes text to the final name plus ".part": "report.html" is first written as
    // "report.html.part". It returns false with a message in error either when the file cannot be
    // opened, in which case nothing is registered, or when writing fails.
    bool Add(const fs::path& file, const std::string& text, std::string& error) {
        fs::path part = file;
        part += ".part";
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = Why(file);
            return false;
        }
        // The pair is registered before anything is written, so a part that fails halfway through
        // is still deleted by Discard.
        m_parts.push_back({part, file});
        out << text;
        // Flushing here makes a short write, such as a full disk, show up in the stream state
        // checked next rather than going unnoticed when the stream closes.
        out.flush();
        if (!out) {
            error = "'" + hokc::PathText(file) + "': cannot be written (is the disk full?)";
            return false;
        }
        return true;
    }
    // Renames the parts into place in the order they were added. At the first failure it deletes
    // the files already renamed, and it leaves m_parts untouched so that the destructor removes
    // the parts still waiting, the failed one included.
    bool Commit(std::string& error) {
        std::vector<fs::path> done;
        for (const auto& [part, file] : m_parts) {
            std::error_code ec;
            fs::rename(part, file, ec);
            if (ec) {
                error = "'" + hokc::PathText(file) + "': " + ec.message();
                // Taking back the files already renamed means a failed commit leaves none of this
                // run's outputs at their final names.
                for (const fs::path& d : done)
                    fs::remove(d, ec);
                return false;
            }
            done.push_back(file);
        }
        m_parts.clear();
        return true;
    }
    // Errors while removing are ignored, because this runs on paths that are already failing and
    // from the destructor.
    void Discard() {
        for (const auto& entry : m_parts) {
            std::error_code ec;
            fs::remove(entry.first, ec);
        }
        m_parts.clear();
    }

private:
    // Works out why a file could not be opened by checking its folder: the folder is missing, it
    // is not a folder, or otherwise permission is the likely cause. A bare file name has an empty
    // parent, which is checked as the current folder.
    static std::string Why(const fs::path& file) {
        const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
        std::error_code ec;
        if (!fs::exists(folder, ec))
            return "'" + hokc::PathText(file) + "': the folder '" + hokc::PathText(folder) +
                   "' does not exist";
        if (!fs::is_directory(folder, ec))
            return "'" + hokc::PathText(file) + "': '" + hokc::PathText(folder) +
                   "' is not a folder";
        return "'" + hokc::PathText(file) + "': cannot be written (no permission to write in '" +
               hokc::PathText(folder) + "'?)";
    }
    // Pairs of temporary part and final name, in the order Add registered them.
    std::vector<std::pair<fs::path, fs::path>> m_parts;
};

// Today's local date as YYYY-MM-DD, the default for --date; the 16-byte buffer holds the 10
// characters and the terminator for any four-digit year.
std::string Today() {
    const hokc::LocalDateTime now = hokc::CreateSystemClock()->Now().Local;
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.Year, now.Month, now.Day);
    return text;
}

}  // namespace

// Parses the arguments and settles the output names, reads and checks the register, and chooses
// the edition and key. It then analyses, calibrates, checks persons and optionally links editions
// and builds norms, and finally writes every output so that either all of them appear or none.
int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    // Start time used for the milliseconds shown in progress messages.
    const auto began = Clock::now();
    std::string keyFile, input, output, edition, exportFile, date, linkTo, linkKeyFile,
        linkRegister;
    int minExaminations = hokc::DefaultMinExaminations;
    bool quiet = false, includeInterrupted = false, partial = false, norms = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the argument after an option by advancing i, so the loop does not see the value
        // again; it returns false when the option is the last argument.
        auto value = [&](std::string& target) {
            if (i + 1 >= argc)
                return false;
            target = argv[++i];
            return true;
        };
        // Help ends the run at once with status 0. Options before it have already been parsed, so
        // an error in one of those is reported instead.
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--key") {
            if (!value(keyFile))
                return Fail("--key needs a file name\n" + std::string(kUsage));
        } else if (arg == "--edition") {
            // The edition is kept as text and compared with the register's edition keys; it is not
            // checked to be numeric here.
            if (!value(edition) || edition.empty())
                return Fail("--edition needs a number\n" + std::string(kUsage));
        } else if (arg == "--min-examinations") {
            std::string text;
            // Only digits, and at most six of them, so std::stoi cannot overflow: "1000000" is
            // refused while "0" and "999999" are taken.
            if (!value(text) || text.empty() ||
                text.find_first_not_of("0123456789") != std::string::npos || text.size() > 6)
                return Fail("--min-examinations needs a whole number\n" + std::string(kUsage));
            minExaminations = std::stoi(text);
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--include-interrupted") {
            includeInterrupted = true;
        } else if (arg == "--partial") {
            partial = true;
        } else if (arg == "--norms") {
            norms = true;
        } else if (arg == "--date") {
            // The length check refuses dates without leading zeros, such as a one-digit month,
            // even where ParseIsoDate might accept them.
            if (!value(date) || date.size() != 10 || !hokc::ParseIsoDate(date))
                return Fail("--date needs a date YYYY-MM-DD\n" + std::string(kUsage));
        } else if (arg == "--export") {
            if (!value(exportFile) || exportFile.empty())
                return Fail("--export needs a file name\n" + std::string(kUsage));
        } else if (arg == "--link-to") {
            if (!value(linkTo) || linkTo.empty())
                return Fail("--link-to needs an edition number\n" + std::string(kUsage));
        } else if (arg == "--link-key") {
            if (!value(linkKeyFile) || linkKeyFile.empty())
                return Fail("--link-key needs a file name\n" + std::string(kUsage));
        } else if (arg == "--link-register") {
            if (!value(linkRegister) || linkRegister.empty())
                return Fail("--link-register needs a file name\n" + std::string(kUsage));
        } else if (arg == "-o" || arg == "--output") {
            if (!value(output) || output.empty())
                return Fail("-o needs a file name\n" + std::string(kUsage));
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Fail("unknown option '" + arg + "'\n" + std::string(kUsage));
        } else if (!input.empty()) {
            return Fail("only one register at a time\n" + std::string(kUsage));
        } else {
            input = arg;
        }
    }
    // At least one output must be asked for: the report, the export or the norm table.
    if (input.empty() || (output.empty() && exportFile.empty() && !norms))
        return Fail("a register and -o OUT (or --export FILE, or --norms) are needed\n" +
                    std::string(kUsage));
    // The default date is computed even without --norms, where it goes unused.
    if (date.empty())
        date = Today();
    // These options only make sense together with --link-to, so they are refused on their own
    // rather than silently ignored.
    if (linkTo.empty() && (!linkKeyFile.empty() || !linkRegister.empty()))
        return Fail("--link-key and --link-register belong to --link-to N\n" + std::string(kUsage));
    // The link table is written beside the report as OUT-link.csv, so there must be a report.
    if (!linkTo.empty() && output.empty())
        return Fail("--link-to writes its table into the report: give -o OUT\n" +
                    std::string(kUsage));

    // Output names: "-o report" and "-o report.html" both give report.html and report-items.csv,
    // plus report-link.csv with --link-to. "-o report.v2" keeps ".v2" and gives report.v2.html,
    // report.v2-items.csv and report.v2-link.csv.
    const fs::path registerPath = Utf8Path(input);
    fs::path html, csv, linkCsv;
    std::vector<fs::path> outputs;
    if (!output.empty()) {
        html = Utf8Path(output);
        if (html.extension() == ".html")
            html.replace_extension();
        csv = html;
        csv += "-items.csv";
        html += ".html";
        outputs = {html, csv};
        if (!linkTo.empty()) {
            linkCsv = html;
            linkCsv.replace_extension();
            linkCsv += "-link.csv";
            outputs.push_back(linkCsv);
        }
    }
    if (!exportFile.empty())
        outputs.push_back(Utf8Path(exportFile));
    std::error_code ec;
    // With the error_code overload, an output that does not exist yet is simply not equivalent, so
    // only an existing file that is the register itself stops the run.
    for (const fs::path& out : outputs) {
        if (fs::equivalent(out, registerPath, ec))
            return Fail("'" + hokc::PathText(out) +
                        "' is the register itself; choose another name");
    }

    // The reader is limited to one edition only when an edition is named and the earlier edition's
    // rows are not needed from this same register; otherwise every edition is read so that the
    // edition can be chosen and the link made.
    hokc::RegisterReadOptions readOptions;
    // The earlier edition's rows are needed too when they are in the same register.
    if (!edition.empty() && (linkTo.empty() || !linkRegister.empty()))
        readOptions.Edition = edition;
    const hokc::RegisterContents contents = hokc::ReadRegisterFile(registerPath, readOptions);
    if (!contents.Error.empty())
        return Fail("'" + input + "': " + contents.Error);
    // A register with a header but no data rows is refused, since every figure would be empty.
    if (contents.DataRows == 0)
        return Fail("'" + input +
                    "': the register holds no examinations, only its header row: there is "
                    "nothing to analyse");
    // Refused when more than half the rows are unreadable. For example, 60 of 100 gives 120 > 100
    // and is refused, while 50 of 100 gives 100 and is accepted. Doubling the count avoids
    // rounding a fraction.
    if (contents.Unreadable * 2 > contents.DataRows && !partial) {
        std::string reasons;
        for (const std::string& reason : contents.UnreadableReasons)
            reasons += "\n  " + reason;
        return Fail("'" + input + "': " + std::to_string(contents.Unreadable) + " of " +
                    std::to_string(contents.DataRows) +
                    " rows cannot be read; figures of the rest would describe an accident of "
                    "damage, not the examinations. The first:" +
                    reasons + "\nGive --partial to analyse the readable rows all the same.");
    }
    // Whether progress is shown is decided once from the row count, and tell stays silent
    // otherwise.
    const bool progress = !quiet && contents.DataRows >= kProgressFrom;
    auto tell = [&](const std::string& what) {
        if (!progress)
            return;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
        std::cerr << "raven-stats: " << what << " (" << int(ms) << " ms)\n";
    };
    tell("read " + std::to_string(contents.Rows.size()) + " examinations");

    // Without --edition the built-in key's edition is used. If the register lacks it but holds
    // exactly one edition, that edition is used instead. With several other editions the choice
    // stays the built-in one and fails below, listing what is present.
    const std::string builtIn = std::to_string(hokc::Content::BankEdition());
    const std::map<std::string, std::size_t>& editions = contents.Editions;
    if (edition.empty()) {
        edition = builtIn;
        if (!editions.contains(builtIn) && editions.size() == 1)
            edition = editions.begin()->first;
    }
    if (!editions.contains(edition)) {
        std::string present;
        for (const auto& [e, count] : editions)
            present += (present.empty() ? "" : ", ") + e;
        return Fail(
            "'" + input + "': no readable examination of item bank edition " + edition +
            (present.empty() ? std::string() : " (the register holds editions " + present + ")"));
    }
    // Rows of any edition other than the built-in one can only be scored with a key file. A key
    // file given for the built-in edition is used in place of the built-in key.
    if (keyFile.empty() && edition != builtIn) {
        return Fail("the rows of item bank edition " + edition +
                    " need its answer key: the "
                    "built-in key is of edition " +
                    builtIn + "; give --key FILE");
    }
    // The same call serves both the file and the built-in case; if it yields no key, its Error is
    // reported.
    const hokc::KeyFileParse key = hokc::LoadKey(keyFile);
    if (!key.Key)
        return Fail(key.Error);

    // The earlier edition for --link-to: its rows (from this register or another) and its key.
    hokc::RegisterContents linkContents;
    std::optional<hokc::AnswerKey> linkKey;
    // The link needs an edition other than the analysed one, its key (from a file unless it is the
    // built-in edition), and at least one readable row of it in the register that holds it.
    if (!linkTo.empty()) {
        if (linkTo == edition)
            return Fail("--link-to " + linkTo + " is the edition analysed; name an earlier one");
        if (linkKeyFile.empty() && linkTo != builtIn)
            return Fail("linking to item bank edition " + linkTo +
                        " needs its answer key: the built-in key is of edition " + builtIn +
                        "; give --link-key FILE");
        hokc::KeyFileParse parsed = hokc::LoadKey(linkKeyFile);
        if (!parsed.Key)
            return Fail(parsed.Error);
        linkKey = *parsed.Key;
        if (!linkRegister.empty()) {
            hokc::RegisterReadOptions linkOptions;
            linkOptions.Edition = linkTo;
            linkContents = hokc::ReadRegisterFile(Utf8Path(linkRegister), linkOptions);
            if (!linkContents.Error.empty())
                return Fail("'" + linkRegister + "': " + linkContents.Error);
        }
        // Rows of the earlier edition come from --link-register if given, otherwise from the
        // register already read.
        const hokc::RegisterContents& from = linkRegister.empty() ? contents : linkContents;
        if (!from.Editions.contains(linkTo))
            return Fail("'" + (linkRegister.empty() ? input : linkRegister) +
                        "': no readable examination of item bank edition " + linkTo +
                        " to link to");
    }

    hokc::StatsSource source;
    // Only the file name, not the full path, goes into the report.
    source.RegisterFile = hokc::PathText(registerPath.filename());
    source.Edition = edition;
    // Source text is in Russian, the language of the report.
    source.KeySource = keyFile.empty() ? "встроенный ключ программы (издание " + builtIn + ")"
                                       : "файл " + hokc::PathText(Utf8Path(keyFile).filename());
    source.Notes = contents.Notes;
    // This is the same condition as the refusal above, so the box appears only when --partial let
    // a mostly unreadable register through.
    if (contents.Unreadable * 2 > contents.DataRows) {
        source.Extra =
            "<p class=\"note\"><strong>Регистр прочитан не полностью (--partial): "
            "не прочитано строк — " +
            std::to_string(contents.Unreadable) + " из " + std::to_string(contents.DataRows) +
            ". Числа ниже описывают только прочитанные строки.</strong></p>\n";
    }
    // Pointers into contents.Rows; contents stays alive and unchanged until main returns, so they
    // remain valid for every later step.
    std::vector<const hokc::RegisterExamination*> rows;
    rows.reserve(contents.Rows.size());
    for (const hokc::RegisterExamination& row : contents.Rows) {
        if (row.Edition == edition)
            rows.push_back(&row);
    }
    // Rows of other editions are only counted in a note, each with the command that would analyse
    // them.
    for (const auto& [other, count] : editions) {
        if (other == edition)
            continue;
        source.Notes.push_back("Не учтено строк издания " + other + ": " + std::to_string(count) +
                               " — их задания другие, и считать их вместе нельзя; для них: "
                               "raven-stats --edition " +
                               other + " --key КЛЮЧ_ИЗДАНИЯ.");
    }
    if (!contents.HasStatus) {
        source.Notes.push_back(
            "В регистре нет столбца status: восстановленные по журналу обследования не отличить "
            "от завершённых.");
    }

    const hokc::ItemAnalysis analysis =
        hokc::AnalyseItems(rows, *key.Key, minExaminations, includeInterrupted);
    tell("analysed " + std::to_string(analysis.Examinations) + " examinations of edition " +
         edition);
    std::string why;
    // The threshold is at least 1, so --min-examinations 0 still passes a positive minimum. When
    // no model is fitted, why says so and RaschHtml shows it.
    const std::optional<hokc::RaschModel> rasch =
        hokc::FitRasch(rows, *key.Key, std::max(minExaminations, 1), why);
    std::vector<hokc::CheckedPerson> checked;
    // Only examinations whose check found something are listed. Their raw score is recounted as
    // the number of answers equal to the key entry, the key being numbered from 1.
    for (const hokc::RegisterExamination* row : rows) {
        hokc::PersonCheck check = hokc::CheckPerson(*row, *key.Key, rasch ? &*rasch : nullptr);
        if (check.Notes.empty())
            continue;
        int score = 0;
        for (int i = 0; i < hokc::TaskCount; ++i)
            score += row->Answers[std::size_t(i)] == key.Key->Entry(i + 1);
        checked.push_back({row->Code, row->Start, score, row->Recovered, std::move(check)});
    }
    // Sections are appended in the order persons, calibration, link, norms, which is the order
    // they appear in the report.
    source.Sections += hokc::PersonsHtml(checked, analysis.Examinations, rasch.has_value());
    source.Sections += hokc::RaschHtml(rasch, why);
    tell("calibrated");

    std::optional<hokc::EditionLink> link;
    if (linkKey) {
        std::vector<const hokc::RegisterExamination*> earlierRows;
        for (const hokc::RegisterExamination& row :
             (linkRegister.empty() ? contents : linkContents).Rows) {
            if (row.Edition == linkTo)
                earlierRows.push_back(&row);
        }
        // On failure why holds the reason and the run is refused, so a requested link is never
        // silently omitted.
        link = hokc::LinkEditions(rows, *key.Key, earlierRows, *linkKey, includeInterrupted, why);
        if (!link)
            return Fail("edition " + edition + " cannot be linked to edition " + linkTo + ": " +
                        why + ".");
        // The edition labels are set here, because LinkEditions receives only rows and keys.
        link->Edition = edition;
        link->EarlierEdition = linkTo;
        source.Sections += hokc::EditionLinkHtml(*link, hokc::PathText(linkCsv.filename()));
    }
    // The register's folder, the current one for a bare file name; clients.csv is read from it and
    // the norm table is written into it.
    const fs::path folder =
        registerPath.parent_path().empty() ? fs::path(".") : registerPath.parent_path();
    std::vector<hokc::ExportPerson> persons;
    // Client cards are read only when the norms or the export need ages or other person data.
    if (norms || !exportFile.empty())
        persons = hokc::PersonsOf(rows, folder / hokc::ClientCardsFileName);

    std::optional<hokc::NormTable> table;
    if (norms) {
        // Ages are passed in the order PersonsOf produced them, alongside the same rows it was
        // given.
        std::vector<std::optional<int>> ages;
        for (const hokc::ExportPerson& person : persons)
            ages.push_back(person.AgeYears);
        table =
            hokc::ComputeNormTable(rows, ages, *key.Key, edition, date, why, includeInterrupted);
        if (!table)
            return Fail("no norm table of edition " + edition + ": " + why);
    }

    // One regional setting supplies the decimal separator for every CSV written below.
    const auto settings = hokc::CreateSystemRegionalSettings();
    std::string error;
    Outputs files;
    // The norm table is a new file of its own, written first so that the report names it as it
    // is; any later failure takes it away again.
    fs::path normFile;
    // Used once the norm table exists: it removes that file, which Outputs does not own, before
    // reporting, while the destructor of files removes the parts.
    auto fail = [&](const std::string& message) {
        if (!normFile.empty())
            fs::remove(normFile, ec);
        return Fail(message);
    };
    // The norm table's name is only known once WriteNewNormTable picks a new one, and the report
    // must name it, so it is written before the report is generated.
    if (table) {
        normFile = hokc::WriteNewNormTable(
            folder, *table, hokc::NormTableCsv(*table, settings->DecimalSeparator()), error);
        // Nothing else has been written yet, so a plain Fail is enough here.
        if (normFile.empty())
            return Fail(error);
        table->File = hokc::PathText(normFile.filename());
        source.Sections += hokc::NormsHtml(*table);
    }
    // The report comes first and then the item CSV; short-circuiting stops at the first failed
    // write.
    if (!output.empty() &&
        (!files.Add(html, hokc::StatsHtml(analysis, source), error) ||
         !files.Add(
             csv, hokc::ItemCsv(analysis, settings->DecimalSeparator(), rasch ? &*rasch : nullptr),
             error)))
        return fail(error);
    if (link &&
        !files.Add(linkCsv, hokc::EditionLinkCsv(*link, settings->DecimalSeparator()), error))
        return fail(error);
    if (!exportFile.empty() &&
        !files.Add(Utf8Path(exportFile),
                   hokc::ScoredMatrixCsv(rows, persons, *key.Key, settings->DecimalSeparator()),
                   error))
        return fail(error);
    // Until this point only .part files and the norm table exist; a failed commit removes all of
    // them.
    if (!files.Commit(error))
        return fail(error);
    // Summary on standard error. For example, slope 1.05 and intercept −2.3 print "= 1.050 *
    // score(eN) - 2.30" with N the earlier edition; the sign is printed separately so the number
    // never shows as "+ -". A longer line is cut at 320 bytes by snprintf.
    if (link && !quiet) {
        char line[320];
        std::snprintf(line, sizeof line,
                      "raven-stats: edition %s linked to edition %s over %d persons examined with "
                      "both: score(e%s) = %.3f * score(e%s) %c %.2f, r = %.2f\n",
                      edition.c_str(), linkTo.c_str(), link->Persons, linkTo.c_str(), link->Slope,
                      edition.c_str(), link->Intercept < 0 ? '-' : '+', std::fabs(link->Intercept),
                      link->Correlation);
        std::cerr << line;
    }
    // The full path is printed, because the norm table's name was chosen by WriteNewNormTable and
    // not given on the command line.
    if (!normFile.empty() && !quiet)
        std::cerr << "raven-stats: norm table " << hokc::PathText(normFile) << '\n';
    tell("wrote the results");
    // Reached only after every requested output has been committed.
    return 0;
}
