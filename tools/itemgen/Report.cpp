/*
 * Estimates how well strategies that never solve an item would do, and writes the Markdown quality
 * report. Each strategy scores every option and hands the scores to Pick. Pick returns the chance
 * of hitting the key when ties are split evenly, and scores texture items on TextureOptionView
 * rather than on their raw options. QualityReport runs the strategies over the bank and over fresh
 * items from MakeItem for each template, and averages the results in Tally objects. It also checks
 * key positions and the ordering of predicted difficulty, then appends PerItemReport, whose
 * figures come from Measure, PredictDifficulty and PhaseOnlyPatches.
 */
#include "Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "Difficulty.h"
#include "Gates.h"
#include "Generate.h"
#include "Solve.h"

namespace itemgen {

namespace {

// Option attributes as the strategies see them: textures by their phase and transform.
std::vector<Attrs> OptionView(const Item& item) {
    if (item.series != Series::Texture)
        return item.options;
    return TextureOptionView(item);
}

// Collects the keys of the first option whose value is not the same in all options. The list must
// be non-empty and every option must carry every key of the first, since at() throws otherwise.
// Keys that appear only in later options are never considered.
std::vector<std::string> VariedAttrs(const std::vector<Attrs>& options) {
    std::vector<std::string> names;
    for (const auto& [k, v] : options.front()) {
        std::set<int> values;
        for (const Attrs& o : options)
            values.insert(o.at(k));
        if (values.size() > 1)
            names.push_back(k);
    }
    return names;
}

// Picks the options with the best score; the chance that this finds the key.
double Pick(const Item& item, const std::function<double(const Attrs&)>& score, bool lowest) {
    const auto options = OptionView(item);
    std::vector<double> s;
    // With lowest set, the scores are negated, so the maximum taken below picks the lowest
    // original score.
    for (const Attrs& o : options)
        s.push_back(lowest ? -score(o) : score(o));
    const double best = *std::max_element(s.begin(), s.end());
    int ties = 0;
    // Scores within 1e-9 of the best count as tied, which absorbs rounding in fractional scores.
    for (double x : s)
        ties += std::abs(x - best) < 1e-9 ? 1 : 0;
    // answer is 1-based. Example: scores {3, 5, 5, 1} with answer 2 give best 5 and two ties, so
    // 0.5; with answer 4 the result is 0.
    return std::abs(s[static_cast<std::size_t>(item.answer - 1)] - best) < 1e-9 ? 1.0 / ties : 0.0;
}

}  // namespace

// An option scores, for each varied attribute, the number of options (itself included) that share
// its value. Example: colour values {1, 1, 2} score 2, 2, 1, so the first two tie and each is
// worth 0.5 if it is the key.
double MajorityVote(const Item& item) {
    const auto options = OptionView(item);
    const auto attrs = VariedAttrs(options);
    return Pick(
        item,
        [&](const Attrs& o) {
            double s = 0;
            for (const auto& a : attrs) {
                for (const Attrs& p : options)
                    s += p.at(a) == o.at(a) ? 1 : 0;
            }
            return s;
        },
        false);
}

double RarestValue(const Item& item) {
    return ByFrequency(item, true);
}
double CommonestValue(const Item& item) {
    return ByFrequency(item, false);
}

// Scores an option by how many visible cells hold its value, summed over the varied attributes;
// cells without the attribute add nothing. With rarest set, Pick takes the lowest count, otherwise
// the highest.
double ByFrequency(const Item& item, bool rarest) {
    const auto attrs = VariedAttrs(item.options);
    return Pick(
        item,
        [&](const Attrs& o) {
            double s = 0;
            for (const auto& a : attrs) {
                for (const Attrs& c : item.cells)
                    s += c.count(a) && c.at(a) == o.at(a) ? 1 : 0;
            }
            return s;
        },
        rarest);
}

namespace {

// Scores an option by the number of varied attributes on which it equals visible cell `cell`; a
// reference that lacks an attribute counts as a mismatch.
double CopyOf(const Item& item, std::size_t cell) {
    const auto attrs = VariedAttrs(item.options);
    const Attrs& ref = item.cells.at(cell);
    return Pick(
        item,
        [&](const Attrs& o) {
            double s = 0;
            for (const auto& a : attrs)
                s += ref.count(a) && ref.at(a) == o.at(a) ? 1 : 0;
            return s;
        },
        false);
}

}  // namespace

double CopyLeft(const Item& item) {
    // Visible cells are in reading order and the missing cell comes last, so the last visible cell
    // sits directly left of it.
    return CopyOf(item, item.cells.size() - 1);
}

double CopyUp(const Item& item) {
    // Counts back one row width from the missing cell: 8 - 3 = 5 on a 3x3 grid and 3 - 2 = 1 on a
    // 2x2 grid, the cell just above the gap.
    return CopyOf(item, item.cells.size() - static_cast<std::size_t>(item.grid));
}

// Counts the ordinal attributes on which the option lies strictly between the smallest and largest
// value among all options. lo and hi start at the option's own value, so values {1, 2, 3} give a
// point only to the option with 2.
double MiddleValue(const Item& item) {
    const auto attrs = VariedAttrs(item.options);
    return Pick(
        item,
        [&](const Attrs& o) {
            double s = 0;
            for (const auto& a : attrs) {
                if (TypeOf(a) != AttrType::Ordinal)
                    continue;
                int lo = o.at(a), hi = o.at(a);
                for (const Attrs& p : item.options) {
                    lo = std::min(lo, p.at(a));
                    hi = std::max(hi, p.at(a));
                }
                s += o.at(a) > lo && o.at(a) < hi ? 1 : 0;
            }
            return s;
        },
        false);
}

double AvoidCopies(const Item& item) {
    return Pick(
        item,
        [&](const Attrs& o) {
            // A copy equals a visible cell in every attribute; every non-copy scores 1, so the
            // non-copies share the chance evenly.
            return std::find(item.cells.begin(), item.cells.end(), o) == item.cells.end() ? 1.0
                                                                                          : 0.0;
        },
        false);
}

// Ranks both series, giving tied values their average rank, and returns the Pearson correlation of
// the ranks. a and b must have the same length. If either series is constant, saa or sbb is zero
// and the result is 0/0, which gives NaN.
double Spearman(const std::vector<double>& a, const std::vector<double>& b) {
    auto ranks = [](const std::vector<double>& v) {
        std::vector<std::size_t> order(v.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](std::size_t x, std::size_t y) { return v[x] < v[y]; });
        std::vector<double> r(v.size());
        // Walks runs of equal values in sorted order; each member of the run i..j gets the mean of
        // positions i..j plus one, for 1-based ranks. Example: {10, 20, 20, 30} ranks to 1, 2.5,
        // 2.5, 4.
        for (std::size_t i = 0; i < order.size();) {
            std::size_t j = i;
            while (j + 1 < order.size() && v[order[j + 1]] == v[order[i]])
                ++j;
            for (std::size_t k = i; k <= j; ++k)
                r[order[k]] = (i + j) / 2.0 + 1;
            i = j + 1;
        }
        return r;
    };
    const auto ra = ranks(a);
    const auto rb = ranks(b);
    const double n = static_cast<double>(a.size());
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ma += ra[i] / n;
        mb += rb[i] / n;
    }
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sab += (ra[i] - ma) * (rb[i] - mb);
        saa += (ra[i] - ma) * (ra[i] - ma);
        sbb += (rb[i] - mb) * (rb[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

namespace {

// Formats a fraction as a percentage with one decimal: 0.125 gives 12.5%.
std::string Pct(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f%%", 100.0 * x);
    return buf;
}

// Keeps a running sum and count; Mean of an empty tally is 0 instead of a division by zero.
struct Tally {
    double sum = 0;
    int n = 0;
    void Add(double x) {
        sum += x;
        ++n;
    }
    double Mean() const { return n ? sum / n : 0; }
};

}  // namespace

std::string PerItemReport(const std::vector<Item>& bank) {
    std::string out;
    char line[512];
    out += "\n### Per item\n\n";
    out +=
        "Predicted difficulty = rules (or things to track) + cells traced against the reading "
        "order + direction and operation traps + fineness of the wrong options. Clearance in "
        "pixels (grid items), smallest hatched object in pixels across, the least difference "
        "of a wrong option from the answer at display size (share of the option's area), "
        "phase-only patches with their shift, the longest pattern line beside the hole's "
        "outline (textures).\n\n";
    out +=
        "| task | layout | rules | traced | traps | fineness | difficulty | clearance | "
        "hatched | least difference | phase-only | beside outline |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    // These start above any real figure (99 pixels, a share of 1), so the first measured item
    // lowers them. A bank without texture items, or without grid items, leaves the matching minima
    // at these values in the summary.
    double minClear = 99, minDiffT = 1, minDiffG = 1;
    int minHatch = 99, maxBeside = 0;
    for (const Item& it : bank) {
        const Figures f = Measure(it);
        const Difficulty d = PredictDifficulty(it);
        double least = 1;
        // least is the smallest difference among the wrong options; difference is indexed by
        // option, with the key at answer - 1.
        for (std::size_t i = 0; i < f.difference.size(); ++i) {
            if (static_cast<int>(i) + 1 != it.answer)
                least = std::min(least, f.difference[i]);
        }
        // The phase column is '-' for grid items and '0' for texture items with no phase-only
        // patch. Otherwise it shows the count, followed by the first patch's share and shift.
        std::string phase = "-";
        if (it.series == Series::Texture) {
            phase = "0";
            const auto shifts = PhaseOnlyPatches(it);
            if (!shifts.empty()) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%zu (%.0f%%, %.0f px)", shifts.size(),
                              100 * shifts.front().share, shifts.front().pixels);
                phase = buf;
            }
            minDiffT = std::min(minDiffT, least);
            maxBeside = std::max(maxBeside, f.besideOutline);
        } else {
            minDiffG = std::min(minDiffG, least);
            minClear = std::min(minClear, f.clearance);
            minHatch = std::min(minHatch, f.smallestHatched);
        }
        const bool texture = it.series == Series::Texture;
        // Clearance is floored to whole pixels, and a smallest hatched size of 99 or more is shown
        // as '-'. The strings from to_string live until the end of this full expression, so their
        // c_str pointers stay valid while snprintf runs.
        std::snprintf(
            line, sizeof line,
            "| %d | %s | %.2f | %.2f | %.2f (%d) | %.2f | %.2f | %s | %s | %.1f%% | %s | "
            "%s |\n",
            it.task, it.layout.c_str(), d.rules, d.traced, d.traps, d.trapCount, d.fineness,
            it.difficulty,
            texture ? "-" : (std::to_string(static_cast<int>(std::floor(f.clearance)))).c_str(),
            texture || f.smallestHatched >= 99 ? "-" : std::to_string(f.smallestHatched).c_str(),
            100 * least, phase.c_str(), texture ? std::to_string(f.besideOutline).c_str() : "-");
        out += line;
    }
    std::snprintf(line, sizeof line,
                  "\nOver the bank: smallest clearance %.1f px (at least %.0f); smallest hatched "
                  "object %d px (at least %d); least difference of a wrong patch %.1f%% (at least "
                  "%.0f%%), of a wrong option %.1f%% (at least %.0f%%); longest line beside a "
                  "hole's outline %d px (at most %d).\n",
                  minClear, kMinClearance, minHatch, kMinHatched, 100 * minDiffT,
                  100 * kMinPatchDifference, 100 * minDiffG, 100 * kMinOptionDifference, maxBeside,
                  kMaxBesideOutline);
    out += line;
    return out;
}

