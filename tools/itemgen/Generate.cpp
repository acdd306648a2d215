#include "Generate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "Difficulty.h"
#include "Gates.h"
#include "Solve.h"

namespace itemgen {

namespace {

using Values = std::vector<int>;  // one attribute over the grid, reading order, missing cell last

// The design whose item is being built: its pools narrow the attributes' values.
thread_local const Design* g_design = nullptr;

std::vector<int> Pool(const std::string& attr) {
    if (g_design && g_design->pools.count(attr))
        return g_design->pools.at(attr);
    if (attr == "shape")
        return {0, 1, 2, 3, 4, 5, 6};
    if (attr == "oshape")
        return {0, 2, 4, 5};  // roomy outlines: circle, square, pentagon, hexagon
    if (attr == "count")
        return {1, 2, 3, 4, 5, 6, 7};
    if (attr == "fill")
        return {0, 2, 3};  // hatching (1) only where a design's objects are large enough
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

// A line figure a reader lists at a glance: few lines, at most two through its centre.
// In a 3 x 3 matrix no two of a figure's lines cross: strokes crossing at the centre were misread.
bool Legible(const std::string& attr, int m) {
    const int centre = g_design && g_design->grid == 3 ? kMaxCrossingCentreLines : kMaxCentreLines;
    return attr != "lmask" ||
           (std::popcount(static_cast<unsigned>(m)) <= kMaxLines &&
            std::popcount(static_cast<unsigned>(m & 0xF0)) <= centre && !MiddleAmongParallels(m));
}

bool Allowed(const std::string& attr, int v) {
    if (!InDomain(attr, v))
        return false;
    if (TypeOf(attr) == AttrType::Set)
        return Legible(attr, v);
    const auto pool = Pool(attr);
    return std::find(pool.begin(), pool.end(), v) != pool.end() || attr == "pos" ||
           attr == "angle" || attr == "mirror";
}

// `lastShift` is the Latin square of the item's previous distribution of three (0 for none): the
// next one takes the other square, so that two such attributes do not vary cell for cell together
// (a 3 x 3 Latin square's values fall on the diagonals or on the anti-diagonals, nothing else).
Values Grid3(const Rule& rule, Rng& rng, int& lastShift) {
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
    } else if (rule.kind == "progression" && a == "pos") {
        // The object moves one place along its own row of the cell each time, wrapping round
        // within that row; each row of the matrix starts it elsewhere.
        const int lane = rng.Below(3);
        const auto starts = Pick(rng, {0, 1, 2}, 3);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                const int along =
                    ((starts[static_cast<std::size_t>(r)] + c * rule.step) % 3 + 3) % 3;
                set(r, c, rule.dir == "col" ? along * 3 + lane : lane * 3 + along);
            }
        }
    } else if (rule.kind == "progression") {
        // The same progression in every row, so the columns hold their values.
        const int d = rule.step;
        std::vector<int> starts;
        for (int s0 : Pool(a)) {
            if (Allowed(a, s0 + d) && Allowed(a, s0 + 2 * d))
                starts.push_back(s0);
        }
        const int s0 =
            starts.at(static_cast<std::size_t>(rng.Below(static_cast<int>(starts.size()))));
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                set(r, c, s0 + c * d);
        }
    } else if (rule.kind == "distribution3" || rule.kind == "irrelevant") {
        // An irrelevant attribute varies by a pattern of its own, a distribution of three, that
        // no option depends on.
        const auto values = Pick(rng, Pool(a), 3);
        const int drawn = rng.Between(1, 2);
        const int shift = lastShift ? 3 - lastShift : drawn;
        lastShift = shift;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                set(r, c, values[static_cast<std::size_t>((c + r * shift) % 3)]);
        }
    } else if (rule.kind == "add" || rule.kind == "sub") {
        const auto pool = Pool(a);
        const int hi = std::min(*std::max_element(pool.begin(), pool.end()), 9);
        for (int r = 0; r < 3; ++r) {
            if (rule.kind == "add") {
                const int x = rng.Between(1, std::min(5, hi - 1));
                const int y = rng.Between(1, hi - x);
                set(r, 0, x);
                set(r, 1, y);
                set(r, 2, x + y);
            } else {
                const int x = rng.Between(std::min(3, hi), hi);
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
                } else if (rule.kind == "and" && a == "lmask") {
                    // Figures that cross at their centre hide which lines they share.
                    x = RandomMask(rng, bits, 2, kMaxAndLines);
                    y = RandomMask(rng, bits, 2, kMaxAndLines);
                    z = x & y;
                    if (std::popcount(static_cast<unsigned>(x & 0xF0)) > kMaxAndCentreLines ||
                        std::popcount(static_cast<unsigned>(y & 0xF0)) > kMaxAndCentreLines)
                        z = 0;
                } else if (rule.kind == "and") {
                    x = RandomMask(rng, bits, 3, 5);
                    y = RandomMask(rng, bits, 3, 5);
                    z = x & y;
                } else {
                    x = RandomMask(rng, bits, 2, 4);
                    y = RandomMask(rng, bits, 2, 4);
                    z = x ^ y;
                }
            } while (z == 0 || x == y || z == x || z == y || !Legible(a, x) || !Legible(a, y) ||
                     !Legible(a, z));
            set(r, 0, x);
            set(r, 1, y);
            set(r, 2, z);
        }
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
                if (b + d >= MinValue(a) && b + d <= hi && Allowed(a, b) && Allowed(a, b + d))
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
                base = RandomMask(rng, 8, 3, 4);
                x = RandomMask(rng, 8, 1, 2) & base;
                y = RandomMask(rng, 8, 1, 2) & base & ~x;
            }
        } while (x == 0 || y == 0 || !Legible(a, base) || !Legible(a, base | x | y));
        if (rule.kind == "add") {
            v = {base, base | x, base | y, base | x | y};
        } else {
            v = {base, base & ~x, base & ~y, base & ~x & ~y};
        }
    } else if (rule.kind == "xor") {
        // Each change takes one line of the figure away and adds another: the reader must find
        // which, where an addition or a removal alone is seen at a glance.
        int base = 0, x = 0, y = 0;
        auto oneOf = [&](int mask) {
            std::vector<int> bits;
            for (int i = 0; i < 8; ++i) {
                if (mask & (1 << i))
                    bits.push_back(i);
            }
            return bits.empty() ? 0
                                : 1 << bits[static_cast<std::size_t>(
                                      rng.Below(static_cast<int>(bits.size())))];
        };
        do {
            base = RandomMask(rng, 8, 2, 3);
            x = oneOf(base) | oneOf(0xFF & ~base);
            y = oneOf(base & ~x) | oneOf(0xFF & ~base & ~x);
        } while (std::popcount(static_cast<unsigned>(x)) != 2 ||
                 std::popcount(static_cast<unsigned>(y)) != 2 || !Legible(a, base) ||
                 !Legible(a, base ^ x) || !Legible(a, base ^ y) || !Legible(a, base ^ x ^ y));
        v = {base, base ^ x, base ^ y, base ^ x ^ y};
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
        } else if (kind == "add" || kind == "sub" || kind == "xor") {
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
    // A size one step beyond those the cells show was taken for the answer by every reader:
    // a wrong size is one of the sizes shown.
    const bool shownOnly = attr == "size" && rule && rule->kind != "irrelevant";
    // And one at least two steps (1.69 times) away: one step was told apart only by measuring.
    auto usable = [&](int v) {
        // A diagonal stops short of the corners: one alone is too little to tell options apart.
        const bool loneDiagonal = attr == "lmask" &&
                                  std::popcount(static_cast<unsigned>(v ^ correct)) == 1 &&
                                  ((v ^ correct) & 0xC0) != 0;
        return v != correct && !loneDiagonal && Allowed(attr, v) &&
               (!shownOnly || (std::find(g.begin(), g.end() - 1, v) != g.end() - 1 &&
                               std::abs(v - correct) >= 2));
    };
    std::vector<int> out;
    for (int v : c) {
        if (usable(v) && std::find(out.begin(), out.end(), v) == out.end())
            out.push_back(v);
    }
    const std::size_t modelled = out.size();
    for (int v : extra) {
        if (usable(v) && std::find(out.begin(), out.end(), v) == out.end())
            out.push_back(v);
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
    int lastShift = 0;
    for (const Rule& r : design.rules) {
        grids[r.attr] = grid == 3 ? Grid3(r, rng, lastShift) : Grid2(r, rng);
    }
    for (const auto& [attr, value] : design.fixed) {
        int v = value;
        if (v < 0) {
            const auto pool = Pool(attr);
            v = pool[static_cast<std::size_t>(rng.Below(static_cast<int>(pool.size())))];
        }
        grids[attr] = Values(static_cast<std::size_t>(n), v);
    }
    std::vector<Attrs> cells(static_cast<std::size_t>(n));
    for (const auto& [attr, g] : grids) {
        for (int i = 0; i < n; ++i)
            cells[static_cast<std::size_t>(i)][attr] = g[static_cast<std::size_t>(i)];
    }
    const Attrs answer = cells.back();
    cells.pop_back();

    std::vector<std::string> ruleAttrs, fixedAttrs;
    for (const Rule& r : design.rules) {
        if (r.kind != "irrelevant")
            ruleAttrs.push_back(r.attr);
    }
    // A size no rule governs never varies among the options: size alone is told apart by eye
    // only with a ruler.
    for (const auto& [attr, v] : design.fixed) {
        if (attr != "size")
            fixedAttrs.push_back(attr);
    }
    rng.Shuffle(ruleAttrs);
    rng.Shuffle(fixedAttrs);
    const int optionCount = grid == 2 ? 6 : 8;
    std::vector<std::pair<std::string, int>> plan;  // attribute, number of levels
    // An analogy with two changes at once along its row: the options make both, only one of
    // them, or one in the wrong direction (the first listed takes three levels).
    std::vector<std::string> atOnce;
    for (const Rule& r : design.rules) {
        if (grid == 2 && r.kind == "change" && r.dir == "row")
            atOnce.push_back(r.attr);
    }
    if (atOnce.size() >= 2) {
        plan = {{atOnce[0], 3}, {atOnce[1], 2}};
    } else if (optionCount == 6) {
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
            const bool halfDone = atOnce.size() >= 2;
            if (halfDone) {
                // The value before the change first (the option that makes only the other
                // change), then the change made the other way.
                const int before = g[2];
                const Rule* rule = RuleOf(design, attr);
                const int other = TypeOf(attr) == AttrType::Cyclic
                                      ? ((g[3] - 2 * rule->step) % 8 + 8) % 8
                                      : g[3] - 2 * rule->step;
                std::vector<int> front = {before};
                if (other != before && Allowed(attr, other) &&
                    std::find(candidates.begin(), candidates.end(), other) != candidates.end())
                    front.push_back(other);
                std::erase_if(candidates, [&](int v) {
                    return std::find(front.begin(), front.end(), v) != front.end();
                });
                candidates.insert(candidates.begin(), front.begin(), front.end());
            }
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
            if (attempt > 0 && !halfDone) {
                // The balanced choice made more than one copy of a cell: draw among the first few.
                const auto head =
                    candidates.begin() +
                    static_cast<std::ptrdiff_t>(std::min<std::size_t>(candidates.size(), 4));
                std::vector<int> front(candidates.begin(), head);
                rng.Shuffle(front);
                std::copy(front.begin(), front.end(), candidates.begin());
            }
            Dim d{attr, {g.back()}};
            for (int v : ChooseWrong(candidates, g, levels - 1, rng, attempt > 0 || halfDone))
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

// One option attribute set from a level of each factor.
Attrs TextureOption(const Attrs& a, const Attrs& b) {
    Attrs o = {{"var", 0}, {"tf", 0}, {"sc", 100}, {"dx", 0}, {"dy", 0}};
    for (const Attrs* level : {&a, &b}) {
        for (const auto& [name, value] : *level) {
            if (name == "dx" || name == "dy" || name == "var") {
                o[name] += value;
            } else {
                o[name] = value;
            }
        }
    }
    return o;
}

// A patch of another pattern (another family, spacing, turn or scale) may sit at any phase of
// it: each such patch is moved to the nearest phase at which no line runs beside its outline.
// The answer and the patches that differ by their place alone must pass as they are.
bool KeepClearOfOutline(Item& item, int period) {
    if (BesideHole(item) > kMaxBesideOutline) {
        if (std::getenv("ITEMGEN_DEBUG"))
            std::fprintf(stderr, "%s: a line beside the hole\n", item.layout.c_str());
        return false;
    }
    std::vector<std::pair<int, int>> shifts;
    for (int dy = -period / 2; dy <= period / 2; ++dy) {
        for (int dx = -period / 2; dx <= period / 2; ++dx)
            shifts.push_back({dx, dy});
    }
    std::stable_sort(shifts.begin(), shifts.end(), [](const auto& a, const auto& b) {
        return std::abs(a.first) + std::abs(a.second) < std::abs(b.first) + std::abs(b.second);
    });
    for (std::size_t i = 0; i < item.options.size(); ++i) {
        Attrs& o = item.options[i];
        if (BesidePatchOutline(item, o) <= kMaxBesideOutline)
            continue;
        const int v = o.at("var");
        const Attrs* variant = v > 0 ? &item.cells.at(static_cast<std::size_t>(v)) : nullptr;
        const bool phaseOnly = variant && variant->size() == 1 && variant->count("phase");
        const bool other = (variant && !phaseOnly) || o.at("sc") != 100 || o.at("tf") != 0;
        if (static_cast<int>(i) + 1 == item.answer || !other) {
            if (std::getenv("ITEMGEN_DEBUG"))
                std::fprintf(stderr, "%s: patch %zu (%s) has a line beside its outline\n",
                             item.layout.c_str(), i + 1, other ? "the answer" : "a place");
            return false;
        }
        bool found = false;
        for (const auto& [dx, dy] : shifts) {
            o["sx"] = dx;
            o["sy"] = dy;
            if (BesidePatchOutline(item, o) <= kMaxBesideOutline) {
                found = true;
                break;
            }
        }
        if (!found) {
            if (std::getenv("ITEMGEN_DEBUG"))
                std::fprintf(
                    stderr,
                    "%s: patch %zu (var %d sc %d tf %d) keeps a line beside its outline %d\n",
                    item.layout.c_str(), i + 1, o.at("var"), o.at("sc"), o.at("tf"),
                    BesidePatchOutline(item, o));
            return false;
        }
    }
    return true;
}

bool TryTextureItem(const Design& design, Rng& rng, int key, Item& item, bool pixels) {
    const std::string& k = design.layout;
    // Where the hole may go; a place where a pattern line would run beside its outline (or
    // beside a patch's) is passed over before the costlier gates.
    for (int place = 0; place < 200; ++place) {
        Attrs p = design.params;
        p["hx"] = rng.Between(90, 580 - kHoleW - 90);
        p["hy"] = rng.Between(60, 262 - kHoleH - 60);
        if (k == "boundary") {
            p["bx"] = p["hx"] + kHoleW / 2 + rng.Between(-10, 10);
            // A level boundary a third of the way down, so that a patch twice as coarse, which
            // shows the hole's upper left part magnified, still shows it.
            p["by"] = p["hy"] + (p["slope"] == 0 ? kHoleH / 3 : kHoleH / 2);
        }
        if (k == "mirror")
            p["axis"] = p["hx"] + kHoleW / 2 + rng.Between(-12, 12);
        item.series = Series::Texture;
        item.layout = k;
        item.grid = 0;
        item.rules = design.rules;
        item.cells = {p};
        item.cells.insert(item.cells.end(), design.variants.begin(), design.variants.end());
        if (pixels && (LinesOnHoleCorners(item) > 0 || DotsCutByHoleEdges(item) > 0)) {
            if (std::getenv("ITEMGEN_DEBUG"))
                std::fprintf(stderr, "%s: a line on a corner or dots cut\n", k.c_str());
            continue;
        }
        std::vector<Attrs> options;
        for (const Attrs& a : design.levelsA) {
            for (const Attrs& b : design.levelsB)
                options.push_back(TextureOption(a, b));
        }
        const Attrs answer = options.front();
        rng.Shuffle(options);
        std::iter_swap(std::find(options.begin(), options.end(), answer),
                       options.begin() + (key - 1));
        item.options = options;
        item.answer = key;
        if (!pixels)
            return true;
        if (!KeepClearOfOutline(item, p.count("period") ? p.at("period") : 16))
            continue;
        const Verdict v = Validate(item);
        if (v.Ok())
            return true;
        if (std::getenv("ITEMGEN_DEBUG")) {
            for (const auto& problem : v.problems)
                std::fprintf(stderr, "%s: %s\n", k.c_str(), problem.c_str());
        }
    }
    return false;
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
    // Hatching only where every object is large: one object per cell that keeps its size.
    bool sizeVaries = false, small = false;
    for (const Rule& r : s.rules) {
        sizeVaries = sizeVaries || r.attr == "size";
        small = small || r.attr == "count" || r.attr == "pos";
    }
    small = small || s.fixed.count("count") || s.fixed.count("pos");
    if (grey || series == Series::Analogy || (!sizeVaries && !small))
        s.pools["fill"] = {0, 1, 2, 3};
    // A shaded analogy shows two grey levels, not white against one grey.
    if (grey && series == Series::Analogy)
        s.pools["fill"] = {1, 2, 3};
    if (std::string(layout) == "nested") {
        s.pools["count"] = {1, 2, 3, 4};  // what fits inside an outline
        s.pools["shape"] = {0, 2, 3, 4, 6};
    }
    bool placed = s.fixed.count("pos") > 0;
    for (const Rule& r : s.rules)
        placed = placed || r.attr == "pos";
    // Small objects (counted, placed, or counted inside an outline) take the shapes that stay
    // unlike when small: a 16 px circle and pentagon look alike.
    bool counted = s.fixed.count("count") > 0;
    for (const Rule& r : s.rules)
        counted = counted || r.attr == "count";
    if (placed || counted)
        s.pools["shape"] = {1, 2, 3, 6};
    // A size rule of a matrix keeps to the four largest sizes: the smallest step is under
    // 10 px at the window's size.
    bool sizeRule = false;
    for (const Rule& r : s.rules)
        sizeRule = sizeRule || (r.attr == "size" && r.kind != "irrelevant");
    if (sizeRule && series == Series::Matrix)
        s.pools["size"] = {1, 2, 3, 4};
    return s;
}

Design TriangleOrArrow(Design d) {
    d.pools["shape"] = {1, 7};
    return d;
}

Design ArrowOrFlag(Design d) {
    d.pools["shape"] = {7, 8};
    return d;
}

}  // namespace

std::vector<Design> BankDesigns() {
    const Series A = Series::Analogy;
    const Series M = Series::Matrix;
    // Each texture item's six patches: factor A (3 levels) x factor B (2 levels), the first level
    // of each the answer's. A level names a variant pattern by number ("var" adds up, so
    // variants list the combinations A1, A2, B1, A1+B1, A2+B1 in that order), a place of the
    // pattern (dx, dy), a transform (tf) or a scale (sc percent). Every wrong patch is wrong for a
    // reason seen at a glance; the series rises by the number of things to track.
    const Attrs same;
    auto var = [](int v) { return Attrs{{"var", v}}; };
    enum Fam { kHStripes = 0, kDStripes = 1, kDots = 2, kGrid = 4, kLattice = 6 };
    // Five wrong patches, each another family, turned, mirrored or with a direction left out:
    // one that differs by line weight, spacing, dot size, rows or a place of the answer's own
    // pattern was told apart only by measuring. (Variants 4 and 5 are A1+B and A2+B, so that
    // places and variants stay balanced; here they are patterns of their own.)
    const std::vector<Attrs> fiveLevelsA = {same, var(1), var(2)};
    const std::vector<Attrs> fiveLevelsB = {same, var(3)};
    const Attrs hs = {{"fam", kHStripes}, {"period", 21}, {"thick", 6}};
    const Attrs vs = {{"fam", kHStripes}, {"period", 21}, {"thick", 6}, {"swap", 1}};
    const Attrs ds = {{"fam", kDStripes}, {"period", 48}, {"thick", 14}};
    const Attrs dsFlip = {{"fam", kDStripes}, {"period", 48}, {"thick", 14}, {"flip", 1}};
    const Attrs grid = {{"fam", kGrid}, {"period", 22}, {"py", 22}, {"thick", 3}};
    const Attrs dots = {{"fam", kDots}, {"period", 18}, {"radius", 5}};
    const Attrs lattice = {{"fam", kLattice}, {"period", 22}, {"p2", 22}, {"thick", 3}};
    std::vector<Design> textures = {
        // One direction: another orientation or family.
        Texture("hstripes", {{"period", 21}, {"thick", 6}}, {{"dirs", 1}},
                {{{"swap", 1}}, ds, dsFlip, grid, dots}, fiveLevelsA, fiveLevelsB),
        // Diagonal stripes at 45 degrees, 4 px across: a shallow 2.7 px hatch against its mirror
        // was barely seen.
        Texture("dstripes", {{"period", 48}, {"thick", 14}}, {{"dirs", 1}, {"diag", 1}},
                {{{"flip", 1}}, hs, vs, grid, dots}, fiveLevelsA, fiveLevelsB),
        Texture("dots", {{"period", 18}, {"radius", 5}}, {{"dirs", 1}, {"offsetrows", 1}},
                {ds, grid, hs, dsFlip, vs}, fiveLevelsA, fiveLevelsB),
        // Two directions: a direction left out, or another family (thicker lines were told
        // apart by weight alone).
        Texture("grid", {{"period", 16}, {"py", 21}, {"thick", 3}}, {{"dirs", 2}},
                {{{"nov", 1}}, {{"nov", 1}, {"swap", 1}}, ds, dsFlip, dots}, fiveLevelsA,
                fiveLevelsB),
        // Not mirrored: its mirror image differs only in which diagonal is denser, which readers
        // could tell only by counting crossings.
        Texture("lattice", {{"period", 24}, {"p2", 14}, {"thick", 3}}, {{"dirs", 2}, {"diag", 1}},
                {{{"one", 1}}, grid, hs, vs, dots}, fiveLevelsA, fiveLevelsB),
        Texture("bricks", {{"period", 14}, {"thick", 3}}, {{"dirs", 2}, {"offsetrows", 1}},
                {{{"aligned", 1}}, {{"swap", 1}}, hs, ds, dots}, fiveLevelsA, fiveLevelsB),
        // One gradient: the pattern turned a quarter (the gradient running across), or another
        // family (never stripes that turn into the answer's direction), turned too: places and
        // scales of the gradient were told apart only by
        // measuring.
        Texture("vspacing", {{"period", 9}, {"grow", 2}, {"thick", 4}},
                {{"dirs", 1}, {"gradients", 1}},
                {ds, {{"fam", kGrid}, {"period", 16}, {"py", 26}, {"thick", 3}}},
                {same, var(1), var(2)}, {same, {{"tf", 4}}}),
        Texture("hthick", {{"period", 28}, {"grow", 1}}, {{"dirs", 1}, {"gradients", 1}},
                {ds, grid}, {same, var(1), var(2)}, {same, {{"tf", 4}}}),
        Texture("dotsize", {{"period", 22}, {"radius", 2}, {"radius2", 10}},
                {{"dirs", 2}, {"gradients", 1}}, {grid, ds, hs, vs, lattice}, fiveLevelsA,
                fiveLevelsB),
        // Two gradients: turned, the rows spread across instead of down.
        Texture("twograd", {{"period", 24}, {"grow", 4}, {"radius", 3}, {"radius2", 10}},
                {{"dirs", 2}, {"gradients", 2}}, {grid, ds}, {same, var(1), var(2)},
                {same, {{"tf", 4}}}),
        // Horizontal against vertical stripes (the slant of fine hatching could not be read),
        // meeting on a level line through the hole: the wrong patches swap the halves, show one
        // direction only, or both everywhere (a coarser copy sat within a pixel of the answer).
        Texture("boundary", {{"period", 30}, {"thick", 6}, {"slope", 0}, {"hv", 1}},
                {{"dirs", 2}, {"boundary", 1}},
                {{{"sides", 1}},
                 {{"fam", kHStripes}, {"period", 30}, {"thick", 6}},
                 {{"fam", kHStripes}, {"period", 30}, {"thick", 6}, {"swap", 1}},
                 ds,
                 {{"fam", kGrid}, {"period", 30}, {"py", 30}, {"thick", 6}}},
                fiveLevelsA, fiveLevelsB),
        Texture(
            "mirror", {{"period", 18}, {"thick", 3}, {"grow", 45}},
            {{"dirs", 2}, {"diag", 1}, {"mirror", 1}, {"gradients", 1}},
            {{{"nomirror", 1}}, {{"fam", kHStripes}, {"period", 18}, {"thick", 5}}, grid, dots, vs},
            fiveLevelsA, fiveLevelsB),
    };
    // The analogies make two changes at once along the row (one change along the row and one
    // down the column was solved at a glance) and one down the column; their options make both
    // changes, only one of them, or one the other way. Shapes, fills and counts come first (seen
    // at a glance), then figure addition and subtraction of lines, mirrors and turns; a figure
    // whose lines come and go at once (XOR) and three changes at once along the row, which the
    // reader must find rather than see, close the series with the shaded one.
    std::vector<Design> analogies = {
        Grid(A, "object",
             {R("shape", "change", "row"), R("fill", "change", "row", 3),
              R("size", "change", "col", -2)},
             {}),
        Grid(A, "object",
             {R("angle", "change", "row", 2), R("size", "change", "row", -2),
              R("fill", "change", "col", 3)},
             {{"shape", 7}}),
        Grid(A, "group",
             {R("shape", "change", "row"), R("fill", "change", "row", 3),
              R("count", "change", "col", 2)},
             {{"size", 4}}),
        Grid(A, "lines", {R("lmask", "add", "row")}, {}),
        Grid(A, "lines", {R("lmask", "sub", "row")}, {}),
        // (The figure grows down the column: a mirrored small flag differs too little.)
        Grid(A, "object",
             {R("fill", "change", "row", 3), R("mirror", "change", "row"),
              R("size", "change", "col", 2)},
             {{"shape", 8}}),
        Grid(A, "object",
             {R("angle", "change", "row", 2), R("fill", "change", "row", 3),
              R("size", "change", "col", -2)},
             {{"shape", 8}}),
        Grid(A, "lines", {R("lmask", "xor", "row")}, {}),
        Grid(A, "lines", {R("lmask", "xor", "col")}, {}),
        // Three changes at once along the row and an arrow for a flag down the column: the
        // options get the turn or the fill wrong, the size and the shape right. (A mirror down
        // the column does not commute with the turn: the mirrored upper right cell was a second
        // answer.)
        ArrowOrFlag(Grid(A, "object",
                         {R("angle", "change", "row", 2), R("fill", "change", "row", 3),
                          R("size", "change", "row", -2), R("shape", "change", "col")},
                         {})),
        // Three changes at once again: a triangle turning into an arrow, a fill and a growth
        // along the row, a quarter turn down the column; both shapes large and pointing, so the
        // turn shows on each (a small flag read as a tick, and "flag becomes arrow" looked
        // arbitrary).
        TriangleOrArrow(Grid(A, "object",
                             {R("fill", "change", "row", 3), R("shape", "change", "row"),
                              R("size", "change", "row", 2), R("angle", "change", "col", 2)},
                             {})),
        // Shaded: a light grey turning dark and a quarter turn along the row, a size down the
        // column.
        Grid(A, "object",
             {R("angle", "change", "row", 2), R("fill", "change", "row", 2),
              R("size", "change", "col", -2)},
             {{"shape", 8}}, true),
    };
    // One object per cell: two rules at first, then three that all change something (two
    // rules were felt no harder than the analogies); the shaded one opens the series.
    std::vector<Design> matrices1 = {
        Grid(M, "object", {R("fill", "progression", "row", 1), R("shape", "constant", "row", 1)},
             {{"size", 3}}, true),
        // A size progression takes two further rules: a wrong size must be one the cells show,
        // and with one other rule every option of a shown size and one other change would copy
        // a cell.
        // The shapes are distributed down the columns, the size grows along the rows: with all
        // three along the rows the item was seen at a glance.
        Grid(M, "object",
             {R("size", "progression", "row", 1), R("fill", "distribution3"),
              R("shape", "distribution3", "col")},
             {}),
        // Moving objects were felt harder than any other one-object rule: one moving backwards
        // along its row with two distributions, and one moving down its column with a
        // distribution of shapes, in place of a size and a fill progression seen at a glance.
        Grid(M, "object",
             {R("pos", "progression", "row", -1), R("shape", "distribution3"),
              R("fill", "distribution3")},
             {{"size", 4}}),
        // A fill progression down the columns with a distribution of shapes: a size
        // progression with a constant fill was seen at a glance. (Large and of one size, the
        // object may be hatched, so the fill has four steps.)
        // The object moves along its row with shapes and fills distributed: a fill progression
        // down the columns with a distribution of shapes was seen at a glance.
        Grid(M, "object",
             {R("pos", "progression", "row", 1), R("shape", "distribution3"),
              R("fill", "distribution3", "col")},
             {{"size", 4}}),
        // The size shrinks down the columns, with the shapes distributed down the columns too.
        Grid(M, "object",
             {R("fill", "distribution3"), R("size", "progression", "col", -1),
              R("shape", "distribution3", "col")},
             {}),
        // One object moving within its cell: a rule to find, among the one-object items.
        Grid(M, "object", {R("pos", "progression", "row", 1), R("shape", "distribution3")},
             {{"fill", 3}, {"size", 4}}),
        // (Its size varies by a pattern no option depends on: two rules were seen at a glance.)
        Grid(M, "object",
             {R("shape", "distribution3"), R("fill", "distribution3"), R("size", "irrelevant")},
             {}),
        Grid(M, "object",
             {R("pos", "progression", "col", 1), R("shape", "distribution3"),
              R("fill", "distribution3", "col")},
             {{"size", 4}}),
        Grid(M, "object",
             {R("size", "distribution3"), R("shape", "distribution3", "col"),
              R("fill", "distribution3")},
             {}),
        Grid(M, "object",
             {R("pos", "progression", "col", -1), R("shape", "distribution3"),
              R("fill", "distribution3")},
             {{"size", 4}}),
        Grid(M, "group",
             {R("count", "progression", "col", 1), R("shape", "distribution3"),
              R("fill", "distribution3")},
             {{"size", 4}}),
        Grid(M, "object",
             {R("size", "progression", "col", 1), R("fill", "distribution3"),
              R("shape", "distribution3")},
             {}),
    };
    // Several objects, and an outline with what it holds: sums, differences, a moving object and
    // distributions (which readers saw at a glance) before the line and dot logic; the rules
    // down the columns close the series.
    std::vector<Design> matrices2 = {
        Grid(M, "group", {R("count", "add"), R("shape", "constant", "row", 1)},
             {{"fill", 3}, {"size", 4}}),
        // (Several objects: felt no harder than one, they count among the several-object items.)
        // Count arithmetic with two distributions: a count progression alone was felt as easy
        // as one object.
        Grid(M, "group",
             {R("count", "sub"), R("shape", "distribution3"), R("fill", "distribution3")},
             {{"size", 4}}),
        Grid(M, "group", {R("count", "sub"), R("fill", "distribution3")},
             {{"shape", -1}, {"size", 4}}),
        Grid(M, "group",
             {R("count", "add"), R("shape", "distribution3"), R("fill", "constant", "row", 1)},
             {{"size", 4}}),
        Grid(M, "group",
             {R("count", "add"), R("fill", "distribution3"), R("shape", "distribution3")},
             {{"size", 4}}),
        Grid(M, "nested",
             {R("oshape", "distribution3"), R("shape", "distribution3", "col"),
              R("count", "progression", "row", 1)},
             {{"fill", 3}, {"size", 4}}),
        Grid(M, "nested",
             {R("oshape", "distribution3"), R("count", "sub"), R("shape", "constant", "col", 1)},
             {{"fill", 3}, {"size", 4}}),
        Grid(M, "nested",
             {R("oshape", "distribution3"), R("shape", "distribution3"),
              R("fill", "progression", "row", 1)},
             {{"size", 4}}),
        // Counted inner parts are too small to tell their fills apart: they are black.
        // (An irrelevant size shrank counted inner parts to a few pixels: count arithmetic
        // instead.)
        Grid(M, "nested",
             {R("oshape", "distribution3"), R("count", "add"), R("shape", "distribution3", "col")},
             {{"fill", 3}, {"size", 4}}),
        Grid(M, "nested",
             {R("oshape", "distribution3"), R("count", "add"), R("shape", "distribution3")},
             {{"fill", 3}, {"size", 4}}),
        Grid(M, "nested",
             {R("oshape", "distribution3"), R("shape", "distribution3", "col"),
              R("fill", "distribution3", "col"), R("size", "irrelevant")},
             {}),
        Grid(M, "nested",
             {R("oshape", "distribution3", "col"), R("shape", "distribution3"),
              R("count", "sub", "col")},
             {{"fill", 3}, {"size", 4}}),
    };
    // The line and dot logic (OR, AND, XOR) closes the test: first a run along the rows, then a
    // run down the columns, opened by a count sum down the columns, so that the direction
    // changes once and where a plain rule shows it.
    std::vector<Design> matrices3 = {
        Grid(M, "lines", {R("lmask", "or")}, {}),
        Grid(M, "dots", {R("pmask", "or")}, {}),
        Grid(M, "lines", {R("lmask", "and")}, {}),
        Grid(M, "lines", {R("lmask", "or", "col")}, {}),
        Grid(M, "dots", {R("pmask", "or", "col")}, {}),
        Grid(M, "group",
             {R("count", "add", "col"), R("shape", "distribution3"),
              R("fill", "constant", "row", 1)},
             {{"size", 4}}),
        Grid(M, "dots", {R("pmask", "and")}, {}),
        Grid(M, "lines", {R("lmask", "xor")}, {}),
        Grid(M, "dots", {R("pmask", "xor")}, {}),
        Grid(M, "lines", {R("lmask", "and", "col")}, {}),
        Grid(M, "dots", {R("pmask", "xor", "col")}, {}),
        Grid(M, "lines", {R("lmask", "xor", "col")}, {}),
    };
    // Where each design's seed search starts: the seeds an earlier run found, so that the bank
    // is made again in seconds (a design whose gates change simply searches on from there).
    static constexpr std::array<std::uint64_t, 60> kSeeds = {
        7908,  8039,  8170,  8301,  8432,  8563,  8694,  8825,  8956,  9087,  9218,  9349,
        9488,  10400, 10532, 10686, 10800, 10140, 10276, 10528, 10659, 10807, 10791, 10930,
        11054, 11186, 11316, 11459, 11592, 13018, 11841, 13935, 12105, 12232, 12375, 12493,
        12629, 11717, 13167, 13292, 11983, 14227, 14421, 14462, 14650, 14774, 14856, 15755,
        12757, 12886, 13422, 13541, 13675, 13814, 14071, 14984, 15128, 15259, 15377, 15515,
    };
    // The readers' mean felt difficulty of each design's item, in the order of the lists above:
    // for the several-object items the third edition's fifth blind round (three readers: the
    // hardest, a count difference down the columns under shapes along the rows, was felt 4.67
    // in the middle of its series); for the one-object items its seventh round, and the figure
    // expected where a design was hardened after it; for the others its fourth round, and where
    // a design was mended after it (every texture's wrong patches, the three-change analogy of a
    // triangle and an arrow) the figure expected of the mend.
    static constexpr std::array<double, 60> kFelt = {
        1.0,  1.2,  1.0,  1.2,  1.0,  1.3,  1.6,  1.5,  1.5,  1.9,  1.7, 1.8,   // textures
        1.0,  1.0,  1.0,  1.33, 1.33, 1.0,  1.67, 2.67, 2.67, 2.67, 2.7, 1.67,  // analogies
        1.0,  2.5,  2.67, 2.67, 2.5,  2.33, 2.0,  2.33, 2.33, 2.33, 2.0, 2.0,   // one object
        2.33, 3.33, 3.0,  3.0,  3.33, 2.67, 3.67, 3.0,  3.0,  3.0,  3.0, 4.67,  // several objects
        2.33, 3.0,  3.0,  3.33, 3.33, 3.0,  3.0,  3.0,  3.0,  4.0,  4.0, 4.0,  // line and dot logic
    };
    std::vector<Design> bank;
    for (auto* series : {&textures, &analogies, &matrices1, &matrices2, &matrices3})
        bank.insert(bank.end(), series->begin(), series->end());
    for (std::size_t i = 0; i < bank.size(); ++i)
        bank[i].felt = kFelt.at(i);
    for (std::size_t i = 0; i < bank.size(); ++i)
        bank[i].seed = kSeeds.at(i) ? kSeeds.at(i) : 7777 + 131 * (i + 1);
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
    g_design = &design;
    struct Reset {
        ~Reset() { g_design = nullptr; }
    } reset;
    for (std::uint64_t s = seed; s < seed + 100000; ++s) {
        Rng rng(s);
        Item item;
        item.task = task;
        const bool built = design.series == Series::Texture
                               ? TryTextureItem(design, rng, key, item, pixels)
                               : TryGridItem(design, rng, key, item);
        if (!built)
            continue;
        item.seed = s;
        if (design.series != Series::Texture) {  // textures were validated while built
            const Verdict v = pixels ? Validate(item) : SolveSymbolic(item);
            if (!v.Ok()) {
                if (std::getenv("ITEMGEN_DEBUG") && s < seed + 5) {
                    for (const auto& p : v.problems)
                        std::fprintf(stderr, "task %d seed %llu: %s\n", task,
                                     static_cast<unsigned long long>(s), p.c_str());
                }
                continue;
            }
        }
        if (pixels)
            item.difficulty = std::round(PredictDifficulty(item).Total() * 100.0) / 100.0;
        return item;
    }
    throw std::runtime_error("no valid item for task " + std::to_string(task));
}

std::vector<Design> DesignsInTaskOrder() {
    std::vector<Design> designs = BankDesigns();
    std::vector<Design> ordered;
    for (std::size_t first = 0; first < designs.size(); first += 12) {
        // Each design makes its item once; the series is ordered by the difficulty readers felt,
        // and where they felt two alike by the items' predicted difficulty (which does not depend
        // on where the answer sits). The shaded analogy ends its series and the shaded matrix
        // opens the next, so that tasks 24 and 25 are the grey ones.
        // In the last series the rules that run down the columns follow those along the rows as
        // one run: a switch of direction that nothing announces caught readers. (In the one
        // before, the columns' rules are distributions, a count or a place, read either way.)
        std::vector<std::pair<std::pair<std::pair<int, double>, double>, std::size_t>> order;
        for (std::size_t i = first; i < first + 12; ++i) {
            Design& d = designs[i];
            const Item probe =
                MakeItem(d, d.series == Series::Texture ? 12 : static_cast<int>(i) + 1, 1, d.seed);
            if (std::getenv("ITEMGEN_SEEDS"))
                std::fprintf(stderr, "design %zu (%s): seed %llu, difficulty %.2f\n", i,
                             d.layout.c_str(), static_cast<unsigned long long>(probe.seed),
                             probe.difficulty);
            d.seed = probe.seed;
            double felt = d.felt;
            if (d.grey)
                felt = d.series == Series::Analogy ? 1e9 : -1e9;
            // A count or a place changing down the columns opens the run: it shows the
            // direction plainly before the line and dot logic takes it.
            int run = 0;
            for (const Rule& r : d.rules) {
                const bool operation =
                    r.kind != "distribution3" && r.kind != "constant" && r.kind != "irrelevant";
                const bool logic = r.attr == "lmask" || r.attr == "pmask";
                if (first >= 48 && r.dir == "col" && operation)
                    run = std::max(run, logic ? 2 : 1);
            }
            order.push_back({{{run, felt}, probe.difficulty}, i});
        }
        std::stable_sort(order.begin(), order.end());
        for (const auto& [rank, i] : order)
            ordered.push_back(designs[i]);
    }
    if (!ordered[23].grey || !ordered[24].grey)
        throw std::runtime_error("the shaded designs must land on tasks 24 and 25");
    return ordered;
}

std::vector<Item> MakeBank() {
    const auto designs = DesignsInTaskOrder();
    const auto keys = KeyPositions(20240601);
    std::vector<Item> bank;
    for (int t = 1; t <= 60; ++t) {
        const Design& d = designs[static_cast<std::size_t>(t - 1)];
        bank.push_back(MakeItem(d, t, keys[static_cast<std::size_t>(t - 1)], d.seed));
    }
    return bank;
}

}  // namespace itemgen
