#include "Generate.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>

#include "Solve.h"

namespace itemgen {

namespace {

using Values = std::vector<int>;  // one attribute over the grid, reading order, missing cell last

std::vector<int> Pool(const std::string& attr) {
    if (attr == "shape")
        return {0, 1, 2, 3, 4, 5, 6};
    if (attr == "oshape")
        return {0, 2, 4, 5};  // roomy outlines: circle, square, pentagon, hexagon
    if (attr == "count")
        return {1, 2, 3, 4, 5, 6, 7};
    std::vector<int> all;
    for (int v = MinValue(attr); v <= MaxValue(attr); ++v)
        all.push_back(v);
    return all;
}

int RandomMask(Rng& rng, int bits, int minOn, int maxOn) {
    const int on = rng.Between(minOn, maxOn);
    std::vector<int> order(static_cast<std::size_t>(bits));
    for (int i = 0; i < bits; ++i)
        order[static_cast<std::size_t>(i)] = i;
    rng.Shuffle(order);
    int m = 0;
    for (int i = 0; i < on; ++i)
        m |= 1 << order[static_cast<std::size_t>(i)];
    return m;
}

Values Transpose(const Values& v, int grid) {
    Values t(v.size());
    for (int r = 0; r < grid; ++r) {
        for (int c = 0; c < grid; ++c) {
            t[static_cast<std::size_t>(c * grid + r)] = v[static_cast<std::size_t>(r * grid + c)];
        }
    }
    return t;
}

std::vector<int> Pick(Rng& rng, std::vector<int> pool, int n) {
    rng.Shuffle(pool);
    pool.resize(static_cast<std::size_t>(n));
    return pool;
}

Values Grid3(const Rule& rule, Rng& rng) {
    const std::string& a = rule.attr;
    const int bits = a == "pmask" ? 9 : 8;
    Values v(9);
    auto set = [&](int r, int c, int value) { v[static_cast<std::size_t>(r * 3 + c)] = value; };
    if (rule.kind == "constant") {
        const auto values = Pick(rng, Pool(a), 3);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                set(r, c, values[static_cast<std::size_t>(rule.step ? r : 0)]);
        }
    } else if (rule.kind == "progression") {
        const int d = rule.step;
        int lo = MinValue(a), hi = MaxValue(a);
        if (a == "count")
            hi = 7;
        for (int r = 0; r < 3; ++r) {
            std::vector<int> starts;
            for (int s = lo; s <= hi; ++s) {
                if (InDomain(a, s + 2 * d) && s + 2 * d >= lo && s + 2 * d <= hi)
                    starts.push_back(s);
            }
            const int s =
                starts[static_cast<std::size_t>(rng.Below(static_cast<int>(starts.size())))];
            for (int c = 0; c < 3; ++c)
                set(r, c, s + c * d);
        }
    } else if (rule.kind == "distribution3") {
        const auto values = Pick(rng, Pool(a), 3);
        const int shift = rng.Between(1, 2);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                set(r, c, values[static_cast<std::size_t>((c + r * shift) % 3)]);
        }
    } else if (rule.kind == "add" || rule.kind == "sub") {
        for (int r = 0; r < 3; ++r) {
            if (rule.kind == "add") {
                const int x = rng.Between(1, 5);
                const int y = rng.Between(1, 8 - x);
                set(r, 0, x);
                set(r, 1, y);
                set(r, 2, x + y);
            } else {
                const int x = rng.Between(3, 9);
                const int y = rng.Between(1, x - 1);
                set(r, 0, x);
                set(r, 1, y);
                set(r, 2, x - y);
            }
        }
    } else if (rule.kind == "or" || rule.kind == "and" || rule.kind == "xor") {
        for (int r = 0; r < 3; ++r) {
            int x = 0, y = 0, z = 0;
            do {
                if (rule.kind == "or") {
                    x = RandomMask(rng, bits, 1, 3);
                    y = RandomMask(rng, bits, 1, 3);
                    z = x | y;
                } else if (rule.kind == "and") {
                    x = RandomMask(rng, bits, 3, 5);
                    y = RandomMask(rng, bits, 3, 5);
                    z = x & y;
                } else {
                    x = RandomMask(rng, bits, 2, 4);
                    y = RandomMask(rng, bits, 2, 4);
                    z = x ^ y;
                }
            } while (z == 0 || x == y || z == x || z == y);
            set(r, 0, x);
            set(r, 1, y);
            set(r, 2, z);
        }
    } else if (rule.kind == "irrelevant") {
        const auto values = Pick(rng, Pool(a), 3);
        for (int& x : v)
            x = values[static_cast<std::size_t>(rng.Below(3))];
    } else {
        throw std::runtime_error("no 3 x 3 generator for " + rule.kind);
    }
    return rule.dir == "col" ? Transpose(v, 3) : v;
}

