/*
 * Checks that a generated item has one answer that follows from its cells and that it passes the
 * picture gates. For grid items, SolveSymbolic tries each rule of a fixed catalogue for every
 * attribute: over the rows, columns and diagonals of a 3x3 matrix, or through a few patterns on a
 * 2x2 one. It collects each fitting rule's prediction for the missing cell and requires the
 * predictions to agree and single out the key alone. Texture items are instead sampled pixel by
 * pixel inside the tag-shaped hole and compared with the pattern. Validate adds the Gates checks,
 * then the rendered and measured ones once earlier checks report nothing or every is set, and
 * gathers all problems in one Verdict.
 */
#include "Solve.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>

#include "Gates.h"
#include "Render.h"

namespace itemgen {

namespace {

using Line = std::array<int, 3>;  // cell indices 0..8 in reading order; 8 is the missing cell

// Builds four families of three lines, each family covering all nine cells once. Lines are read
// from the top row down, so the missing cell 8, in the bottom row, is always a line's third entry.
// Example: the diagonals are {0,4,8}, {1,5,6}, {2,3,7} and the anti-diagonals {0,5,7}, {1,3,8},
// {2,4,6}.
std::vector<std::pair<std::string, std::array<Line, 3>>> Families() {
    std::vector<std::pair<std::string, std::array<Line, 3>>> f;
    std::array<Line, 3> rows{}, cols{}, diag{}, anti{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = i * 3 + j;
            cols[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = j * 3 + i;
        }
    }
    // Diagonal families: lines of cells with equal (c - r) mod 3, or equal (r + c) mod 3,
    // read from the top row down.
    for (int k = 0; k < 3; ++k) {
        for (int r = 0; r < 3; ++r) {
            diag[static_cast<std::size_t>(k)][static_cast<std::size_t>(r)] = r * 3 + (r + k) % 3;
            // Adding 3 before the second % keeps the column non-negative, since % of a negative
            // number is negative in C++.
            anti[static_cast<std::size_t>(k)][static_cast<std::size_t>(r)] =
                r * 3 + ((k - r) % 3 + 3) % 3;
        }
    }
    f.push_back({"rows", rows});
    f.push_back({"columns", cols});
    f.push_back({"diagonals", diag});
    f.push_back({"anti-diagonals", anti});
    return f;
}

// apply is a plain function pointer, so the captureless lambdas below convert to it and take the
// step as an argument rather than capturing it.
struct LineRule {
    std::string name;
    // Predicts z from x, y, or nothing when the rule does not apply to x, y.
    std::optional<int> (*apply)(int x, int y, int step);
    int step;
};

// Builds the rule catalogue for one attribute. pos gets movement rules, and every attribute gets
// constant. Ordinal and cyclic attributes get progressions, cyclic ones also get rotations modulo
// 8, ordinal ones sum and difference, and set-valued ones bitwise OR, AND and XOR of two cells.
std::vector<LineRule> LineRules(const std::string& attr, AttrType type) {
    std::vector<LineRule> rules;
    if (attr == "pos") {
        // A small object that moves one place along its own row (or column) of the cell,
        // wrapping round within it.
        for (int d : {-1, 1}) {
            rules.push_back(
                {"moves along its row " + std::string(d > 0 ? "+" : "") + std::to_string(d),
                 [](int x, int y, int step) -> std::optional<int> {
                     // pos numbers nine places in a cell, with row x / 3 and column x % 3. The
                     // rule applies when x and y share a row and y's column is x's plus step,
                     // modulo 3; it then predicts one further step. Example with step 1: x = 5, y
                     // = 3 wraps round and gives 4.
                     if (x / 3 != y / 3 || ((y - x - step) % 3 + 3) % 3 != 0)
                         return std::nullopt;
                     return y / 3 * 3 + ((y % 3 + step) % 3 + 3) % 3;
                 },
                 d});
            rules.push_back(
                {"moves down its column " + std::string(d > 0 ? "+" : "") + std::to_string(d),
                 [](int x, int y, int step) -> std::optional<int> {
                     // Works the same way down a column. Example with step 1: x = 1 and y = 4 give
                     // 7.
                     if (x % 3 != y % 3 || ((y / 3 - x / 3 - step) % 3 + 3) % 3 != 0)
                         return std::nullopt;
                     return ((y / 3 + step) % 3 + 3) % 3 * 3 + y % 3;
                 },
                 d});
        }
    }
    rules.push_back({"constant",
                     [](int x, int y, int) -> std::optional<int> {
                         if (x != y)
                             return std::nullopt;
                         return x;
                     },
                     0});
    if (type == AttrType::Ordinal || type == AttrType::Cyclic) {
        for (int d : {-2, -1, 1, 2}) {
            rules.push_back({"progression " + std::string(d > 0 ? "+" : "") + std::to_string(d),
                             [](int x, int y, int step) -> std::optional<int> {
                                 // Progressions do not wrap, so z may leave the attribute's range;
                                 // Solve3x3 drops such predictions through InDomain. Example: 2, 3
                                 // with step 1 give 4.
                                 if (y - x != step)
                                     return std::nullopt;
                                 return y + step;
                             },
                             d});
        }
    }
    if (type == AttrType::Cyclic) {
        for (int d : {-2, -1, 1, 2}) {
            rules.push_back({"rotation " + std::to_string(d),
                             [](int x, int y, int step) -> std::optional<int> {
                                 // Differences are taken modulo 8: with step 1, x = 7 and y = 0
                                 // fit and give 1.
                                 if (((y - x - step) % 8 + 8) % 8 != 0)
                                     return std::nullopt;
                                 return ((y + step) % 8 + 8) % 8;
                             },
                             d});
        }
    }
    if (type == AttrType::Ordinal) {
        // Sum, difference and the set operations apply to any pair, so they fit only when they
        // reproduce the third cell of both complete lines.
        rules.push_back({"sum", [](int x, int y, int) -> std::optional<int> { return x + y; }, 0});
        rules.push_back(
            {"difference", [](int x, int y, int) -> std::optional<int> { return x - y; }, 0});
    }
    if (type == AttrType::Set) {
        rules.push_back({"OR", [](int x, int y, int) -> std::optional<int> { return x | y; }, 0});
        rules.push_back({"AND", [](int x, int y, int) -> std::optional<int> { return x & y; }, 0});
        rules.push_back({"XOR", [](int x, int y, int) -> std::optional<int> { return x ^ y; }, 0});
    }
    return rules;
}

// v holds the visible cells in reading order, and v[8] stays unused. A rule counts for a family
// only when it reproduces the third cell of both complete lines. Its prediction from the first two
// cells of the missing cell's line is then recorded as 'rule over family', if InDomain accepts it.
// Several rules and families may fit, and each adds its own prediction.
void Solve3x3(const std::string& attr, const std::array<int, 9>& v, AttrFinding& out) {
    const AttrType type = TypeOf(attr);
    for (const auto& [familyName, lines] : Families()) {
        std::size_t target = 0;
        // target is the index of the line that holds the missing cell.
        for (std::size_t i = 0; i < 3; ++i) {
            if (lines[i][2] == 8)
                target = i;
        }
        for (const LineRule& rule : LineRules(attr, type)) {
            bool fits = true;
            for (std::size_t i = 0; i < 3 && fits; ++i) {
                if (i == target)
                    continue;
                const auto& l = lines[i];
                const auto z = rule.apply(v[static_cast<std::size_t>(l[0])],
                                          v[static_cast<std::size_t>(l[1])], rule.step);
                fits = z && *z == v[static_cast<std::size_t>(l[2])];
            }
            if (!fits)
                continue;
            const auto& l = lines[target];
            const auto z = rule.apply(v[static_cast<std::size_t>(l[0])],
                                      v[static_cast<std::size_t>(l[1])], rule.step);
            if (z && InDomain(attr, *z)) {
                out.hypotheses.push_back(rule.name + " over " + familyName);
                out.predictions.push_back(*z);
            }
        }
        // Distribution of three: every line holds the same three different values.
        std::set<int> values;
        bool fits = true;
        for (std::size_t i = 0; i < 3 && fits; ++i) {
            if (i == target)
                continue;
            std::set<int> line;
            for (int c : lines[i])
                line.insert(v[static_cast<std::size_t>(c)]);
            fits = line.size() == 3 && (values.empty() || values == line);
            // Only two complete lines exist, so comparing each line with the previous one compares
            // the two with each other.
            values = line;
        }
        if (fits) {
            const int x = v[static_cast<std::size_t>(lines[target][0])];
            const int y = v[static_cast<std::size_t>(lines[target][1])];
            // If the target line's first two cells repeat a value or fall outside the set, no
            // prediction is made.
            if (x != y && values.count(x) && values.count(y)) {
                for (int z : values) {
                    if (z != x && z != y) {
                        out.hypotheses.push_back("distribution of three over " + familyName);
                        out.predictions.push_back(z);
                    }
                }
            }
        }
    }
}

// a, b and c are the top-left, top-right and bottom-left cells. Each rule predicts the
// bottom-right cell and is kept only if InDomain accepts it. Example, ordinal: a = 1, b = 3, c = 2
// give c + b - a = 4.
void Solve2x2(const std::string& attr, int a, int b, int c, AttrFinding& out) {
    const AttrType type = TypeOf(attr);
    auto add = [&](const std::string& name, int z) {
        if (InDomain(attr, z)) {
            out.hypotheses.push_back(name);
            out.predictions.push_back(z);
        }
    };
    if (a == b)
        add("constant along the row", c);
    if (a == c)
        add("constant down the column", b);
    if (type == AttrType::Ordinal)
        add("same change as in the first row", c + b - a);
    if (type == AttrType::Cyclic)
        add("same rotation as in the first row", ((c + b - a) % 8 + 8) % 8);
    if (type == AttrType::Set) {
        add("same parts changed as in the first row (XOR)", a ^ b ^ c);
        // A one-part attribute (mirrored or not) only flips; parts are added or removed only
        // in figures made of several parts.
        if (attr != "mirror") {
            // OR applies when a's parts all lie in both b and c, so the row and the column only
            // add parts; AND applies when b and c both lie within a. Example: a = 01, b = 11, c =
            // 101 in binary give 111.
            if ((a & ~b) == 0 && (a & ~c) == 0)
                add("both additions (OR)", b | c);
            if ((b & ~a) == 0 && (c & ~a) == 0)
                add("both removals (AND)", b & c);
        }
    }
}

// A declared rule is one of the hypotheses the solver found, over the lines it names.
bool RuleConfirmed(const Rule& r, const std::vector<AttrFinding>& findings) {
    // Maps the declared kind to the prefix of a hypothesis name. Irrelevant attributes are checked
    // as a distribution of three, and a pos progression as movement along rows or down columns. A
    // match needs both the prefix and the ' over rows' or ' over columns' ending, so findings over
    // diagonals never confirm a rule. An unknown kind leaves names empty and returns false.
    std::vector<std::string> names;
    if (r.kind == "constant")
        names = {"constant"};
    else if (r.kind == "progression")
        names = {r.attr == "pos"
                     ? (r.dir == "col" ? "moves down its column" : "moves along its row")
                     : "progression"};
    else if (r.kind == "distribution3" || r.kind == "irrelevant")
        names = {"distribution of three"};
    else if (r.kind == "add")
        names = {"sum"};
    else if (r.kind == "sub")
        names = {"difference"};
    else if (r.kind == "or" || r.kind == "and" || r.kind == "xor")
        names = {r.kind == "or" ? "OR" : r.kind == "and" ? "AND" : "XOR"};
    const std::string family = r.dir == "col" ? " over columns" : " over rows";
    for (const AttrFinding& f : findings) {
        if (f.attr != r.attr)
            continue;
        for (const std::string& h : f.hypotheses) {
            for (const std::string& n : names) {
                if (h.rfind(n, 0) == 0 && h.size() >= family.size() &&
                    h.compare(h.size() - family.size(), family.size(), family) == 0)
                    return true;
            }
        }
    }
    return false;
}

// Takes the union of attribute names over cells and options, so any attribute that appears
// anywhere gets solved.
std::set<std::string> AttrNames(const Item& item) {
    std::set<std::string> names;
    for (const Attrs& a : item.cells) {
        for (const auto& [k, v] : a)
            names.insert(k);
    }
    for (const Attrs& a : item.options) {
        for (const auto& [k, v] : a)
            names.insert(k);
    }
    return names;
}

// Counts differing pixels index by index; b must hold at least as many pixels as a.
int CountDiff(const Raster& a, const Raster& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.Pixels().size(); ++i) {
        n += a.Pixels()[i] != b.Pixels()[i] ? 1 : 0;
    }
    return n;
}

// The options must be a balanced design: each value of each varied attribute equally often, so
// the per-attribute majority of the patches points nowhere.
void CheckTextureBalance(const Item& item, Verdict& v) {
    const auto view = TextureOptionView(item);
    for (const auto& entry : view.front()) {
        const std::string& name = entry.first;
        std::map<int, int> counts;
        for (const Attrs& o : view)
            ++counts[o.at(name)];
        for (const auto& [value, n] : counts) {
            // Each count is compared with the count of the smallest value. With six patches,
            // values seen 2, 2, 2 times pass and 3, 2, 1 fail. The problem is reported once per
            // attribute.
            if (n != counts.begin()->second) {
                v.problems.push_back("texture option attribute " + name +
                                     " is not balanced over the patches");
                break;
            }
        }
    }
}

// Samples every option over a 120 by 84 box and keeps only the pixels inside the tag. The order is
// the same for each patch and for the truth, so the vectors compare element by element.
void ValidateTexture(const Item& item, Verdict& v) {
    const int n = static_cast<int>(item.options.size());
    std::vector<std::vector<bool>> patches;
    int holePixels = 0;
    for (int i = 0; i < n; ++i) {
        std::vector<bool> patch;
        for (int y = 0; y < 84; ++y) {
            for (int x = 0; x < 120; ++x) {
                if (!InsideTag(item, x, y))
                    continue;
                patch.push_back(PatchBlack(item, item.options[static_cast<std::size_t>(i)], x, y));
            }
        }
        holePixels = static_cast<int>(patch.size());
        patches.push_back(patch);
    }
    // The answer must be exactly the pattern that the hole cut away.
    const Attrs& p = item.cells.at(0);
    // hx and hy place the hole on the pattern, so the truth is the pattern read at the hole's
    // offset.
    const int hx = p.at("hx");
    const int hy = p.at("hy");
    std::vector<bool> truth;
    for (int y = 0; y < 84; ++y) {
        for (int x = 0; x < 120; ++x) {
            if (InsideTag(item, x, y))
                truth.push_back(TextureBlack(item, hx + x, hy + y));
        }
    }
    if (patches.at(static_cast<std::size_t>(item.answer - 1)) != truth) {
        v.problems.push_back("the answer patch does not continue the pattern");
    }
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            int diff = 0;
            for (std::size_t k = 0; k < truth.size(); ++k) {
                diff += patches[static_cast<std::size_t>(i)][k] !=
                        patches[static_cast<std::size_t>(j)][k];
            }
            // Pairs involving the answer need at least 5% of the hole's pixels to differ, pairs of
            // wrong patches 2%. Example: a 6000-pixel hole needs 300 and 120 pixels.
            const bool withAnswer = i == item.answer - 1 || j == item.answer - 1;
            const double share = static_cast<double>(diff) / holePixels;
            if (share < (withAnswer ? 0.05 : 0.02)) {
                v.problems.push_back("patches " + std::to_string(i + 1) + " and " +
                                     std::to_string(j + 1) + " differ on only " +
                                     std::to_string(diff) + " pixels");
            }
        }
    }
    if (item.options.size() != 6)
        v.problems.push_back("a texture item has six patches");
    CheckTextureBalance(item, v);
}

}  // namespace

