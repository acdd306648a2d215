#include "Difficulty.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "Gates.h"

namespace itemgen {

namespace {

// What a texture asks the examinee to keep track of, as blind readers felt it: a lattice or a
// grid is read as one pattern; a gradient, where wrong patches are the pattern from elsewhere,
// is the hardest to read.
double TextureLoad(const std::string& layout) {
    static const std::map<std::string, double> load = {
        {"hstripes", 1.0}, {"dots", 1.3},     {"lattice", 1.0}, {"grid", 1.1},
        {"dstripes", 1.6}, {"boundary", 1.9}, {"bricks", 1.7},  {"dotsize", 2.0},
        {"mirror", 2.3},   {"twograd", 2.5},  {"hthick", 2.0},  {"vspacing", 2.0},
    };
    const auto it = load.find(layout);
    return it == load.end() ? 2.0 : it->second;
}

double RuleLoad(const Rule& r) {
    if (r.kind == "constant")
        return 0.2;
    if (r.kind == "change")
        return r.attr == "angle" || r.attr == "mirror" ? 1.1 : 0.8;
    if (r.kind == "progression")
        return 1.0;
    // Readers saw a distribution of three (a Latin square) at a glance, even three of them.
    if (r.kind == "distribution3")
        return 0.6;
    // Blind readers found AND and above all XOR of strokes or dots hardest.
    if (r.kind == "and")
        return 2.6;
    if (r.kind == "add" || r.kind == "sub" || r.kind == "or")
        return 1.6;
    if (r.kind == "xor")
        return 3.4;
    if (r.kind == "irrelevant")
        return 0.6;
    return 0;
}

// The value the rule gives the missing cell when its operation is applied to the line the rule
// does not name: the third column read as a row rule, or the bottom row read as a column rule.
std::optional<int> OtherDirection(const Rule& r, const std::vector<int>& v) {
    const int x = r.dir == "col" ? v[6] : v[2];
    const int y = r.dir == "col" ? v[7] : v[5];
    if (r.kind == "progression")
        return y + (y - x);
    if (r.kind == "add")
        return x + y;
    if (r.kind == "sub")
        return x - y;
    if (r.kind == "or")
        return x | y;
    if (r.kind == "and")
        return x & y;
    if (r.kind == "xor")
        return x ^ y;
    return std::nullopt;
}

// The values a neighbouring operation gives on the rule's own line.
std::vector<int> OtherOperations(const Rule& r, const std::vector<int>& v) {
    const int x = r.dir == "col" ? v[2] : v[6];
    const int y = r.dir == "col" ? v[5] : v[7];
    if (r.kind == "xor")
        return {x | y, x & y};
    if (r.kind == "or")
        return {x ^ y, x & y};
    if (r.kind == "and")
        return {x | y, x ^ y};
    if (r.kind == "add")
        return {x - y};
    if (r.kind == "sub")
        return {x + y};
    return {};
}

}  // namespace

Difficulty PredictDifficulty(const Item& item) {
    Difficulty d;
    const Figures f = Measure(item);
    // A wrong option told apart from the answer only by a small difference asks more of the
    // eye; plainly different ones ask nothing.
    const bool texture = item.series == Series::Texture;
    const double plain = texture ? 0.25 : 0.15;
    const double least = texture ? kMinPatchDifference : kMinOptionDifference;
    for (std::size_t i = 0; i < f.difference.size(); ++i) {
        if (static_cast<int>(i) + 1 == item.answer)
            continue;
        d.fineness += 0.2 * std::clamp((plain - f.difference[i]) / (plain - least), 0.0, 1.0);
    }
    if (texture) {
        d.rules = TextureLoad(item.layout);
        return d;
    }
    d.rules = item.series == Series::Analogy ? 1.2 : 2.2;
    int nonConstant = 0;
    bool nested = false, several = false;
    bool closing = false;
    for (const Rule& r : item.rules) {
        d.rules += RuleLoad(r);
        closing = closing || r.kind == "xor" || r.kind == "and";
        if (r.kind != "constant")
            ++nonConstant;
        nested = nested || r.attr == "oshape";
        several = several || r.attr == "count" || r.attr == "lmask" || r.attr == "pmask" ||
                  r.attr == "pos";
    }
    // Rules interact: each one beyond the first must be held in mind with the others.
    d.rules += 0.4 * std::max(0, nonConstant - 1);
    // Two changes at once along one direction of an analogy must both be made; one change each
    // way was solved at a glance.
    if (item.grid == 2) {
        int alongRow = 0;
        for (const Rule& r : item.rules)
            alongRow += r.kind == "change" && r.dir == "row" ? 1 : 0;
        d.rules += alongRow >= 2 ? 0.8 : 0.0;
        d.rules += alongRow >= 3 ? 0.8 : 0.0;
    }
    d.rules += nested ? 0.5 : 0.0;
    d.rules += several ? 0.3 : 0.0;
    if (item.grid != 3)
        return d;
    const Attrs answer = item.options.at(static_cast<std::size_t>(item.answer - 1));
    for (const Rule& r : item.rules) {
        if (r.kind == "constant" || r.kind == "irrelevant")
            continue;
        // Three cells to trace along each line; a column rule runs against the reading order.
        // Blind readers found an operation down the columns, with the row-wise reading as a lure,
        // among the hardest. A distribution of three reads the same both ways (a Latin square).
        const bool against = r.dir == "col" && r.kind != "distribution3";
        d.traced += 0.3 + (against ? 1.2 : 0.0);
        closing = closing || against;
        std::vector<int> v;
        for (const Attrs& c : item.cells)
            v.push_back(c.count(r.attr) ? c.at(r.attr) : -1);
        const int correct = answer.count(r.attr) ? answer.at(r.attr) : -1;
        std::set<int> lures;
        if (const auto o = OtherDirection(r, v); o && *o != correct)
            lures.insert(*o);
        for (int o : OtherOperations(r, v)) {
            if (o != correct)
                lures.insert(o);
        }
        for (const Attrs& o : item.options) {
            if (o == answer || !o.count(r.attr) || !lures.count(o.at(r.attr)))
                continue;
            Attrs rest = o;
            rest[r.attr] = correct;
            if (rest == answer)
                ++d.trapCount;
        }
    }
    d.traps = 0.35 * d.trapCount;
    // What blind readers found hardest closes the test: XOR, AND and operations down the columns
    // weigh more than any number of distributions of three, which readers see at a glance.
    d.rules += closing ? 4.0 : 0.0;
    return d;
}

}  // namespace itemgen