Values Grid2(const Rule& rule, Rng& rng) {
    const std::string& a = rule.attr;
    const AttrType type = TypeOf(a);
    Values v(4);
    if (rule.kind == "constant") {
        const auto values = Pick(rng, Pool(a), 2);
        v = {values[0], values[0], values[1], values[1]};
    } else if (rule.kind == "change") {
        const int d = rule.step;
        if (type == AttrType::Nominal) {
            const auto values = Pick(rng, Pool(a), 2);
            v = {values[0], values[1], values[0], values[1]};
        } else if (type == AttrType::Set) {
            const int m = rng.Below(2);
            v = {m, m ^ 1, m, m ^ 1};
        } else if (type == AttrType::Cyclic) {
            const int b = rng.Below(8);
            v = {b, (b + d) % 8, b, (b + d) % 8};
        } else {
            std::vector<int> bases;
            const int hi = a == "count" ? 6 : MaxValue(a);
            for (int b = MinValue(a); b <= hi; ++b) {
                if (b + d >= MinValue(a) && b + d <= hi)
                    bases.push_back(b);
            }
            // The same start in both rows: the attribute changes along the row only.
            const int b =
                bases[static_cast<std::size_t>(rng.Below(static_cast<int>(bases.size())))];
            v = {b, b + d, b, b + d};
        }
    } else if (rule.kind == "add" || rule.kind == "sub") {
        int base = 0, x = 0, y = 0;
        do {
            if (rule.kind == "add") {
                base = RandomMask(rng, 8, 1, 2);
                x = RandomMask(rng, 8, 1, 2) & ~base;
                y = RandomMask(rng, 8, 1, 2) & ~base & ~x;
            } else {
                base = RandomMask(rng, 8, 5, 6);
                x = RandomMask(rng, 8, 1, 2) & base;
                y = RandomMask(rng, 8, 1, 2) & base & ~x;
            }
        } while (x == 0 || y == 0);
        if (rule.kind == "add") {
            v = {base, base | x, base | y, base | x | y};
        } else {
            v = {base, base & ~x, base & ~y, base & ~x & ~y};
        }
    } else {
        throw std::runtime_error("no 2 x 2 generator for " + rule.kind);
    }
    return rule.dir == "col" ? Transpose(v, 2) : v;
}

// How people go wrong on an attribute, most telling first.
std::vector<int> WrongValues(const std::string& attr, const Rule* rule, const Values& g, int grid,
                             Rng& rng) {
    const int n = grid * grid;
    const int correct = g[static_cast<std::size_t>(n - 1)];
    const int left = g[static_cast<std::size_t>(n - 2)];
    const int up = g[static_cast<std::size_t>(n - 1 - grid)];
    std::vector<int> c;
    const std::string kind = rule ? rule->kind : "fixed";
    if (grid == 3) {
        const int x = g[6];
        const int y = g[7];
        const int d = rule ? rule->step : 0;
        if (kind == "progression") {
            c = {correct + d, left, up, correct - 2 * d, correct + 2 * d};
        } else if (kind == "distribution3" || kind == "constant") {
            c = {left, up, g[4], g[0]};
        } else if (kind == "add") {
            c = {x, y, x - y, correct + 1, correct - 1};
        } else if (kind == "sub") {
            c = {x, y, x + y, correct + 1, correct - 1};
        } else if (kind == "or" || kind == "and" || kind == "xor") {
            c = {x | y, x & y, x ^ y, x, y, up};
        }
    } else {
        const int a = g[0];
        const int b = g[1];
        const int cc = g[2];
        const int d = rule ? rule->step : 0;
        if (kind == "change") {
            if (TypeOf(attr) == AttrType::Cyclic) {
                c = {cc, (correct + d) % 8, (correct + 4) % 8, b, a};
            } else if (TypeOf(attr) == AttrType::Set) {
                c = {cc, b};
            } else {
                c = {cc, correct + d, b, a, correct - 2 * d};
            }
        } else if (kind == "constant") {
            c = {b, a, up, left};
        } else if (kind == "add" || kind == "sub") {
            c = {b, cc, b ^ cc, b & cc, b | cc, a};
        }
    }
    // Nearby or other plausible values when the error models run out.
    std::vector<int> extra = Pool(attr);
    rng.Shuffle(extra);
    if (TypeOf(attr) == AttrType::Ordinal) {
        std::stable_sort(extra.begin(), extra.end(), [&](int p, int q) {
            return std::abs(p - correct) < std::abs(q - correct);
        });
    }
    std::vector<int> out;
    for (int v : c) {
        if (v != correct && InDomain(attr, v) &&
            std::find(out.begin(), out.end(), v) == out.end()) {
            out.push_back(v);
        }
    }
    const std::size_t modelled = out.size();
    for (int v : extra) {
        if (v != correct && InDomain(attr, v) &&
            std::find(out.begin(), out.end(), v) == out.end()) {
            out.push_back(v);
        }
    }
    (void)modelled;
    return out;
}

struct Dim {
    std::string attr;
    std::vector<int> values;  // [0] is the correct value
};