// Missing keys default to 0, and sc to 100. dx and dy are packed into one phase value, dx * 10000
// + dy, so options share a phase when both shifts match. Example: dx = 3, dy = -2 gives 29998.
std::vector<Attrs> TextureOptionView(const Item& item) {
    std::vector<Attrs> view;
    auto get = [](const Attrs& o, const char* name, int fallback) {
        const auto it = o.find(name);
        return it == o.end() ? fallback : it->second;
    };
    for (const Attrs& o : item.options) {
        view.push_back({{"phase", get(o, "dx", 0) * 10000 + get(o, "dy", 0)},
                        {"tf", get(o, "tf", 0)},
                        {"sc", get(o, "sc", 100)},
                        {"var", get(o, "var", 0)}});
    }
    return view;
}

// -1 stands for a cell that lacks the attribute, so the rules treat it as a value of its own.
int CellValue(const Item& item, int cell, const std::string& attr) {
    const Attrs& a = item.cells.at(static_cast<std::size_t>(cell));
    const auto it = a.find(attr);
    return it == a.end() ? -1 : it->second;
}

Verdict SolveSymbolic(const Item& item) {
    Verdict v;
    const int n = item.grid * item.grid;
    // Counts are checked first, and a wrong count ends the check, because the solver indexes cells
    // by position.
    if (static_cast<int>(item.cells.size()) != n - 1) {
        v.problems.push_back("wrong number of visible cells");
        return v;
    }
    // 2x2 items have six options and 3x3 items eight.
    const std::size_t expected = item.grid == 2 ? 6 : 8;
    if (item.options.size() != expected) {
        v.problems.push_back("wrong number of options");
        return v;
    }
    for (const std::string& attr : AttrNames(item)) {
        AttrFinding f;
        f.attr = attr;
        // Only the first n - 1 entries are filled; on a 2x2 grid, values[0..2] are the top-left,
        // top-right and bottom-left cells.
        std::array<int, 9> values{};
        for (int i = 0; i < n - 1; ++i)
            values[static_cast<std::size_t>(i)] = CellValue(item, i, attr);
        if (item.grid == 3) {
            Solve3x3(attr, values, f);
        } else {
            Solve2x2(attr, values[0], values[1], values[2], f);
        }
        // Fitting rules that disagree make the attribute ambiguous. No fitting rule while the
        // cells vary means the variation is unexplained. No rule while the options differ leaves
        // nothing to choose between them.
        const std::set<int> distinct(f.predictions.begin(), f.predictions.end());
        if (distinct.size() > 1) {
            v.problems.push_back("attribute " + attr + " is ambiguous: " +
                                 std::to_string(distinct.size()) + " different predictions");
        }
        std::set<int> cellValues(values.begin(), values.begin() + (n - 1));
        if (distinct.empty() && cellValues.size() > 1) {
            v.problems.push_back("attribute " + attr + " varies over the cells without a rule");
        }
        if (distinct.empty()) {
            std::set<int> optionValues;
            for (const Attrs& o : item.options)
                optionValues.insert(o.count(attr) ? o.at(attr) : -1);
            if (optionValues.size() > 1) {
                v.problems.push_back("attribute " + attr +
                                     " follows no rule but options differ in it");
            }
        }
        v.findings.push_back(f);
    }
    // Declared rules are checked against the findings only for 3x3 items, the only ones whose
    // hypothesis names end in a family.
    if (item.grid == 3) {
        for (const Rule& r : item.rules) {
            if (!RuleConfirmed(r, v.findings))
                v.problems.push_back("the " + r.kind + " of " + r.attr + " over the " + r.dir +
                                     "s does not hold in the cells");
            if (r.kind == "irrelevant") {
                std::set<int> values;
                for (const Attrs& o : item.options)
                    values.insert(o.count(r.attr) ? o.at(r.attr) : -1);
                if (values.size() > 1)
                    v.problems.push_back("the options differ in irrelevant " + r.attr);
            }
        }
    }
    // An option fits when, for every attribute with predictions, its value (or -1 when absent)
    // equals the first prediction. Attributes without predictions are ignored.
    for (std::size_t i = 0; i < item.options.size(); ++i) {
        bool fits = true;
        for (const AttrFinding& f : v.findings) {
            if (f.predictions.empty())
                continue;
            const Attrs& o = item.options[i];
            const int value = o.count(f.attr) ? o.at(f.attr) : -1;
            fits = fits && value == f.predictions.front();
        }
        if (fits)
            v.fitting.push_back(static_cast<int>(i) + 1);
    }
    // Exactly one option may fit, and it must be the key.
    if (v.fitting != std::vector<int>{item.answer}) {
        v.problems.push_back("the fitting options are not exactly the key");
    }
    for (std::size_t i = 0; i < item.options.size(); ++i) {
        for (std::size_t j = i + 1; j < item.options.size(); ++j) {
            if (item.options[i] == item.options[j])
                v.problems.push_back("two options are the same");
        }
    }
    // At most one option may equal a visible cell in every attribute.
    int copies = 0;
    for (const Attrs& o : item.options) {
        copies += std::count(item.cells.begin(), item.cells.end(), o) > 0 ? 1 : 0;
    }
    if (copies > 1)
        v.problems.push_back("more than one option copies a visible cell");
    return v;
}

