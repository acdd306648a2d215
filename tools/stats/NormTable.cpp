/*
 * Builds, writes, finds and reads local norm tables: percentile ranks of raw scores for all
 * examinees and per age band, with 90 % bands from the edition's SEM. ComputeNormTable scores the
 * examinations and hands each group's scores to GroupOf. NormTableCsv and ParseNormTable convert a
 * table to and from its semicolon file with a fixed header. WriteNewNormTable stores a table under
 * a fresh numbered name without replacing a file, and NewestNormTable picks the latest one by the
 * date and sequence in its name. LookUpNorm reads a score's rank from the age band or, failing
 * that, from all examinees.
 */
#include "NormTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Reliability.h"
#include "results/Csv.h"
#include "results/ResultsFolder.h"

namespace hokc {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "edition;date;group;n;usable;raw;percentile;low90;high90";
// The order of the groups in a computed table and in its file. "all" comes first, which
// ParseNormTable requires.
constexpr const char* kGroups[] = {"all",   "0-15",  "16-19", "20-29",
                                   "30-39", "40-49", "50-59", "60+"};

// One decimal place, with the point replaced by the given separator.
std::string Fixed1(double value, const std::string& separator) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string s = text;
    if (const std::size_t dot = s.find('.'); dot != std::string::npos)
        s.replace(dot, 1, separator);
    return s;
}

// Accepts a comma or a point as the decimal separator, so files written with either read back; the
// whole text must be a number.
bool ParseNumber(std::string text, double& value) {
    std::replace(text.begin(), text.end(), ',', '.');
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

bool ParseWhole(const std::string& text, int& value) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

// Mid-rank percentile ranks of the scores, and of any point between them by straight lines.
struct Ranks {
    std::array<double, TaskCount + 1> At{};
    // Interpolates linearly between neighbouring scores after clamping to 0..TaskCount. A score of
    // 12.4 gives 0.6 of At[12] plus 0.4 of At[13]; anything below 0 gives At[0], and anything from
    // TaskCount up gives At[TaskCount].
    double Of(double score) const {
        const double x = std::clamp(score, 0.0, double(TaskCount));
        const int below = int(std::floor(x));
        if (below >= TaskCount)
            return At[TaskCount];
        const double share = x - below;
        return At[std::size_t(below)] * (1 - share) + At[std::size_t(below + 1)] * share;
    }
};

// An empty group keeps zero ranks and a zero count, which Usable() rejects.
NormGroup GroupOf(const std::string& id, const std::vector<int>& scores, double sem) {
    NormGroup g;
    g.Id = id;
    g.Examinations = int(scores.size());
    if (scores.empty())
        return g;
    std::array<int, TaskCount + 1> histogram{};
    for (int s : scores)
        histogram[std::size_t(s)]++;
    Ranks ranks;
    int below = 0;
    for (int s = 0; s <= TaskCount; ++s) {
        ranks.At[std::size_t(s)] =
            100.0 * (below + histogram[std::size_t(s)] / 2.0) / double(scores.size());
        below += histogram[std::size_t(s)];
    }
    for (int s = 0; s <= TaskCount; ++s) {
        g.Percentile[std::size_t(s)] = ranks.At[std::size_t(s)];
        // The interval ends are the ranks of the score moved down and up by Band90 SEMs,
        // interpolated because those points fall between whole scores.
        g.Low[std::size_t(s)] = ranks.Of(s - Band90 * sem);
        g.High[std::size_t(s)] = ranks.Of(s + Band90 * sem);
    }
    return g;
}

}  // namespace

const NormGroup* NormTable::Group(std::string_view id) const {
    for (const NormGroup& g : Groups) {
        if (g.Id == id)
            return &g;
    }
    return nullptr;
}

// Under 16 and 16 to 19 are bands of their own; from 20 to 59 each decade is a band, so 37 gives
// "30-39". Any value below 16, negative included, gives "0-15".
std::string AgeBandOf(int years) {
    if (years < 16)
        return "0-15";
    if (years < 20)
        return "16-19";
    if (years >= 60)
        return "60+";
    const int from = years / 10 * 10;
    return std::to_string(from) + "-" + std::to_string(from + 9);
}

// The id's hyphen becomes an en dash for display, so "20-29" reads "20–29 лет".
std::string NormGroupTitle(std::string_view id) {
    if (id == "all")
        return "все обследованные";
    if (id == "0-15")
        return "до 16 лет";
    if (id == "60+")
        return "60 лет и старше";
    std::string title(id);
    if (const std::size_t dash = title.find('-'); dash != std::string::npos)
        title.replace(dash, 1, "–");
    return title + " лет";
}