int Frequency(const Values& g, int value) {
    return static_cast<int>(std::count(g.begin(), g.end() - 1, value));
}

// Chooses `k` wrong values, matching how often they appear among the visible cells to how often
// the correct value does, so that "pick the value rarest in the matrix" finds nothing.
std::vector<int> ChooseWrong(const std::vector<int>& candidates, const Values& g, int k, Rng& rng,
                             bool inOrder) {
    const int correct = g.back();
    const int fc = Frequency(g, correct);
    std::vector<int> chosen;
    if (inOrder) {
        for (int v : candidates) {
            if (static_cast<int>(chosen.size()) < k)
                chosen.push_back(v);
        }
        return chosen;
    }
    std::vector<int> equal, lower, higher;
    const std::size_t limit = std::min<std::size_t>(candidates.size(), 5);
    for (std::size_t i = 0; i < limit; ++i) {
        const int f = Frequency(g, candidates[i]);
        (f == fc ? equal : f < fc ? lower : higher).push_back(candidates[i]);
    }
    rng.Shuffle(equal);
    rng.Shuffle(lower);
    rng.Shuffle(higher);
    for (int v : equal) {
        if (static_cast<int>(chosen.size()) < k)
            chosen.push_back(v);
    }
    bool lowSide = rng.Below(2) == 0;
    while (static_cast<int>(chosen.size()) < k && (!lower.empty() || !higher.empty())) {
        auto& from = (lowSide && !lower.empty()) || higher.empty() ? lower : higher;
        chosen.push_back(from.back());
        from.pop_back();
        lowSide = !lowSide;
    }
    for (int v : candidates) {
        if (static_cast<int>(chosen.size()) >= k)
            break;
        if (std::find(chosen.begin(), chosen.end(), v) == chosen.end())
            chosen.push_back(v);
    }
    return chosen;
}

const Rule* RuleOf(const Design& design, const std::string& attr) {
    for (const Rule& r : design.rules) {
        if (r.attr == attr)
            return &r;
    }
    return nullptr;
}

bool TryGridItem(const Design& design, Rng& rng, int key, Item& item) {
    const int grid = design.grid;
    const int n = grid * grid;
    std::map<std::string, Values> grids;
    for (const Rule& r : design.rules) {
        grids[r.attr] = grid == 3 ? Grid3(r, rng) : Grid2(r, rng);
    }
    for (const auto& [attr, value] : design.fixed) {
        int v = value;
        if (v < 0) {
            const auto pool = Pool(attr);
            v = pool[static_cast<std::size_t>(rng.Below(static_cast<int>(pool.size())))];
        }
        grids[attr] = Values(static_cast<std::size_t>(n), v);
    }
    // Irrelevant attributes: the options all take one value seen in the matrix.
    std::vector<Attrs> cells(static_cast<std::size_t>(n));
    for (const auto& [attr, g] : grids) {
        for (int i = 0; i < n; ++i)
            cells[static_cast<std::size_t>(i)][attr] = g[static_cast<std::size_t>(i)];
    }
    Attrs answer = cells.back();
    for (const Rule& r : design.rules) {
        if (r.kind == "irrelevant") {
            answer[r.attr] = grids[r.attr][static_cast<std::size_t>(rng.Below(n - 1))];
        }
    }
    cells.pop_back();

    std::vector<std::string> ruleAttrs, fixedAttrs;
    for (const Rule& r : design.rules) {
        if (r.kind != "irrelevant")
            ruleAttrs.push_back(r.attr);
    }
    for (const auto& [attr, v] : design.fixed)
        fixedAttrs.push_back(attr);
    rng.Shuffle(ruleAttrs);
    rng.Shuffle(fixedAttrs);
    const int optionCount = grid == 2 ? 6 : 8;
    std::vector<std::pair<std::string, int>> plan;  // attribute, number of levels
    if (optionCount == 6) {
        std::vector<std::string> pool = ruleAttrs;
        pool.insert(pool.end(), fixedAttrs.begin(), fixedAttrs.end());
        if (pool.empty())
            return false;
        if (pool.size() == 1) {
            plan = {{pool[0], 6}};
        } else {
            plan = {{pool[0], 3}, {pool[1], 2}};
        }
    } else if (ruleAttrs.size() >= 3) {
        plan = {{ruleAttrs[0], 2}, {ruleAttrs[1], 2}, {ruleAttrs[2], 2}};
    } else if (ruleAttrs.size() == 2 && !fixedAttrs.empty() && rng.Below(3) != 0) {
        plan = {{ruleAttrs[0], 2}, {ruleAttrs[1], 2}, {fixedAttrs[0], 2}};
    } else if (ruleAttrs.size() == 2) {
        plan = {{ruleAttrs[0], 4}, {ruleAttrs[1], 2}};
    } else if (ruleAttrs.size() == 1 && fixedAttrs.size() >= 2) {
        plan = {{ruleAttrs[0], 2}, {fixedAttrs[0], 2}, {fixedAttrs[1], 2}};
    } else if (ruleAttrs.size() == 1 && !fixedAttrs.empty()) {
        plan = {{ruleAttrs[0], 4}, {fixedAttrs[0], 2}};
    } else if (ruleAttrs.size() == 1) {
        plan = {{ruleAttrs[0], 8}};
    } else {
        return false;
    }
    std::vector<Attrs> options;
    for (int attempt = 0; attempt < 12; ++attempt) {
        std::vector<Dim> dims;
        for (const auto& [attr, levels] : plan) {
            const Values& g = grids[attr];
            auto candidates = WrongValues(attr, RuleOf(design, attr), g, grid, rng);
            if (plan.size() == 1) {
                // Alone, a value seen in a cell makes the whole option a copy of it: allow one.
                bool copied = false;
                std::erase_if(candidates, [&](int v) {
                    const bool seen = std::find(g.begin(), g.end() - 1, v) != g.end() - 1;
                    if (seen && copied)
                        return true;
                    copied = copied || seen;
                    return false;
                });
            }
            if (static_cast<int>(candidates.size()) < levels - 1)
                return false;
            if (attempt > 0) {
                // The balanced choice made more than one copy of a cell: draw among the first few.
                const auto head =
                    candidates.begin() +
                    static_cast<std::ptrdiff_t>(std::min<std::size_t>(candidates.size(), 4));
                std::vector<int> front(candidates.begin(), head);
                rng.Shuffle(front);
                std::copy(front.begin(), front.end(), candidates.begin());
            }
            Dim d{attr, {g.back()}};
            for (int v : ChooseWrong(candidates, g, levels - 1, rng, attempt > 0))
                d.values.push_back(v);
            dims.push_back(d);
        }
        options = {answer};
        for (const Dim& d : dims) {
            std::vector<Attrs> next;
            for (const Attrs& o : options) {
                for (int v : d.values) {
                    Attrs x = o;
                    x[d.attr] = v;
                    next.push_back(x);
                }
            }
            options = next;
        }
        int copies = 0;
        for (const Attrs& o : options) {
            copies += std::find(cells.begin(), cells.end(), o) != cells.end() ? 1 : 0;
        }
        if (copies <= 1)
            break;
    }
    rng.Shuffle(options);
    const auto at = std::find(options.begin(), options.end(), answer);
    std::iter_swap(at, options.begin() + (key - 1));

    item.series = design.series;
    item.layout = design.layout;
    item.grid = grid;
    item.grey = design.grey;
    item.rules = design.rules;
    item.cells = cells;
    item.options = options;
    item.answer = key;
    return true;
}

