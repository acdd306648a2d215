// raven-stats: item analysis of the results register (results.csv).

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "ItemAnalysis.h"
#include "KeyFile.h"
#include "RegisterReader.h"
#include "StatsReport.h"
#include "content/Content.h"
#include "platform/SystemRegionalSettings.h"
#include "results/ResultsFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBadInput = 2;
constexpr std::size_t kProgressFrom = 2000;  // rows; smaller registers are done at once

constexpr const char* kUsage =
    "usage: raven-stats [--key FILE] [--edition N] [--min-examinations N] [--quiet]\n"
    "                   results.csv -o OUT\n"
    "Item analysis of the program's results register: the number of examinations, the\n"
    "distribution of total scores, mean, SD, median, KR-20 with the standard error of\n"
    "measurement, percentile ranks in this register, and per item the proportion right, the\n"
    "corrected item-total correlation, the proportion not answered, mean and median time, the\n"
    "choice of each option, and flags. Writes OUT.html (one file, opens in any browser offline)\n"
    "and OUT-items.csv (the per-item figures; ';', UTF-8, the decimal separator of LC_NUMERIC).\n"
    "Each row is scored against the key of its item bank edition; one edition is analysed.\n"
    "  --edition N             the edition to analyse (default: the built-in key's edition,\n"
    "                          or the register's only one)\n"
    "  --key FILE              the answer key of that edition: 60 whitespace-separated numbers;\n"
    "                          without it, the program's built-in key, for its own edition only\n"
    "  --min-examinations N    below this many examinations, figures that need many (KR-20,\n"
    "                          correlations, flags, percentile ranks) are not given (default 30)\n"
    "  --quiet                 no progress messages\n"
    "Bad input is reported on standard error; the exit status is then 2 and nothing is written.\n";

int Fail(const std::string& message) {
    std::cerr << "raven-stats: " << message << '\n';
    return kBadInput;
}

fs::path Utf8Path(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// Written under a temporary name and renamed, so a file is whole or absent.
bool WriteFile(const fs::path& file, const std::string& text, std::string& error) {
    fs::path part = file;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            error = "'" + hokc::PathText(file) + "': cannot be written";
            std::error_code ec;
            fs::remove(part, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(part, file, ec);
    if (ec) {
        error = "'" + hokc::PathText(file) + "': " + ec.message();
        fs::remove(part, ec);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    std::string keyFile, input, output, edition;
    int minExaminations = hokc::DefaultMinExaminations;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
                return Fail("--edition needs a number\n" + std::string(kUsage));
        } else if (arg == "--min-examinations") {
            std::string text;
            if (!value(text) || text.empty() ||
                text.find_first_not_of("0123456789") != std::string::npos || text.size() > 6)
                return Fail("--min-examinations needs a whole number\n" + std::string(kUsage));
            minExaminations = std::stoi(text);
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "-o" || arg == "--output") {
            if (!value(output))
                return Fail("-o needs a file name\n" + std::string(kUsage));
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Fail("unknown option '" + arg + "'\n" + std::string(kUsage));
        } else if (!input.empty()) {
            return Fail("only one register at a time\n" + std::string(kUsage));
        } else {
            input = arg;
        }
    }
    if (input.empty() || output.empty())
        return Fail("a register and -o OUT are needed\n" + std::string(kUsage));

    fs::path html = Utf8Path(output);
    if (html.extension() == ".html")
        html.replace_extension();
    fs::path csv = html;
    csv += "-items.csv";
    html += ".html";
    std::error_code ec;
    for (const fs::path& out : {html, csv}) {
        if (fs::equivalent(out, Utf8Path(input), ec))
            return Fail("'" + hokc::PathText(out) + "' is the register itself; choose another -o");
    }

    hokc::RegisterReadOptions readOptions;
    if (!edition.empty())
        readOptions.Edition = edition;
    const hokc::RegisterContents contents = hokc::ReadRegisterFile(Utf8Path(input), readOptions);
    if (!contents.Error.empty())
        return Fail("'" + input + "': " + contents.Error);
    const bool progress = !quiet && contents.Rows.size() >= kProgressFrom;
    auto tell = [&](const std::string& what) {
        if (!progress)
            return;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
        std::cerr << "raven-stats: " << what << " (" << int(ms) << " ms)\n";
    };
    tell("read " + std::to_string(contents.Rows.size()) + " examinations");

    const std::string builtIn = std::to_string(hokc::Content::BankEdition());
    const std::map<std::string, std::size_t>& editions = contents.Editions;
    if (edition.empty()) {
        edition = builtIn;
        if (!editions.contains(builtIn) && editions.size() == 1)
            edition = editions.begin()->first;
    }
    if (keyFile.empty() && edition != builtIn) {
        return Fail("the rows of item bank edition " + edition +
                    " need its answer key: the "
                    "built-in key is of edition " +
                    builtIn + "; give --key FILE");
    }
    const hokc::KeyFileParse key = hokc::LoadKey(keyFile);
    if (!key.Key)
        return Fail(key.Error);

    hokc::StatsSource source;
    source.RegisterFile = hokc::PathText(Utf8Path(input).filename());
    source.Edition = edition;
    source.KeySource = keyFile.empty() ? "встроенный ключ программы (издание " + builtIn + ")"
                                       : "файл " + hokc::PathText(Utf8Path(keyFile).filename());
    source.Notes = contents.Notes;
    std::vector<const hokc::RegisterExamination*> rows;
    rows.reserve(contents.Rows.size());
    for (const hokc::RegisterExamination& row : contents.Rows) {
        if (row.Edition == edition)
            rows.push_back(&row);
    }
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

    const hokc::ItemAnalysis analysis = hokc::AnalyseItems(rows, *key.Key, minExaminations);
    tell("analysed " + std::to_string(analysis.Examinations) + " examinations of edition " +
         edition);
    const auto settings = hokc::CreateSystemRegionalSettings();
    std::string error;
    if (!WriteFile(html, hokc::StatsHtml(analysis, source), error) ||
        !WriteFile(csv, hokc::ItemCsv(analysis, settings->DecimalSeparator()), error)) {
        std::cerr << "raven-stats: " << error << '\n';
        return 1;
    }
    tell("wrote " + hokc::PathText(html) + " and " + hokc::PathText(csv));
    return 0;
}