std::optional<NormTable> ComputeNormTable(const std::vector<const RegisterExamination*>& rows,
                                          const std::vector<std::optional<int>>& ages,
                                          const AnswerKey& key, const std::string& edition,
                                          const std::string& date, std::string& why,
                                          bool includeInterrupted) {
    // Reliability is computed first because its SEM gives every interval. Without a KR-20 no table
    // is made and its reason is passed on.
    const EditionReliability reliability = ReliabilityOf(rows, key, includeInterrupted);
    if (!reliability.KR20) {
        why = reliability.Why;
        return std::nullopt;
    }
    std::vector<std::vector<int>> scores(std::size(kGroups));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const RegisterExamination& row = *rows[r];
        // Skips interrupted rows unless they are asked for, the same flag handed to the
        // reliability.
        if (!row.Complete() && !includeInterrupted)
            continue;
        int total = 0;
        for (int i = 0; i < TaskCount; ++i)
            total += row.Answers[std::size_t(i)] == key.Entry(i + 1);
        scores[0].push_back(total);
        // A row without a known age, or beyond the ages given, counts only in "all".
        if (r < ages.size() && ages[r]) {
            const std::string band = AgeBandOf(*ages[r]);
            for (std::size_t g = 1; g < std::size(kGroups); ++g) {
                if (band == kGroups[g])
                    scores[g].push_back(total);
            }
        }
    }
    NormTable table;
    table.Edition = edition;
    table.Date = date;
    table.SEM = reliability.SEM;
    for (std::size_t g = 0; g < std::size(kGroups); ++g)
        table.Groups.push_back(GroupOf(kGroups[g], scores[g], reliability.SEM));
    return table;
}

// Each group writes one row per raw score 0..TaskCount, with CRLF line ends after a UTF-8 BOM. The
// usable column repeats what Usable() derives from n.
std::string NormTableCsv(const NormTable& table, const std::string& decimalSeparator) {
    std::string text = "\xEF\xBB\xBF";
    text += kHeader;
    text += "\r\n";
    for (const NormGroup& g : table.Groups) {
        for (int s = 0; s <= TaskCount; ++s) {
            const std::size_t i = std::size_t(s);
            text += CsvField(table.Edition, ';') + ';' + table.Date + ';' + g.Id + ';' +
                    std::to_string(g.Examinations) + ';' + (g.Usable() ? "1" : "0") + ';' +
                    std::to_string(s) + ';' + Fixed1(g.Percentile[i], decimalSeparator) + ';' +
                    Fixed1(g.Low[i], decimalSeparator) + ';' + Fixed1(g.High[i], decimalSeparator) +
                    "\r\n";
        }
    }
    return text;
}

std::optional<NormTable> ParseNormTable(std::string_view text, std::string& error) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const std::vector<std::vector<std::string>> records = ParseCsv(text, ';');
    // The header is compared by its fields rejoined with ';'.
    if (records.empty() || records[0].size() != 9) {
        error = "no norm table header";
        return std::nullopt;
    }
    std::string header;
    for (const std::string& f : records[0])
        header += (header.empty() ? "" : ";") + f;
    if (header != kHeader) {
        error = "no norm table header";
        return std::nullopt;
    }
    NormTable table;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const std::vector<std::string>& f = records[r];
        // A blank line reads as one empty field and is skipped.
        if (f.size() == 1 && f[0].empty())
            continue;
        int n = 0, raw = 0;
        double pr = 0, low = 0, high = 0;
        // Each row needs nine fields, numbers where numbers belong, a raw score within
        // 0..TaskCount and the same edition as the rows before it. The usable column is not read,
        // since Usable() derives it from n.
        if (f.size() != 9 || !ParseWhole(f[3], n) || !ParseWhole(f[5], raw) || raw < 0 ||
            raw > TaskCount || !ParseNumber(f[6], pr) || !ParseNumber(f[7], low) ||
            !ParseNumber(f[8], high) || (table.Groups.empty() ? false : f[0] != table.Edition)) {
            // Rows are numbered from 1, with the header as row 1.
            error = "row " + std::to_string(r + 1) + " cannot be read";
            return std::nullopt;
        }
        table.Edition = f[0];
        table.Date = f[1];
        // A new group starts whenever the id differs from the previous row's, so a group's rows
        // must be consecutive; its count is taken from its first row.
        if (table.Groups.empty() || table.Groups.back().Id != f[2]) {
            table.Groups.emplace_back();
            table.Groups.back().Id = f[2];
            table.Groups.back().Examinations = n;
        }
        NormGroup& g = table.Groups.back();
        g.Percentile[std::size_t(raw)] = pr;
        g.Low[std::size_t(raw)] = low;
        g.High[std::size_t(raw)] = high;
    }
    // A table whose first group is not "all" is refused.
    if (table.Groups.empty() || table.Groups[0].Id != "all") {
        error = "the table has no group of all examinations";
        return std::nullopt;
    }
    return table;
}