constexpr int kHoleW = 120;
constexpr int kHoleH = 84;

// One option attribute set from a level of each factor; `shifts` and `tf` resolve the levels
// that leave their phase or transform to the seed.
Attrs TextureOption(const Attrs& a, const Attrs& b,
                    const std::array<std::pair<int, int>, 2>& shifts, int tf) {
    Attrs o = {{"var", 0}, {"tf", 0}, {"sc", 100}, {"dx", 0}, {"dy", 0}};
    for (const Attrs* level : {&a, &b}) {
        for (const auto& [name, value] : *level) {
            if (name == "cue")
                continue;
            if (name == "ph") {
                o["dx"] += shifts.at(static_cast<std::size_t>(value - 1)).first;
                o["dy"] += shifts.at(static_cast<std::size_t>(value - 1)).second;
            } else if (name == "tf") {
                o["tf"] = value < 0 ? tf : value;
            } else if (name == "dx" || name == "dy") {
                o[name] += value;
            } else {
                o[name] = value;
            }
        }
    }
    return o;
}

bool TryTextureItem(const Design& design, Rng& rng, int key, Item& item, bool pixels) {
    Attrs p = design.params;
    const std::string& k = design.layout;
    p["hx"] = rng.Between(90, 580 - kHoleW - 90);
    p["hy"] = rng.Between(60, 262 - kHoleH - 60);
    if (k == "boundary") {
        p["bx"] = p["hx"] + kHoleW / 2 + rng.Between(-10, 10);
        p["by"] = p["hy"] + kHoleH / 2;
    }
    if (k == "mirror")
        p["axis"] = p["hx"] + kHoleW / 2 + rng.Between(-12, 12);
    const int P = p.count("period") ? p["period"] : 16;
    std::vector<std::pair<int, int>> shifts = {
        {P / 2, 0},  {0, P / 2},  {P / 4, 0}, {0, P / 4},     {P / 2, P / 2},
        {-P / 3, 0}, {0, -P / 3}, {P, 0},     {0, P},         {-110, 0},
        {110, 0},    {0, -60},    {0, 60},    {P / 2, -P / 4}};
    rng.Shuffle(shifts);
    std::vector<int> transforms = {1, 2, 3, 4};
    rng.Shuffle(transforms);
    item.series = Series::Texture;
    item.layout = k;
    item.grid = 0;
    item.rules = design.rules;
    item.cells = {p};
    item.cells.insert(item.cells.end(), design.variants.begin(), design.variants.end());
    for (std::size_t i = 0; i + 1 < shifts.size(); ++i) {
        for (int tf : transforms) {
            std::vector<Attrs> options;
            for (const Attrs& a : design.levelsA) {
                for (const Attrs& b : design.levelsB)
                    options.push_back(TextureOption(a, b, {shifts[i], shifts[i + 1]}, tf));
            }
            const Attrs answer = options.front();
            rng.Shuffle(options);
            std::iter_swap(std::find(options.begin(), options.end(), answer),
                           options.begin() + (key - 1));
            item.options = options;
            item.answer = key;
            if (!pixels)
                return true;
            const Verdict v = Validate(item);
            if (v.Ok())
                return true;
            if (std::getenv("ITEMGEN_DEBUG")) {
                for (const auto& problem : v.problems)
                    std::fprintf(stderr, "%s: %s\n", k.c_str(), problem.c_str());
            }
        }
    }
    return false;
}