Verdict Validate(const Item& item, bool every) {
    // Texture items skip the symbolic solver. Measure and FigureProblems run only when the other
    // texture checks found nothing or every is set.
    if (item.series == Series::Texture) {
        Verdict v;
        ValidateTexture(item, v);
        for (const std::string& p : PhaseProblems(item))
            v.problems.push_back(p);
        for (const std::string& p : TextureReadingProblems(item))
            v.problems.push_back(p);
        for (const std::string& p : AmountProblems(item))
            v.problems.push_back(p);
        if (v.Ok() || every) {
            for (const std::string& p : FigureProblems(item, Measure(item)))
                v.problems.push_back(p);
        }
        return v;
    }
    Verdict v = SolveSymbolic(item);
    for (const std::string& p : AnalogyProblems(item))
        v.problems.push_back(p);
    for (const std::string& p : CrossedFigureProblems(item))
        v.problems.push_back(p);
    for (const std::string& p : CrowdedStrokeProblems(item))
        v.problems.push_back(p);
    for (const std::string& p : CountTotalProblems(item))
        v.problems.push_back(p);
    // Without every, an item that has already failed is returned before any option is rendered.
    if (!v.Ok() && !every)
        return v;
    // Options must look different, not only be described differently: at least 40 pixels
    // (a size step, a fill, a line) apart.
    std::vector<Raster> pictures;
    for (int i = 1; i <= static_cast<int>(item.options.size()); ++i) {
        pictures.push_back(RenderOption(item, i));
    }
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        for (std::size_t j = i + 1; j < pictures.size(); ++j) {
            const int diff = CountDiff(pictures[i], pictures[j]);
            if (diff < 40) {
                v.problems.push_back("options " + std::to_string(i + 1) + " and " +
                                     std::to_string(j + 1) + " differ on only " +
                                     std::to_string(diff) + " pixels");
            }
        }
    }
    // The figure-level gates run only on an item that passed everything above, unless every asks
    // for the full list.
    if (v.Ok() || every) {
        for (const std::string& p : FigureProblems(item, Measure(item)))
            v.problems.push_back(p);
        for (const std::string& p : ReadabilityProblems(item))
            v.problems.push_back(p);
        for (const std::string& p : SizeOnlyProblems(item))
            v.problems.push_back(p);
        for (const std::string& p : LineFigureProblems(item))
            v.problems.push_back(p);
        for (const std::string& p : JoinedStrokeProblems(item))
            v.problems.push_back(p);
        for (const std::string& p : ShadedProblems(item))
            v.problems.push_back(p);
        for (const std::string& p : SmallFillProblems(item))
            v.problems.push_back(p);
    }
    return v;
}

}  // namespace itemgen