std::string QualityReport(const std::vector<Item>& bank, int samples) {
    std::string out;
    char line[512];
    const std::vector<std::pair<const char*, double (*)(const Item&)>> heuristics = {
        {"rarest value", RarestValue}, {"commonest value", CommonestValue},
        {"copy left", CopyLeft},       {"copy up", CopyUp},
        {"middle value", MiddleValue}, {"avoid copies", AvoidCopies}};

    out += "### The bank\n\n";
    // Tasks up to 24 have six options and later ones eight, hence the chance levels of 1/6 and 1/8
    // in the row.
    Tally vote6, vote8;
    for (const Item& it : bank)
        (it.task <= 24 ? vote6 : vote8).Add(MajorityVote(it));
    std::snprintf(line, sizeof line,
                  "| options-only majority vote | tasks 1-24: %s (chance 16.7%%) | tasks 25-60: %s "
                  "(chance 12.5%%) |\n",
                  Pct(vote6.Mean()).c_str(), Pct(vote8.Mean()).c_str());
    out += "| check | result | result |\n|---|---|---|\n" + std::string(line);
    for (const auto& [name, f] : heuristics) {
        // t covers tasks 25-60, which the limit applies to; t2 reports tasks 13-24 alongside.
        Tally t, t2;
        for (const Item& it : bank) {
            if (it.task >= 25)
                t.Add(f(it));
            if (it.task >= 13 && it.task <= 24)
                t2.Add(f(it));
        }
        std::snprintf(line, sizeof line,
                      "| heuristic: %s | tasks 25-60: %s (limit 22.5%%) | tasks 13-24: %s |\n",
                      name, Pct(t.Mean()).c_str(), Pct(t2.Mean()).c_str());
        out += line;
    }
    // Key positions.
    std::map<int, int> first, second;
    // run counts consecutive bank items with the same key position, in bank order. The
    // per-position counts are split at task 24, like the vote.
    int run = 1, longest = 1;
    for (std::size_t i = 0; i < bank.size(); ++i) {
        (bank[i].task <= 24 ? first : second)[bank[i].answer]++;
        if (i > 0) {
            run = bank[i].answer == bank[i - 1].answer ? run + 1 : 1;
            longest = std::max(longest, run);
        }
    }
    std::string positions1, positions2;
    for (const auto& [k, n] : first)
        positions1 += std::to_string(k) + ":" + std::to_string(n) + " ";
    for (const auto& [k, n] : second)
        positions2 += std::to_string(k) + ":" + std::to_string(n) + " ";
    std::snprintf(line, sizeof line, "| key positions | 1-24: %s| 25-60: %s|\n", positions1.c_str(),
                  positions2.c_str());
    out += line;
    std::snprintf(line, sizeof line, "| longest run of one key position | %d | |\n", longest);
    out += line;
    std::vector<double> task, difficulty;
    bool monotone = true;
    for (std::size_t i = 0; i < bank.size(); ++i) {
        task.push_back(bank[i].task);
        difficulty.push_back(bank[i].difficulty);
        // Only neighbours in the same series, grid and block of twelve tasks are compared. (task -
        // 1) / 12 puts tasks 1-12 in block 0 and tasks 13-24 in block 1, so a drop between tasks
        // 12 and 13 is allowed.
        if (i > 0 && bank[i].series == bank[i - 1].series && bank[i].grid == bank[i - 1].grid &&
            (bank[i].task - 1) / 12 == (bank[i - 1].task - 1) / 12 &&
            bank[i].difficulty < bank[i - 1].difficulty) {
            monotone = false;
        }
    }
    std::snprintf(line, sizeof line,
                  "| predicted difficulty | non-decreasing within each series: %s | Spearman rho "
                  "with the task number: %.3f |\n",
                  monotone ? "yes" : "NO", Spearman(task, difficulty));
    out += line;
    std::string series;
    // Summarises each complete block of twelve consecutive bank entries by its first and last
    // difficulty; the test i + 11 < size drops a trailing partial block.
    for (std::size_t i = 0; i + 11 < bank.size(); i += 12) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s%d-%d: %.2f to %.2f", i ? "; " : "", bank[i].task,
                      bank[i + 11].task, bank[i].difficulty, bank[i + 11].difficulty);
        series += buf;
    }
    out += "| predicted difficulty by series (first to last) | " + series + " | |\n";

    out += PerItemReport(bank);
    out += "\n### " + std::to_string(samples) + " generated items per template\n\n";
    out +=
        "| template (task) | majority vote | rarest | commonest | copy left | copy up | middle | "
        "avoid copies |\n|---|---|---|---|---|---|---|---|\n";
    const auto designs = DesignsInTaskOrder();
    Tally all6, all8;
    std::vector<Tally> allH(heuristics.size());
    double worstVote = 0;
    for (std::size_t s = 0; s < designs.size(); ++s) {
        Tally vote;
        std::vector<Tally> h(heuristics.size());
        // Templates come in task order, so the first 24 get six options and the rest eight.
        const int options = s < 24 ? 6 : 8;
        for (int k = 0; k < samples; ++k) {
            // Cycling the key through 1..options puts it at every position equally often when
            // samples is a multiple of options. Example: 12 samples with 6 options give each
            // position twice.
            const int key = 1 + k % options;
            // The seed (s + 1) * 100000000 + k * 7919 differs for every template and sample as
            // long as k * 7919 stays below 100000000, that is for k up to 12627.
            const Item it =
                MakeItem(designs[s], static_cast<int>(s) + 1, key,
                         (s + 1) * 100000000ull + static_cast<std::uint64_t>(k) * 7919, false);
            vote.Add(MajorityVote(it));
            (s < 24 ? all6 : all8).Add(MajorityVote(it));
            // Heuristics are not computed for texture templates, and their columns read '-'. allH
            // takes only templates from 25 on, matching the summary line.
            if (designs[s].series != Series::Texture) {
                for (std::size_t j = 0; j < heuristics.size(); ++j) {
                    const double x = heuristics[j].second(it);
                    h[j].Add(x);
                    if (s >= 24)
                        allH[j].Add(x);
                }
            }
        }
        // This is the distance of the template's mean vote from chance. Example: a mean of 0.2
        // with six options is 0.2 - 0.1667, or 3.3 points.
        worstVote = std::max(worstVote, std::abs(vote.Mean() - 1.0 / options));
        std::string row =
            "| " + std::to_string(s + 1) + " " + designs[s].layout + " | " + Pct(vote.Mean());
        for (const Tally& t : h)
            row += " | " + (designs[s].series == Series::Texture ? "-" : Pct(t.Mean()));
        out += row + " |\n";
    }
    std::snprintf(line, sizeof line,
                  "\nMajority vote over all samples: tasks 1-24 %s, tasks 25-60 %s; largest "
                  "distance of one template from chance: %.1f points.\n",
                  Pct(all6.Mean()).c_str(), Pct(all8.Mean()).c_str(), 100 * worstVote);
    out += line;
    out += "Heuristics over all samples of templates 25-60:";
    for (std::size_t j = 0; j < heuristics.size(); ++j) {
        out += std::string(j ? "," : "") + " " + heuristics[j].first + " " + Pct(allH[j].Mean());
    }
    out += ".\n";
    return out;
}

}  // namespace itemgen