double RuleWeight(const Rule& r, Series series) {
    double w = 0;
    if (r.kind == "constant")
        w = r.step ? 0.3 : 0.1;
    if (r.kind == "change") {
        w = 0.8;
        if (r.attr == "count")
            w = 1.0;
        if (r.attr == "angle" || r.attr == "mirror")
            w = 1.2;
    }
    if (r.kind == "progression")
        w = std::abs(r.step) == 2 ? 1.2 : 1.0;
    if (r.kind == "distribution3")
        w = 1.4;
    if (r.kind == "add" || r.kind == "sub" || r.kind == "or" || r.kind == "and") {
        w = series == Series::Analogy ? 2.4 : 1.8;
    }
    if (r.kind == "xor")
        w = 2.2;
    if (r.kind == "irrelevant")
        w = 0.8;
    if (series == Series::Matrix && r.dir == "col")
        w += 0.3;
    return w;
}

Rule R(const char* attr, const char* kind, const char* dir = "row", int step = 0) {
    return Rule{attr, kind, dir, step};
}

Design Texture(const char* layout, Attrs params, Attrs features, std::vector<Attrs> variants,
               std::vector<Attrs> levelsA, std::vector<Attrs> levelsB) {
    Design s;
    s.series = Series::Texture;
    s.layout = layout;
    s.grid = 0;
    s.params = std::move(params);
    s.features = std::move(features);
    s.variants = std::move(variants);
    s.levelsA = std::move(levelsA);
    s.levelsB = std::move(levelsB);
    s.rules = {R("pattern", "texture", "both")};
    return s;
}

Design Grid(Series series, const char* layout, std::vector<Rule> rules, Attrs fixed,
            bool grey = false) {
    Design s;
    s.series = series;
    s.layout = layout;
    s.grid = series == Series::Analogy ? 2 : 3;
    s.rules = std::move(rules);
    s.fixed = std::move(fixed);
    s.grey = grey;
    return s;
}

}  // namespace

double PredictedDifficulty(const Design& s) {
    if (s.series == Series::Texture) {
        auto f = [&](const char* name) { return s.features.count(name) ? s.features.at(name) : 0; };
        const double pattern = 1.0 + 0.5 * (f("dirs") - 1) + 0.25 * f("diag") +
                               0.3 * f("offsetrows") + 0.8 * f("gradients") + 0.6 * f("boundary") +
                               0.6 * f("mirror");
        // How alike the wrong patches look: one that differs at a glance adds nothing; one
        // told apart only beside the surroundings or only by its alignment adds more. A patch
        // that differs in two ways is given away by the plainer one.
        auto cue = [](const Attrs& level) { return level.count("cue") ? level.at("cue") : 0; };
        constexpr std::array<double, 3> weight = {0.0, 0.25, 0.4};
        double options = 0;
        for (std::size_t i = 0; i < s.levelsA.size(); ++i) {
            for (std::size_t j = 0; j < s.levelsB.size(); ++j) {
                if (i == 0 && j == 0)
                    continue;
                int c = 2;
                if (i > 0)
                    c = std::min(c, cue(s.levelsA[i]));
                if (j > 0)
                    c = std::min(c, cue(s.levelsB[j]));
                options += weight.at(static_cast<std::size_t>(c));
            }
        }
        return pattern + options;
    }
    double d = s.series == Series::Analogy ? 2.5 : 4.0;
    bool several = false;
    bool outer = false;
    for (const Rule& r : s.rules) {
        d += RuleWeight(r, s.series);
        several = several || r.attr == "count" || r.attr == "lmask" || r.attr == "pmask" ||
                  r.attr == "pos";
        outer = outer || r.attr == "oshape";
    }
    if (s.series == Series::Matrix) {
        d += several ? 0.3 : 0.0;
        d += outer ? 0.5 : 0.0;
    }
    return d;
}