namespace {

// Quoted for a message, appended piece by piece (see NormTableFileName).
std::string Quoted(const fs::path& path) {
    std::string text = "'";
    text += PathText(path);
    text += '\'';
    return text;
}

}  // namespace

std::string NormTableFileName(const std::string& edition, const std::string& date, int sequence) {
    // Appended piece by piece: GCC 12 takes `"literal" + std::string&&` for an overlapping copy
    // (-Wrestrict) in optimised builds.
    std::string name = "norms-e";
    name += edition;
    name += '-';
    name += date;
    if (sequence > 1) {
        name += '-';
        name += std::to_string(sequence);
    }
    name += ".csv";
    return name;
}

fs::path WriteNewNormTable(const fs::path& folder, const NormTable& table,
                           const std::string& csvText, std::string& error) {
    // Written first to a dot-prefixed ".part" file, whose name does not start with the prefix that
    // NewestNormTable looks for, so a half-written table is not picked up.
    std::string partName = ".";
    partName += NormTableFileName(table.Edition, table.Date, 1);
    partName += ".part";
    const fs::path part = folder / partName;
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << csvText;
        out.flush();
        // Checked after flush, so a failed write is reported as well as a failed open; the partial
        // file is then removed.
        if (!out) {
            error = Quoted(folder) + ": the norm table cannot be written there";
            std::error_code ec;
            fs::remove(part, ec);
            return {};
        }
    }
    // A hard link never replaces a file: a table of the same day gets the next number.
    for (int sequence = 1; sequence < 1000; ++sequence) {
        const fs::path file = folder / NormTableFileName(table.Edition, table.Date, sequence);
        std::error_code ec;
        // create_hard_link fails when the target exists, so an existing table is kept and the next
        // sequence is tried; any other failure ends the search. The .part file is removed on each
        // way out.
        fs::create_hard_link(part, file, ec);
        if (!ec) {
            fs::remove(part, ec);
            return file;
        }
        if (fs::exists(file))
            continue;
        error = Quoted(file) + ": " + ec.message();
        fs::remove(part, ec);
        return {};
    }
    error = Quoted(folder) + ": too many norm tables of one day";
    std::error_code ec;
    fs::remove(part, ec);
    return {};
}

std::optional<NormTable> NewestNormTable(const fs::path& folder, const std::string& edition,
                                         std::string& error) {
    const std::string prefix = "norms-e" + edition + "-";
    std::string newestDate;
    int newestSequence = 0;
    fs::path newest;
    std::error_code ec;
    // When the folder cannot be read the iteration yields nothing, so the result is nothing with
    // `error` left unset.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = PathText(entry.path().filename());
        if (!name.starts_with(prefix) || !name.ends_with(".csv"))
            continue;
        // The part between the prefix and ".csv": a 10-character date, optionally followed by "-"
        // and a sequence.
        const std::string rest = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        if (rest.size() < 10 || rest[4] != '-' || rest[7] != '-')
            continue;
        const std::string date = rest.substr(0, 10);
        if (date.find_first_not_of("0123456789-") != std::string::npos)
            continue;
        int sequence = 1;
        if (rest.size() > 10 && (rest[10] != '-' || !ParseWhole(rest.substr(11), sequence)))
            continue;
        // Fixed-width YYYY-MM-DD dates order correctly as strings. A missing sequence counts as 1,
        // so a "-2" file of the same date is newer.
        if (date > newestDate || (date == newestDate && sequence > newestSequence)) {
            newestDate = date;
            newestSequence = sequence;
            newest = entry.path();
        }
    }
    if (newest.empty())
        return std::nullopt;
    std::ifstream in(newest, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::optional<NormTable> table = ParseNormTable(text.str(), error);
    if (!table) {
        // The parse error is prefixed with the file's name, so the message says which table
        // failed.
        error = Quoted(newest.filename()) + ": " + error;
        return std::nullopt;
    }
    table->File = PathText(newest.filename());
    return table;
}

std::optional<NormLookup> LookUpNorm(const NormTable& table, int raw, std::optional<int> ageYears) {
    if (raw < 0 || raw > TaskCount)
        return std::nullopt;
    const NormGroup* group = nullptr;
    if (ageYears) {
        // An age band under MinNormGroup examinations is passed over: at age 17, a "16-19" group
        // of 12 falls back on "all".
        const NormGroup* band = table.Group(AgeBandOf(*ageYears));
        if (band && band->Usable())
            group = band;
    }
    if (!group) {
        const NormGroup* all = table.Group("all");
        if (all && all->Usable())
            group = all;
    }
    // Nothing when neither group is usable, so no rank comes from too few examinations.
    if (!group)
        return std::nullopt;
    const std::size_t s = std::size_t(raw);
    return NormLookup{group->Id, group->Examinations, group->Percentile[s], group->Low[s],
                      group->High[s]};
}

}  // namespace hokc