std::vector<Design> BankDesigns() {
    const Series A = Series::Analogy;
    const Series M = Series::Matrix;
    // Texture families by number, as the renderer's variants name them.
    enum Fam { kHStripes = 0, kDStripes = 1, kGrid = 4, kLattice = 6 };
    const Attrs same;
    auto lv = [](Attrs a, int cue) {
        a["cue"] = cue;
        return a;
    };
    std::vector<Design> textures = {
        // Tasks 1-3: every wrong patch is another orientation, family, spacing or dot size.
        Texture("hstripes", {{"period", 16}, {"thick", 6}}, {{"dirs", 1}},
                {{{"swap", 1}}, {{"fam", kDStripes}, {"period", 18}, {"thick", 7}}},
                {same, lv({{"var", 1}}, 0), lv({{"var", 2}}, 0)}, {same, lv({{"sc", 200}}, 0)}),
        Texture("dstripes", {{"period", 18}, {"thick", 7}}, {{"dirs", 1}, {"diag", 1}},
                {{{"flip", 1}}, {{"fam", kHStripes}, {"period", 16}, {"thick", 6}}},
                {same, lv({{"var", 1}}, 0), lv({{"var", 2}}, 0)}, {same, lv({{"sc", 50}}, 0)}),
        Texture("dots", {{"period", 18}, {"radius", 5}}, {{"dirs", 1}, {"offsetrows", 1}},
                {{{"radius", 8}}, {{"fam", kGrid}, {"period", 18}, {"thick", 4}}},
                {same, lv({{"var", 1}}, 0), lv({{"var", 2}}, 0)}, {same, lv({{"sc", 200}}, 0)}),
        // Tasks 4-6: one near miss, the answer's pattern out of phase.
        Texture("grid", {{"period", 20}, {"thick", 4}}, {{"dirs", 2}},
                {{{"fam", kLattice}}, {{"fam", kHStripes}}},
                {same, lv({{"var", 1}}, 0), lv({{"var", 2}}, 0)}, {same, lv({{"ph", 1}}, 2)}),
        Texture("lattice", {{"period", 20}, {"thick", 4}}, {{"dirs", 2}, {"diag", 1}},
                {{{"fam", kGrid}}, {{"one", 1}}}, {same, lv({{"var", 1}}, 0), lv({{"var", 2}}, 0)},
                {same, lv({{"ph", 1}}, 2)}),
        Texture("bricks", {{"period", 14}, {"thick", 4}}, {{"dirs", 2}, {"offsetrows", 1}},
                {{{"aligned", 1}}, {{"swap", 1}}}, {same, lv({{"var", 1}}, 0), lv({{"var", 2}}, 0)},
                {same, lv({{"ph", 1}}, 2)}),
        // Tasks 7-9: two near misses, patches from a denser and a sparser part of the gradient.
        Texture("vspacing", {{"period", 9}, {"grow", 2}, {"thick", 4}},
                {{"dirs", 1}, {"gradients", 1}}, {},
                {same, lv({{"dx", -120}}, 1), lv({{"dx", 120}}, 1)}, {same, lv({{"tf", 4}}, 0)}),
        Texture("hthick", {{"period", 16}, {"grow", 2}, {"y0", 16}},
                {{"dirs", 1}, {"gradients", 1}}, {},
                {same, lv({{"dy", -48}}, 1), lv({{"dy", 48}}, 1)}, {same, lv({{"tf", 4}}, 0)}),
        Texture("dotsize", {{"period", 22}, {"radius", 2}, {"radius2", 10}},
                {{"dirs", 2}, {"gradients", 1}}, {},
                {same, lv({{"dx", -88}}, 1), lv({{"dx", 88}}, 1)}, {same, lv({{"sc", 200}}, 0)}),
        // Tasks 10-12: two phase-only near misses and a turned or mirrored copy of each.
        Texture("twograd", {{"period", 24}, {"grow", 4}, {"radius", 3}, {"radius2", 11}},
                {{"dirs", 2}, {"gradients", 2}}, {},
                {same, lv({{"dx", -80}}, 1), lv({{"dy", 60}}, 1)}, {same, lv({{"tf", 4}}, 0)}),
        Texture("boundary", {{"period", 14}, {"thick", 5}, {"slope", 6}},
                {{"dirs", 2}, {"diag", 1}, {"boundary", 1}}, {},
                {same, lv({{"ph", 1}}, 2), lv({{"ph", 2}}, 2)}, {same, lv({{"tf", -1}}, 1)}),
        Texture("mirror", {{"period", 18}, {"thick", 3}, {"grow", 45}},
                {{"dirs", 2}, {"diag", 1}, {"mirror", 1}, {"gradients", 1}}, {},
                {same, lv({{"ph", 1}}, 2), lv({{"ph", 2}}, 2)}, {same, lv({{"tf", -1}}, 1)}),
    };
    std::vector<Design> analogies = {
        Grid(A, "object", {R("size", "change", "row", -2), R("shape", "constant", "row", 1)},
             {{"fill", 0}}),
        Grid(A, "object", {R("fill", "change", "row", 3), R("shape", "constant", "row", 1)},
             {{"size", 3}}),
        Grid(A, "object", {R("shape", "change", "row"), R("fill", "constant", "row", 1)},
             {{"size", 3}}),
        Grid(A, "object", {R("size", "change", "row", -2), R("fill", "change", "col", 2)},
             {{"shape", -1}}),
        Grid(A, "object", {R("shape", "change", "row"), R("size", "change", "col", -2)},
             {{"fill", -1}}),
        Grid(A, "group", {R("count", "change", "row", 2), R("shape", "change", "col")},
             {{"fill", 3}, {"size", 3}}),
        Grid(A, "object", {R("angle", "change", "row", 2), R("fill", "change", "col", 3)},
             {{"shape", 8}, {"size", 4}}),
        Grid(A, "object", {R("mirror", "change", "row"), R("size", "change", "col", -2)},
             {{"shape", 8}, {"fill", 2}}),
        Grid(A, "object",
             {R("angle", "change", "row", 2), R("size", "change", "col", -2),
              R("fill", "constant", "row", 1)},
             {{"shape", 7}}),
        Grid(A, "lines", {R("lmask", "add", "row")}, {}),
        Grid(A, "lines", {R("lmask", "sub", "row")}, {}),
        Grid(A, "group",
             {R("count", "change", "row", 2), R("fill", "change", "col", 2),
              R("shape", "change", "row")},
             {{"size", 3}}, true),
    };
    std::vector<Design> matrices1 = {
        Grid(M, "object", {R("fill", "progression", "row", 1)}, {{"shape", -1}, {"size", 3}}, true),
        Grid(M, "object", {R("size", "progression", "row", 1)}, {{"shape", -1}, {"fill", 0}}),
        Grid(M, "object", {R("shape", "distribution3")}, {{"size", 3}, {"fill", -1}}),
        Grid(M, "group", {R("count", "progression", "row", 1)},
             {{"shape", -1}, {"fill", 3}, {"size", 3}}),
        Grid(M, "object", {R("size", "progression", "row", -1), R("shape", "constant", "row", 1)},
             {{"fill", 2}}),
        Grid(M, "object", {R("shape", "distribution3"), R("size", "progression", "row", 1)},
             {{"fill", -1}}),
        Grid(M, "object", {R("fill", "distribution3"), R("size", "progression", "row", -1)},
             {{"shape", -1}}),
        Grid(M, "group", {R("count", "progression", "row", 1), R("shape", "distribution3")},
             {{"fill", 3}, {"size", 3}}),
        Grid(M, "object", {R("shape", "distribution3"), R("fill", "distribution3")}, {{"size", 3}}),
        Grid(M, "group", {R("count", "progression", "row", 2), R("fill", "distribution3")},
             {{"shape", -1}, {"size", 3}}),
        Grid(M, "object", {R("size", "distribution3"), R("shape", "distribution3", "col")},
             {{"fill", -1}}),
        Grid(M, "object", {R("fill", "progression", "col", 1), R("shape", "distribution3")},
             {{"size", 3}}),
    };
    std::vector<Design> matrices2 = {
        Grid(M, "group", {R("count", "add"), R("shape", "constant", "row", 1)},
             {{"fill", 3}, {"size", 3}}),
        Grid(M, "nested", {R("lmask", "or"), R("oshape", "constant", "row", 1)}, {}),
        Grid(M, "nested", {R("lmask", "and"), R("oshape", "distribution3")}, {}),
        Grid(M, "object", {R("pos", "progression", "row", 1), R("shape", "distribution3")},
             {{"fill", 3}, {"size", 4}}),
        Grid(M, "group", {R("count", "sub"), R("fill", "distribution3")},
             {{"shape", -1}, {"size", 3}}),
        Grid(M, "nested", {R("lmask", "or", "col"), R("oshape", "distribution3")}, {}),
        Grid(M, "nested", {R("pmask", "or"), R("oshape", "constant", "row", 1)}, {}),
        Grid(M, "group",
             {R("count", "add", "col"), R("shape", "distribution3"),
              R("fill", "constant", "row", 1)},
             {{"size", 3}}),
        Grid(M, "object",
             {R("pos", "progression", "col", 1), R("shape", "distribution3"),
              R("fill", "distribution3", "col")},
             {{"size", 4}}),
        Grid(M, "nested", {R("lmask", "and", "col"), R("oshape", "distribution3")}, {}),
        Grid(M, "nested", {R("pmask", "or", "col"), R("oshape", "distribution3")}, {}),
        Grid(M, "group",
             {R("count", "add"), R("shape", "distribution3", "col"), R("fill", "distribution3")},
             {{"size", 3}}),
    };
    std::vector<Design> matrices3 = {
        Grid(M, "nested",
             {R("oshape", "distribution3"), R("shape", "distribution3", "col"),
              R("fill", "constant", "row", 1)},
             {{"size", 4}}),
        Grid(M, "nested",
             {R("oshape", "distribution3"), R("count", "progression", "col", 1),
              R("shape", "constant", "col", 1)},
             {{"fill", 3}, {"size", 4}}),
        Grid(M, "nested", {R("pmask", "xor"), R("oshape", "distribution3", "col")}, {}),
        Grid(M, "nested", {R("lmask", "xor"), R("oshape", "distribution3")}, {}),
        Grid(M, "nested",
             {R("oshape", "distribution3", "col"), R("shape", "distribution3"),
              R("fill", "progression", "row", 1)},
             {{"size", 4}}),
        Grid(M, "nested",
             {R("oshape", "constant", "row", 1), R("shape", "distribution3"),
              R("count", "progression", "col", 1), R("fill", "irrelevant")},
             {{"size", 4}}),
        Grid(M, "nested", {R("pmask", "xor", "col"), R("oshape", "distribution3")}, {}),
        Grid(M, "nested", {R("lmask", "xor", "col"), R("oshape", "distribution3")}, {}),
        Grid(M, "nested",
             {R("oshape", "distribution3"), R("shape", "distribution3", "col"),
              R("fill", "progression", "col", 1), R("size", "irrelevant")},
             {}),
        Grid(M, "nested",
             {R("oshape", "distribution3", "col"), R("count", "add"), R("shape", "distribution3"),
              R("fill", "irrelevant")},
             {{"size", 4}}),
        Grid(M, "nested",
             {R("oshape", "distribution3", "col"), R("shape", "distribution3"),
              R("fill", "distribution3", "col"), R("count", "progression", "row", 1)},
             {{"size", 4}}),
        Grid(M, "nested",
             {R("oshape", "distribution3"), R("shape", "distribution3", "col"),
              R("fill", "distribution3"), R("size", "irrelevant")},
             {}),
    };
    std::vector<Design> bank;
    for (auto* series : {&textures, &analogies, &matrices1, &matrices2, &matrices3}) {
        std::stable_sort(series->begin(), series->end(), [](const Design& a, const Design& b) {
            return PredictedDifficulty(a) < PredictedDifficulty(b);
        });
        bank.insert(bank.end(), series->begin(), series->end());
    }
    if (!bank[23].grey || !bank[24].grey) {
        throw std::runtime_error("the shaded designs must land on tasks 24 and 25");
    }
    return bank;
}

std::vector<int> KeyPositions(std::uint64_t seed) {
    Rng rng(seed);
    for (;;) {
        std::vector<int> first, second;
        for (int v = 1; v <= 6; ++v) {
            for (int i = 0; i < 4; ++i)
                first.push_back(v);
        }
        std::vector<int> extra = {1, 2, 3, 4, 5, 6, 7, 8};
        rng.Shuffle(extra);
        for (int v = 1; v <= 8; ++v) {
            for (int i = 0; i < 4; ++i)
                second.push_back(v);
        }
        for (int i = 0; i < 4; ++i)
            second.push_back(extra[static_cast<std::size_t>(i)]);
        rng.Shuffle(first);
        rng.Shuffle(second);
        std::vector<int> all = first;
        all.insert(all.end(), second.begin(), second.end());
        bool ok = true;
        for (std::size_t i = 2; i < all.size() && ok; ++i) {
            ok = !(all[i] == all[i - 1] && all[i] == all[i - 2]);
        }
        if (ok)
            return all;
    }
}

Item MakeItem(const Design& design, int task, int key, std::uint64_t seed, bool pixels) {
    for (std::uint64_t s = seed; s < seed + 100000; ++s) {
        Rng rng(s);
        Item item;
        const bool built = design.series == Series::Texture
                               ? TryTextureItem(design, rng, key, item, pixels)
                               : TryGridItem(design, rng, key, item);
        if (!built)
            continue;
        item.task = task;
        item.seed = s;
        item.difficulty = PredictedDifficulty(design);
        if (design.series == Series::Texture)
            return item;  // validated while it was built
        const Verdict v = pixels ? Validate(item) : SolveSymbolic(item);
        if (v.Ok())
            return item;
        if (std::getenv("ITEMGEN_DEBUG") && s < seed + 5) {
            for (const auto& p : v.problems)
                std::fprintf(stderr, "task %d seed %llu: %s\n", task,
                             static_cast<unsigned long long>(s), p.c_str());
        }
    }
    throw std::runtime_error("no valid item for task " + std::to_string(task));
}

std::vector<Item> MakeBank() {
    const auto designs = BankDesigns();
    const auto keys = KeyPositions(20240601);
    std::vector<Item> bank;
    for (int t = 1; t <= 60; ++t) {
        bank.push_back(MakeItem(designs[static_cast<std::size_t>(t - 1)], t,
                                keys[static_cast<std::size_t>(t - 1)],
                                static_cast<std::uint64_t>(t) * 1000003ull));
    }
    return bank;
}

}  // namespace itemgen
