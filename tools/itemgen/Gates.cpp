/*
 * Checks a generated puzzle item for things a reader could not tell apart or could misread,
 * returning English problem lines that are empty when the item passes. Each check renders cells,
 * options or the texture picture through CellParts, RenderOption, RenderItem, TextureBlack and
 * PatchBlack, then measures pixels against limit constants. Texture items are judged on the hole
 * cut from the picture and the patches offered for it; most other checks look at cells and
 * options, scaled by 793/788 to display size unless the item is grey. Measure fills a Figures that
 * FigureProblems then only reads, so it must run first; the other problem functions measure and
 * judge in one call. No state is shared between calls beyond function-local constant tables and
 * the hole outline built once.
 */
#include "Gates.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <numeric>

#include "Media.h"
#include "Render.h"

namespace itemgen {

namespace {

// Size of the hole's bounding box in pixels; patch coordinates (u, v) run over 0..kHoleW-1 by
// 0..kHoleH-1, and TagShape is asked for an outline of this size.
constexpr int kHoleW = 120;
constexpr int kHoleH = 84;

// Grey items count any value darker than kGreyWhite as ink, so soft edges count; black-and-white
// items count only exact kBlack, so any other value reads as white.
bool Inked(const Item& item, std::uint8_t v) {
    return item.grey ? v < kGreyWhite : v == kBlack;
}

// The least white between pixels of two different labels (-1: none) on an s x s grid, looking
// at most `reach` pixels away; `best` when no two labels come that near.
double NearestOtherLabel(const std::vector<int>& label, int s, int reach, double best) {
    // Brute force over every labelled pixel and its (2*reach+1)^2 neighbourhood, so the cost grows
    // with the square of reach; pairs farther apart than the window never lower `best`.
    for (int y = 0; y < s; ++y) {
        for (int x = 0; x < s; ++x) {
            const int l = label[static_cast<std::size_t>(y * s + x)];
            if (l < 0)
                continue;
            for (int dy = -reach; dy <= reach; ++dy) {
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int xx = x + dx;
                    const int yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= s || yy >= s)
                        continue;
                    const int m = label[static_cast<std::size_t>(yy * s + xx)];
                    if (m >= 0 && m != l)
                        best = std::min(best, std::sqrt(dx * dx + dy * dy) - 1.0);
                }
            }
        }
    }
    return best;
}

// Fewest white pixels between the parts of one cell or option, and between each part and the
// cell's frame.
double PartClearance(const Item& item, const Attrs& attrs) {
    // The parts are painted one by one into a shared label grid, tracking along the way how close
    // ink comes to the frame and whether two parts share a pixel; NearestOtherLabel then lowers
    // the result to the narrowest white between different parts.
    const auto parts = CellParts(item, attrs);
    const int s = CellSide(item);
    std::vector<int> label(static_cast<std::size_t>(s * s), -1);
    double best = 99;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Raster& r = parts[i].pixels;
        for (int y = 0; y < s; ++y) {
            for (int x = 0; x < s; ++x) {
                if (!Inked(item, r.At(x, y)))
                    continue;
                // On the left and top the distance is counted from kFrame, on the right and bottom
                // from the last column and row; a pixel on column s-1 gives 0.
                const int border = std::min({x - kFrame, y - kFrame, s - 1 - x, s - 1 - y});
                best = std::min(best, static_cast<double>(border));
                int& l = label[static_cast<std::size_t>(y * s + x)];
                // A pixel already claimed by an earlier part means overlap; -1 is below anything
                // NearestOtherLabel can return, so it survives every later min.
                if (l >= 0 && l != static_cast<int>(i))
                    best = -1;  // two parts overlap
                // The later part takes the pixel, so each cell of the grid ends with the last part
                // that inked it.
                l = static_cast<int>(i);
            }
        }
    }
    // A window of 5 pixels means only gaps up to about 5*sqrt 2 are found; wider gaps leave the
    // frame distance or 99.
    return NearestOtherLabel(label, s, 5, best);
}

// Returns 99 unless the layout is "group" with a count of at least 2; only parts of kind "object"
// are labelled, and a later object overwrites an earlier one on a shared pixel, so overlap shows
// as touching rather than as -1.
double CountedGap(const Item& item, const Attrs& attrs) {
    // Objects counted on the cell's 3 x 3 grid (at most four sit inside an outline, apart).
    if (item.layout != "group" || !attrs.count("count") || attrs.at("count") < 2)
        return 99;
    const auto parts = CellParts(item, attrs);
    const int s = CellSide(item);
    std::vector<int> label(static_cast<std::size_t>(s * s), -1);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].kind != "object")
            continue;
        for (int y = 0; y < s; ++y) {
            for (int x = 0; x < s; ++x) {
                if (Inked(item, parts[i].pixels.At(x, y)))
                    label[static_cast<std::size_t>(y * s + x)] = static_cast<int>(i);
            }
        }
    }
    // The wider window of 9 lets larger gaps between counted objects register than PartClearance
    // measures.
    return NearestOtherLabel(label, s, 9, 99);
}

// Black-and-white items only: for every object with fill 1 the bounding box of its black pixels is
// taken, and the shorter side of the smallest such box is returned; 99 when none qualifies.
int SmallestHatchedIn(const Item& item, const Attrs& attrs) {
    if (item.grey)
        return 99;
    int smallest = 99;
    for (const Part& p : CellParts(item, attrs)) {
        if (p.kind != "object" || p.fill != 1)
            continue;
        // Sentinels: the first black pixel replaces both the minimum and the maximum corner.
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
        const Raster& r = p.pixels;
        for (int y = 0; y < r.Height(); ++y) {
            for (int x = 0; x < r.Width(); ++x) {
                if (r.At(x, y) == kBlack) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
            }
        }
        // The narrower dimension counts: a box 30 wide and 12 high gives 12.
        smallest = std::min(smallest, std::min(x1 - x0 + 1, y1 - y0 + 1));
    }
    return smallest;
}

// The option as the window shows it: stretched by nearest neighbour to the window's 793 x 562
// (the grey pictures are that size already), then seen as ink density through a 5 x 5 blur.
std::vector<double> SeenAtDisplaySize(const Item& item, const Raster& r, int& w, int& h) {
    // Black-and-white options are stretched from 788 x 556 to lround(788 * 793/788) = 793 by
    // lround(556 * 562/556) = 562; grey ones stay as they are.
    const double kx = item.grey ? 1.0 : 793.0 / 788.0;
    const double ky = item.grey ? 1.0 : 562.0 / 556.0;
    w = static_cast<int>(std::lround(r.Width() * kx));
    h = static_cast<int>(std::lround(r.Height() * ky));
    std::vector<double> ink(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Each display pixel maps back to the source pixel under it, clamped so rounding up at
            // the far edge never reads past the last column or row.
            const int sx = std::min(r.Width() - 1, static_cast<int>(x / kx));
            const int sy = std::min(r.Height() - 1, static_cast<int>(y / ky));
            const std::uint8_t v = r.At(sx, sy);
            // Grey ink is the darkness relative to kGreyWhite (0 gives full ink); in
            // black-and-white only exact kBlack is ink.
            ink[static_cast<std::size_t>(y * w + x)] =
                item.grey ? 1.0 - v / static_cast<double>(kGreyWhite) : (v == kBlack ? 1.0 : 0.0);
        }
    }
    std::vector<double> blurred(ink.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            int n = 0;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx >= 0 && yy >= 0 && xx < w && yy < h) {
                        sum += ink[static_cast<std::size_t>(yy * w + xx)];
                        ++n;
                    }
                }
            }
            // Dividing by the in-bounds count averages edge pixels over fewer neighbours: 9 at a
            // corner, 15 along an edge, 25 inside.
            blurred[static_cast<std::size_t>(y * w + x)] = sum / n;
        }
    }
    return blurred;
}

// Renders every option (numbered from 1) at display size and returns, per option in order, how far
// it is from the answer as a share of the area; the answer's own entry is 0.
std::vector<double> Differences(const Item& item) {
    std::vector<std::vector<double>> seen;
    int w = 0, h = 0;
    // w and h are overwritten on each call, so the area used below is the last option's; all
    // options are taken to render at one size.
    for (int i = 1; i <= static_cast<int>(item.options.size()); ++i)
        seen.push_back(SeenAtDisplaySize(item, RenderOption(item, i), w, h));
    // item.answer is 1-based; at() throws if it names no option.
    const auto& answer = seen.at(static_cast<std::size_t>(item.answer - 1));
    std::vector<double> out;
    for (const auto& o : seen) {
        // Patches: only a difference of at least kVisibleContrast after the blur counts, so a
        // step of one or two pixels in a line's thickness or a dot's size counts for nothing and
        // a line or joint that moves, appears or goes counts in full. Figures: the whole blurred
        // difference, since a fill that changes over a shape is seen as a change of grey.
        double sum = 0;
        int visible = 0;
        for (std::size_t k = 0; k < o.size(); ++k) {
            const double d = std::abs(o[k] - answer[k]);
            sum += d;
            visible += d >= kVisibleContrast ? 1 : 0;
        }
        // For 793 x 562 = 445,666 pixels, 4,457 visibly different pixels give about 0.01 for a
        // patch.
        out.push_back((item.series == Series::Texture ? visible : sum) /
                      static_cast<double>(w * h));
    }
    return out;
}

// An option counts as plain when it has no variant, no turn (tf) and a scale of 100; missing
// attributes take those defaults.
bool Plain(const Attrs& o) {
    auto get = [&](const char* n, int f) { return o.count(n) ? o.at(n) : f; };
    return get("var", 0) == 0 && get("tf", 0) == 0 && get("sc", 100) == 100;
}

// Share of the hole's pixels on which the pattern and the pattern moved by (mx, my) differ.
double Mismatch(const Item& item, int mx, int my) {
    const Attrs& p = item.cells.at(0);
    const int hx = p.at("hx") - 20;
    const int hy = p.at("hy") - 20;
    int diff = 0, n = 0;
    for (int y = 0; y < kHoleH + 40; ++y) {
        for (int x = 0; x < kHoleW + 40; ++x) {
            diff +=
                TextureBlack(item, hx + x, hy + y) != TextureBlack(item, hx + x + mx, hy + y + my)
                    ? 1
                    : 0;
            ++n;
        }
    }
    return static_cast<double>(diff) / n;
}

// Only the pixels inside the hole's outline are counted, in hole coordinates, so the result is the
// patch's black share within the outline.
double InkShare(const Item& item, const Attrs& option) {
    int ink = 0, n = 0;
    for (int v = 0; v < kHoleH; ++v) {
        for (int u = 0; u < kHoleW; ++u) {
            if (InsideTag(item, u, v)) {
                ink += PatchBlack(item, option, u, v) ? 1 : 0;
                ++n;
            }
        }
    }
    return static_cast<double>(ink) / n;
}

}  // namespace

namespace {

// The longest run of ink along the hole's outline at 2 to 4 pixels from it, on the side `side`
// (1 outside, -1 inside) of the picture `black` gives.
int RunBeside(const std::function<bool(int, int)>& black, double side) {
    // Function-local static: the outline is built once and shared by all calls.
    static const auto tag = TagShape(kHoleW, kHoleH);
    int longest = 0;
    for (std::size_t e = 0; e < tag.size(); ++e) {
        const Point a = tag[e];
        // The modulo closes the outline by pairing the last vertex with the first.
        const Point b = tag[(e + 1) % tag.size()];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        const double tx = (b.x - a.x) / len, ty = (b.y - a.y) / len;
        // The unit normal to the edge, flipped by `side`; samples are taken 2, 3 and 4 pixels
        // along it.
        const double nx = ty * side, ny = -tx * side;
        for (double o : {2.0, 3.0, 4.0}) {
            int run = 0;
            // Starting at 2 and stopping 2 short of the edge's end leaves out the corners; an edge
            // 120 long gives samples at 2..118.
            for (double s = 2; s <= len - 2; s += 1.0) {
                const double x = a.x + tx * s + nx * o;
                const double y = a.y + ty * s + ny * o;
                // A run resets on white and at each new edge or offset, so runs never continue
                // round a corner.
                run = black(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)))
                          ? run + 1
                          : 0;
                longest = std::max(longest, run);
            }
        }
    }
    return longest;
}

}  // namespace

// Reads the picture in hole coordinates by adding the hole's position hx, hy, and looks outside
// the outline.
int BesideHole(const Item& item) {
    const Attrs& p = item.cells.at(0);
    const int hx = p.at("hx");
    const int hy = p.at("hy");
    return RunBeside([&](int x, int y) { return TextureBlack(item, hx + x, hy + y); }, 1.0);
}

// Looks inside the outline; a pixel counts as ink only if it lies inside the tag and the patch is
// black there.
int BesidePatchOutline(const Item& item, const Attrs& option) {
    return RunBeside(
        [&](int x, int y) { return InsideTag(item, x, y) && PatchBlack(item, option, x, y); },
        -1.0);
}

// The longest run beside the hole's outline: outside it in the picture, inside it in every patch.
int BesideOutline(const Item& item) {
    // The result is the longest run over the picture and all options, the answer included.
    int longest = BesideHole(item);
    for (const Attrs& o : item.options)
        longest = std::max(longest, BesidePatchOutline(item, o));
    return longest;
}

// Lists each wrong texture patch that differs from the answer only by a phase, with its option
// number, the shift as a share of the period and the shift in pixels; non-texture items give an
// empty list.
std::vector<PhaseShift> PhaseOnlyPatches(const Item& item) {
    std::vector<PhaseShift> out;
    if (item.series != Series::Texture)
        return out;
    for (std::size_t i = 0; i < item.options.size(); ++i) {
        const Attrs& o = item.options[i];
        if (static_cast<int>(i) + 1 == item.answer)
            continue;
        // A variant that changes nothing but the stripes' phase.
        const int v = o.count("var") ? o.at("var") : 0;
        // The variant cell must hold the phase alone; any other attribute makes it more than a
        // phase change.
        if (v > 0 && static_cast<std::size_t>(v) < item.cells.size() &&
            item.cells[static_cast<std::size_t>(v)].size() == 1 &&
            item.cells[static_cast<std::size_t>(v)].count("phase")) {
            // The period defaults to 16 when the first cell gives none.
            const int P = item.cells[0].count("period") ? item.cells[0].at("period") : 16;
            // Folds the phase into 0..P-1 even when negative, then to the nearer way round: P 16
            // and phase -3 give r 13, folded 3, share 3/16 and 3 pixels.
            const int r = ((item.cells[static_cast<std::size_t>(v)].at("phase") % P) + P) % P;
            const int folded = std::min(r, P - r);
            out.push_back({static_cast<int>(i) + 1, static_cast<double>(folded) / P,
                           static_cast<double>(folded)});
            continue;
        }
        // Only shifts of an otherwise plain option are looked at below; a variant, turn or scale
        // is a change of its own.
        if (!Plain(o))
            continue;
        const int dx = o.count("dx") ? o.at("dx") : 0;
        const int dy = o.count("dy") ? o.at("dy") : 0;
        // A zero shift is no shift, and skipping it also keeps the gcd below above zero for the
        // divisions.
        if (dx == 0 && dy == 0)
            continue;
        // The pattern's period along the shift: the shortest whole step along it under which the
        // pattern repeats near the hole.
        const int g = std::gcd(std::abs(dx), std::abs(dy));
        // The shift is g whole steps of (ux, uy): dx 12, dy 0 gives g 12 and step (1, 0).
        const int ux = dx / g, uy = dy / g;
        const double unit = std::hypot(ux, uy);
        // Tries multiples of the step up to 260 pixels; the first t at which at most 1% of the
        // widened hole's pixels differ is taken as the period along the shift. If none qualifies,
        // nothing is recorded.
        for (int t = 1; t * unit <= 260; ++t) {
            if (Mismatch(item, t * ux, t * uy) > 0.01)
                continue;
            // The shift of g steps folded against the period t: g 12 and t 8 give r 4, folded 4,
            // share 0.5 and 4 pixels.
            const int r = g % t;
            const int folded = std::min(r, t - r);
            // A whole number of periods away the pattern is in phase: such a patch differs, if
            // at all, by its place in a gradient, which the gradient step gate weighs.
            if (folded > 0)
                out.push_back(
                    {static_cast<int>(i) + 1, static_cast<double>(folded) / t, folded * unit});
            break;
        }
    }
    return out;
}

// Rejects texture items whose wrong patches differ from the answer by phase alone, reports each
// phase shift too small to see, and checks that every other plain patch differs from the answer in
// ink share by at least 25%.
std::vector<std::string> PhaseProblems(const Item& item) {
    std::vector<std::string> problems;
    if (item.series != Series::Texture)
        return problems;
    const auto shifts = PhaseOnlyPatches(item);
    // Blind readers told a half-period shift from the answer only by measuring line positions:
    // no patch may differ in phase alone.
    if (!shifts.empty()) {
        // One line for all phase-only patches; the lines below add detail for shifts under 40% of
        // the period or under 8 pixels.
        problems.push_back(std::to_string(shifts.size()) +
                           (shifts.size() == 1 ? " patch differs" : " patches differ") +
                           " from the answer in phase only; none may");
    }
    for (const PhaseShift& s : shifts) {
        if (s.share < 0.4 || s.pixels < 8) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "patch %d is shifted by only %.0f%% of the period (%.1f px)", s.option,
                          100 * s.share, s.pixels);
            problems.push_back(line);
        }
    }
    // A patch from another place of a gradient must differ by a visible step of the gradient.
    const double answerInk =
        InkShare(item, item.options.at(static_cast<std::size_t>(item.answer - 1)));
    for (std::size_t i = 0; i < item.options.size(); ++i) {
        const Attrs& o = item.options[i];
        if (static_cast<int>(i) + 1 == item.answer || !Plain(o))
            continue;
        // Patches already reported as phase shifts are not judged again as places of a gradient.
        if (std::any_of(shifts.begin(), shifts.end(),
                        [&](const PhaseShift& s) { return s.option == static_cast<int>(i) + 1; }))
            continue;
        // Relative step in ink share: answer 0.30 and patch 0.36 give 0.2, which is reported.
        const double step = std::abs(InkShare(item, o) - answerInk) / answerInk;
        if (step < 0.25) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "patch %zu is another place of the gradient only %.0f%% away", i + 1,
                          100 * step);
            problems.push_back(line);
        }
    }
    return problems;
}

Figures Measure(const Item& item) {
    Figures f;
    // Texture items are judged only by lines beside the hole; the other measures look at cells and
    // options.
    if (item.series == Series::Texture) {
        f.besideOutline = BesideOutline(item);
    } else {
        // Each min starts from the default value of the Figures field and keeps the worst across
        // all cells and options.
        for (const auto* list : {&item.cells, &item.options}) {
            for (const Attrs& a : *list) {
                f.clearance = std::min(f.clearance, PartClearance(item, a));
                f.smallestHatched = std::min(f.smallestHatched, SmallestHatchedIn(item, a));
                f.countedGap = std::min(f.countedGap, CountedGap(item, a));
            }
        }
    }
    // Differences are taken for every series, using the texture rule or the figure rule inside.
    f.difference = Differences(item);
    return f;
}

std::vector<std::string> FigureProblems(const Item& item, const Figures& f) {
    std::vector<std::string> problems;
    char line[160];
    // The 1e-9 lets a value equal to the limit pass despite floating-point rounding.
    if (f.clearance < kMinClearance - 1e-9) {
        std::snprintf(line, sizeof line, "parts only %.1f px apart (at least %.0f)", f.clearance,
                      kMinClearance);
        problems.push_back(line);
    }
    if (f.countedGap < kMinCountedGap - 1e-9) {
        std::snprintf(line, sizeof line, "counted objects only %.1f px apart (at least %.0f)",
                      f.countedGap, kMinCountedGap);
        problems.push_back(line);
    }
    if (f.smallestHatched < kMinHatched) {
        std::snprintf(line, sizeof line, "a hatched object only %d px across (at least %d)",
                      f.smallestHatched, kMinHatched);
        problems.push_back(line);
    }
    // The limit depends on the series; the answer's own entry, always 0, is skipped.
    for (std::size_t i = 0; i < f.difference.size(); ++i) {
        const double least =
            item.series == Series::Texture ? kMinPatchDifference : kMinOptionDifference;
        if (static_cast<int>(i) + 1 != item.answer && f.difference[i] < least) {
            std::snprintf(line, sizeof line,
                          "option %zu differs from the answer on only %.1f%% of its area at "
                          "display size",
                          i + 1, 100 * f.difference[i]);
            problems.push_back(line);
        }
    }
    if (f.besideOutline > kMaxBesideOutline) {
        std::snprintf(line, sizeof line, "a pattern line runs %d px beside the hole's outline",
                      f.besideOutline);
        problems.push_back(line);
    }
    return problems;
}

namespace {

// Same stretch from 788 to 793 pixels as SeenAtDisplaySize uses across.
constexpr double kDisplayScale = 793.0 / 788.0;

double Scale(const Item& item) {
    return item.grey ? 1.0 : kDisplayScale;
}

// A bounding box whose corners start at sentinels, so the first added pixel sets both; x1 below 0
// marks a box with no ink.
struct Extent {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < 0; }
    // The larger side: a box 30 wide and 12 high is 30 across.
    int Across() const { return Empty() ? 0 : std::max(x1 - x0 + 1, y1 - y0 + 1); }
    // Centre of the covered span: x0 10 and x1 19 give 15.0, the middle of pixels 10 up to 20.
    double Cx() const { return (x0 + x1 + 1) / 2.0; }
    double Cy() const { return (y0 + y1 + 1) / 2.0; }
    // Merging an empty box changes nothing, as its sentinels never win the min or max.
    void Add(const Extent& e) {
        x0 = std::min(x0, e.x0);
        y0 = std::min(y0, e.y0);
        x1 = std::max(x1, e.x1);
        y1 = std::max(y1, e.y1);
    }
};

Extent InkExtent(const Item& item, const Raster& r) {
    Extent e;
    for (int y = 0; y < r.Height(); ++y) {
        for (int x = 0; x < r.Width(); ++x) {
            if (Inked(item, r.At(x, y))) {
                e.x0 = std::min(e.x0, x);
                e.x1 = std::max(e.x1, x);
                e.y0 = std::min(e.y0, y);
                e.y1 = std::max(e.y1, y);
            }
        }
    }
    return e;
}

// The width of a part's strokes: for each pixel of ink the shortest run of ink through it along a
// row, a column or a diagonal (a diagonal step counting sqrt 2), and of these the median.
double StrokeWidth(const Item& item, const Raster& r) {
    // Each inked pixel gets the shortest of its four runs, so a bar 3 high and 40 long gives 3 for
    // its middle pixels (row 40, column 3, diagonals at most 3 steps of 1.41).
    const int w = r.Width(), h = r.Height();
    auto ink = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && Inked(item, r.At(x, y));
    };
    static const int dirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    std::vector<double> widths;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!ink(x, y))
                continue;
            double least = 1e9;
            for (const auto& d : dirs) {
                int run = 1;
                for (int k = 1; ink(x + k * d[0], y + k * d[1]); ++k)
                    ++run;
                for (int k = 1; ink(x - k * d[0], y - k * d[1]); ++k)
                    ++run;
                // A diagonal run is counted in steps of length sqrt 2, so its width compares with
                // the straight runs in pixels.
                least = std::min(least, run * std::hypot(d[0], d[1]));
            }
            widths.push_back(least);
        }
    }
    // A part with no ink reports 99 and so never sets the thinnest stroke.
    if (widths.empty())
        return 99;
    // nth_element puts the middle value in place without a full sort; with an even count it is the
    // upper of the two middle widths.
    std::nth_element(widths.begin(),
                     widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2), widths.end());
    return widths[widths.size() / 2];
}

// Pointers into item's cells then options, in that order; they stay valid only while those vectors
// are not changed.
std::vector<const Attrs*> Drawn(const Item& item) {
    std::vector<const Attrs*> all;
    for (const Attrs& a : item.cells)
        all.push_back(&a);
    for (const Attrs& a : item.options)
        all.push_back(&a);
    return all;
}

}  // namespace

// For non-texture items, measures the smallest dot, the finest dot spacing, how far the dot
// lattice moves between frames, the thinnest stroke and the smallest line figure, each in display
// pixels.
Readability MeasureReadability(const Item& item) {
    Readability m;
    if (item.series == Series::Texture)
        return m;
    const double k = Scale(item);
    std::vector<std::pair<double, double>> firstLattice;
    for (const Attrs* a : Drawn(item)) {
        // The dot size is taken from the dots as this frame draws them.
        if (a->count("pmask")) {
            for (const Part& p : CellParts(item, *a)) {
                if (p.kind == "dot")
                    m.smallestDot = std::min(m.smallestDot, InkExtent(item, p.pixels).Across() * k);
            }
            // Every place of the lattice, to measure its spacing and where it sits in this frame.
            Attrs full = *a;
            // Drawing every place lets the spacing and position be measured even where this frame
            // shows few dots.
            full["pmask"] = 511;
            std::vector<std::pair<double, double>> places;
            for (const Part& p : CellParts(item, full)) {
                if (p.kind == "dot") {
                    const Extent e = InkExtent(item, p.pixels);
                    places.push_back({e.Cx(), e.Cy()});
                }
            }
            for (std::size_t i = 0; i < places.size(); ++i) {
                for (std::size_t j = i + 1; j < places.size(); ++j) {
                    // The finest spacing is the least distance between any two dot centres, scaled
                    // to display size.
                    m.finestLattice =
                        std::min(m.finestLattice, std::hypot(places[i].first - places[j].first,
                                                             places[i].second - places[j].second) *
                                                      k);
                }
            }
            // The first frame with a lattice is the reference; later frames are compared place by
            // place, so the i-th dot of each must be the same lattice place.
            if (firstLattice.empty()) {
                firstLattice = places;
            } else {
                for (std::size_t i = 0; i < std::min(places.size(), firstLattice.size()); ++i) {
                    m.latticeShift = std::max(
                        m.latticeShift, std::hypot(places[i].first - firstLattice[i].first,
                                                   places[i].second - firstLattice[i].second) *
                                            k);
                }
            }
        }
        if (a->count("lmask")) {
            Attrs full = *a;
            // The whole line figure is drawn, so its size does not depend on which lines this
            // frame shows.
            full["lmask"] = 255;
            for (const Part& p : CellParts(item, full)) {
                if (p.kind == "lines")
                    m.smallestFigure =
                        std::min(m.smallestFigure, InkExtent(item, p.pixels).Across() * k);
            }
        }
        // Strokes: outlines, line figures and the outlines of objects, their fills left out.
        Attrs unfilled = *a;
        // The fill is set to 0 only where the attribute exists, leaving other frames as they are.
        if (unfilled.count("fill"))
            unfilled["fill"] = 0;
        for (const Part& p : CellParts(item, unfilled)) {
            // Dots are left out: their size is judged above.
            if (p.kind != "dot")
                m.thinnestStroke = std::min(m.thinnestStroke, StrokeWidth(item, p.pixels) * k);
        }
    }
    return m;
}

std::vector<std::string> ReadabilityProblems(const Item& item) {
    std::vector<std::string> problems;
    const Readability m = MeasureReadability(item);
    char line[160];
    if (m.smallestDot < kMinDot) {
        std::snprintf(line, sizeof line, "dots only %.1f px across (at least %.0f)", m.smallestDot,
                      kMinDot);
        problems.push_back(line);
    }
    if (m.finestLattice < kMinLattice) {
        std::snprintf(line, sizeof line, "dots on a lattice of only %.1f px (at least %.0f)",
                      m.finestLattice, kMinLattice);
        problems.push_back(line);
    }
    // The lattice may move by at most half a pixel between frame shapes.
    if (m.latticeShift > 0.5) {
        std::snprintf(line, sizeof line,
                      "the dot lattice moves by %.1f px from one frame shape to another",
                      m.latticeShift);
        problems.push_back(line);
    }
    if (m.thinnestStroke < kMinStrokeSeen) {
        std::snprintf(line, sizeof line, "strokes only %.1f px wide (at least %.0f)",
                      m.thinnestStroke, kMinStroke);
        problems.push_back(line);
    }
    if (m.smallestFigure < kMinLineFigure) {
        std::snprintf(line, sizeof line, "a line figure only %.0f px across (at least %.0f)",
                      m.smallestFigure, kMinLineFigure);
        problems.push_back(line);
    }
    return problems;
}

// For non-texture items, finds wrong options that differ from the answer by size alone and checks
// that the size is governed by a rule, shown in some cell and plainly different when drawn; for
// one-object layouts it also checks that size classes grow visibly.
std::vector<std::string> SizeOnlyProblems(const Item& item) {
    std::vector<std::string> problems;
    if (item.series == Series::Texture)
        return problems;
    bool governed = false;
    for (const Rule& r : item.rules)
        governed = governed || (r.attr == "size" && r.kind != "irrelevant");
    // How large the objects of an option are drawn, at display size.
    auto across = [&](const Attrs& a) {
        Extent e;
        for (const Part& p : CellParts(item, a)) {
            if (p.kind == "object")
                e.Add(InkExtent(item, p.pixels));
        }
        return e.Across() * Scale(item);
    };
    const Attrs& answer = item.options.at(static_cast<std::size_t>(item.answer - 1));
    const double answerAcross = across(answer);
    for (std::size_t i = 0; i < item.options.size(); ++i) {
        const Attrs& o = item.options[i];
        if (static_cast<int>(i) + 1 == item.answer)
            continue;
        // Size-only means both carry a size that differs and every other attribute the option has
        // matches the answer; attributes the answer has and the option lacks are not looked at.
        bool sizeOnly =
            o.count("size") && answer.count("size") && o.at("size") != answer.at("size");
        for (const auto& [name, value] : o) {
            if (name != "size" && (!answer.count(name) || answer.at(name) != value))
                sizeOnly = false;
        }
        if (!sizeOnly)
            continue;
        char line[200];
        // Without a governing rule a size change is always reported and the pixel checks are
        // skipped.
        if (!governed) {
            std::snprintf(line, sizeof line,
                          "option %zu differs from the answer by size alone, and no rule governs "
                          "size",
                          i + 1);
            problems.push_back(line);
            continue;
        }
        const int size = o.at("size");
        if (std::none_of(item.cells.begin(), item.cells.end(),
                         [&](const Attrs& c) { return c.count("size") && c.at("size") == size; })) {
            std::snprintf(line, sizeof line,
                          "option %zu differs from the answer by size alone, at a size none of "
                          "the cells shows",
                          i + 1);
            problems.push_back(line);
        }
        const double a = across(o);
        const double small = std::min(a, answerAcross), big = std::max(a, answerAcross);
        // Both an absolute and a relative step are needed: 60 against 70 pixels is a step of 10
        // pixels and 10/60, about 17%.
        if (big - small < kMinSizePixels || (big - small) / small < kMinSizeStep - 1e-9) {
            std::snprintf(line, sizeof line,
                          "option %zu differs from the answer by size alone, %.0f px against "
                          "%.0f (at least %.0f%% and %.0f px)",
                          i + 1, a, answerAcross, 100 * kMinSizeStep, kMinSizePixels);
            problems.push_back(line);
        }
    }
    // One object per cell: every larger size class is drawn plainly larger, whatever the shapes.
    if (item.layout == "object") {
        std::vector<std::pair<int, double>> drawn;
        for (const Attrs* a : Drawn(item)) {
            if (a->count("size") && a->count("shape"))
                drawn.push_back({a->at("size"), across(*a)});
        }
        double worst = 1e9, smallPx = 0, bigPx = 0;
        // Every ordered pair where b is of a larger size class than a is tried, and the smallest
        // drawn ratio is kept, with its two sizes for the message.
        for (const auto& [sa, pa] : drawn) {
            for (const auto& [sb, pb] : drawn) {
                if (sb > sa && pb / pa < worst) {
                    worst = pb / pa;
                    smallPx = pa;
                    bigPx = pb;
                }
            }
        }
        // worst stays at 1e9 when no two size classes are drawn, so no problem is reported.
        if (worst < 1.0 + kMinClassStep) {
            char line[200];
            std::snprintf(line, sizeof line,
                          "a larger size class drawn %.0f px against %.0f px of a smaller one "
                          "(at least %.0f%% larger, whatever the shapes)",
                          bigPx, smallPx, 100 * kMinClassStep);
            problems.push_back(line);
        }
    }
    return problems;
}

// Reports line figures with too many lines, too many of the bits in 0xF0 (counted as lines through
// the centre, as the message says), or, once per item, a middle line beside a single parallel.
std::vector<std::string> LineFigureProblems(const Item& item) {
    std::vector<std::string> problems;
    int most = 0, mostCentre = 0;
    for (const Attrs* a : Drawn(item)) {
        if (!a->count("lmask"))
            continue;
        const int m = a->at("lmask");
        // popcount gives the number of lines in the mask.
        most = std::max(most, std::popcount(static_cast<unsigned>(m)));
        mostCentre = std::max(mostCentre, std::popcount(static_cast<unsigned>(m & 0xF0)));
    }
    char line[160];
    if (most > kMaxLines) {
        std::snprintf(line, sizeof line, "a line figure of %d lines (at most %d)", most, kMaxLines);
        problems.push_back(line);
    }
    if (mostCentre > kMaxCentreLines) {
        std::snprintf(line, sizeof line, "%d lines cross at a figure's centre (at most %d)",
                      mostCentre, kMaxCentreLines);
        problems.push_back(line);
    }
    for (const Attrs* a : Drawn(item)) {
        if (a->count("lmask") && MiddleAmongParallels(a->at("lmask"))) {
            std::snprintf(line, sizeof line,
                          "a middle line beside one parallel line only (lines %d): it reads as a "
                          "side",
                          a->at("lmask"));
            problems.push_back(line);
            break;
        }
    }
    return problems;
}

// True for exactly two lines that are both in the horizontal group 1, 2, 16 with 16 among them, or
// both in the vertical group 4, 8, 32 with 32 among them: 17 (1 and 16) qualifies, 3 (1 and 2) and
// 20 (4 and 16) do not.
bool MiddleAmongParallels(int lmask) {
    constexpr int kHorizontal = 1 | 2 | 16, kVertical = 4 | 8 | 32;
    if (std::popcount(static_cast<unsigned>(lmask)) != 2)
        return false;
    return ((lmask & ~kHorizontal) == 0 && (lmask & 16)) ||
           ((lmask & ~kVertical) == 0 && (lmask & 32));
}

// For figures that have both a diagonal (bits 0xC0) and a side (bits 0x0F), draws each group alone
// and measures the white between them; the least over all drawn frames is reported if under
// kStrokeGap.
std::vector<std::string> JoinedStrokeProblems(const Item& item) {
    std::vector<std::string> problems;
    const int s = CellSide(item);
    double least = 99;
    for (const Attrs* a : Drawn(item)) {
        if (!a->count("lmask"))
            continue;
        const int m = a->at("lmask");
        // The diagonals and the sides drawn apart, labelled, and the white between them (the
        // middle lines cross a diagonal at the centre, as an X, where that is allowed).
        if ((m & 0xC0) == 0 || (m & 0x0F) == 0)
            continue;
        std::vector<int> label(static_cast<std::size_t>(s * s), -1);
        // Diagonal pixels are labelled 1 and side pixels 0; the sides are painted second, so a
        // pixel inked by both is labelled a side.
        for (const int part : {m & 0xC0, m & 0x0F}) {
            Attrs alone = *a;
            alone["lmask"] = part;
            for (const Part& p : CellParts(item, alone)) {
                if (p.kind != "lines")
                    continue;
                for (int y = 0; y < s; ++y) {
                    for (int x = 0; x < s; ++x) {
                        if (Inked(item, p.pixels.At(x, y)))
                            label[static_cast<std::size_t>(y * s + x)] = part == (m & 0xC0);
                    }
                }
            }
        }
        // The window reaches two pixels past the limit so gaps just under it are found; `least`
        // carries over from figure to figure.
        least = NearestOtherLabel(label, s, static_cast<int>(kStrokeGap) + 2, least);
    }
    if (least < kStrokeGap - 1e-9) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "a diagonal only %.1f px from a side of its figure (at least %.0f)", least,
                      kStrokeGap);
        problems.push_back(line);
    }
    return problems;
}

// Grey items only: renders the whole item and counts the distinct byte values used; a flat picture
// with too few shades is reported.
std::vector<std::string> ShadedProblems(const Item& item) {
    std::vector<std::string> problems;
    if (!item.grey)
        return problems;
    const Raster r = RenderItem(item);
    // 256 entries cover every value a uint8_t can hold, so the index is always in range.
    std::vector<bool> seen(256, false);
    int colours = 0;
    for (int y = 0; y < r.Height(); ++y) {
        for (int x = 0; x < r.Width(); ++x) {
            const std::uint8_t v = r.At(x, y);
            colours += seen[v] ? 0 : 1;
            seen[v] = true;
        }
    }
    if (colours < kMinShadedColours) {
        problems.push_back("a shaded picture of only " + std::to_string(colours) +
                           " colours (at least " + std::to_string(kMinShadedColours) + ")");
    }
    return problems;
}

// How many corners of the hole a pattern line runs onto: ink on the corner itself and all along
// some direction away from both its sides, from the corner (or 1 px beside it) to 4.5 px out, past
// the outline's 3 px stroke. Only patterns of lines in one direction: there a line meeting a
// corner reads as part of the outline; in a mesh or a field of dots every corner meets the pattern.
int LinesOnHoleCorners(const Item& item) {
    // Texture layouts whose lines run one way; any other layout, or another series, gives 0.
    static const std::vector<std::string> oneDirection = {"hstripes", "dstripes", "vspacing",
                                                          "hthick",   "boundary", "mirror"};
    if (item.series != Series::Texture ||
        std::find(oneDirection.begin(), oneDirection.end(), item.layout) == oneDirection.end())
        return 0;
    static const auto tag = TagShape(kHoleW, kHoleH);
    const Attrs& p = item.cells.at(0);
    const int hx = p.at("hx"), hy = p.at("hy");
    int touched = 0;
    const std::size_t n = tag.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Each vertex of the outline is a corner, with its two neighbours wrapping round the ends.
        const Point prev = tag[(i + n - 1) % n], at = tag[i], next = tag[(i + 1) % n];
        auto normal = [](Point a, Point b) {
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            return Point{(b.y - a.y) / len, -(b.x - a.x) / len};
        };
        // Unit normals of the two edges meeting at the corner, the same construction as in
        // RunBeside.
        const Point n1 = normal(prev, at), n2 = normal(at, next);
        bool onCorner = false;
        for (int degrees = 0; degrees < 360 && !onCorner; degrees += 5) {
            const double a = degrees * std::numbers::pi / 180.0;
            const Point d{std::cos(a), std::sin(a)};
            // The direction must make a cosine of at least 0.2 with both normals, about 78 degrees
            // or less from each.
            if (d.x * n1.x + d.y * n1.y < 0.2 || d.x * n2.x + d.y * n2.y < 0.2)
                continue;  // not plainly away from both sides of the corner
            // A line through the corner, or within 2 px of it: the outline's stroke joins them.
            for (double t = -1.0; t <= 1.0 && !onCorner; t += 1.0) {
                bool all = true;
                // Four samples at 0, 1.5, 3 and 4.5 pixels out must all be black; one white sample
                // breaks the line.
                for (double s = 0.0; s <= 4.5 && all; s += 1.5) {
                    all = TextureBlack(item,
                                       static_cast<int>(std::floor(hx + at.x + d.x * s - d.y * t)),
                                       static_cast<int>(std::floor(hy + at.y + d.y * s + d.x * t)));
                }
                onCorner = all;
            }
        }
        // A corner counts once however many directions or offsets reach it.
        touched += onCorner ? 1 : 0;
    }
    return touched;
}

// For dotted texture layouts, counts the places where the hole's top or bottom edge has black on
// both rows beside it, meaning a dot is cut; other layouts and series give 0.
int DotsCutByHoleEdges(const Item& item) {
    static const std::vector<std::string> dotted = {"dots", "dotsize", "twograd"};
    if (item.series != Series::Texture ||
        std::find(dotted.begin(), dotted.end(), item.layout) == dotted.end())
        return 0;
    const Attrs& p = item.cells.at(0);
    const int hx = p.at("hx"), hy = p.at("hy");
    // ceil(84 * 0.3) = 26, so columns 26..119 are scanned.
    const int from = static_cast<int>(std::ceil(kHoleH * 0.3));  // where the chamfer ends
    int cuts = 0;
    for (const int edge : {hy, hy + kHoleH}) {
        bool inCut = false;
        for (int u = from; u < kHoleW; ++u) {
            const bool cut =
                TextureBlack(item, hx + u, edge - 1) && TextureBlack(item, hx + u, edge);
            // Only the first column of each run of cut columns is counted: a dot across the edge
            // at u 40..44 counts once.
            cuts += cut && !inCut ? 1 : 0;
            inCut = cut;
        }
    }
    return cuts;
}

// For three-cell analogy items not of line layout, passes only if, along the row or down the
// column, at least two attributes change and at least two of them have a distractor that keeps the
// starting value; otherwise one problem is reported.
std::vector<std::string> AnalogyProblems(const Item& item) {
    std::vector<std::string> problems;
    if (item.series != Series::Analogy || item.layout == "lines" || item.cells.size() != 3)
        return problems;
    const Attrs& answer = item.options.at(static_cast<std::size_t>(item.answer - 1));
    // An option equal to the answer but for `attr`, which keeps the value it had before the
    // change: the cell that starts the missing cell's row (or column).
    auto onlyOther = [&](const std::string& attr, const Attrs& start) {
        Attrs o = answer;
        o[attr] = start.at(attr);
        return std::find(item.options.begin(), item.options.end(), o) != item.options.end();
    };
    for (const bool alongRow : {true, false}) {
        // cells[0] is the corner; cells[1] follows it along the row, cells[2] along the column,
        // and the other one starts the missing cell's line.
        const Attrs& from = item.cells[0];
        const Attrs& to = item.cells[alongRow ? 1 : 2];
        const Attrs& start = item.cells[alongRow ? 2 : 1];
        std::vector<std::string> changed;
        // An attribute has changed when it differs between the corner and the next cell while the
        // start of the missing line still has the corner's value.
        for (const auto& [name, value] : from) {
            if (to.count(name) && to.at(name) != value && start.count(name) &&
                start.at(name) == value)
                changed.push_back(name);
        }
        int halfDone = 0;
        for (const std::string& attr : changed)
            halfDone += onlyOther(attr, start) ? 1 : 0;
        // One direction meeting both conditions is enough; the item passes at once.
        if (changed.size() >= 2 && halfDone >= 2)
            return problems;
    }
    problems.push_back(
        "no two changes at once along the row or down the column with options that make only "
        "one of them");
    return problems;
}

// For 3 x 3 items with an AND rule on line figures, checks that the figures being combined do not
// hold too many lines or too many through the centre; the last such rule in the list wins.
std::vector<std::string> CrossedFigureProblems(const Item& item) {
    std::vector<std::string> problems;
    const Rule* rule = nullptr;
    for (const Rule& r : item.rules)
        rule = r.attr == "lmask" && r.kind == "and" ? &r : rule;
    if (!rule || item.grid != 3)
        return problems;
    int most = 0, mostCentre = 0;
    for (std::size_t i = 0; i < item.cells.size(); ++i) {
        // The figures that take part: the first two of each line the rule names.
        const std::size_t along = rule->dir == "col" ? i / 3 : i % 3;
        if (along == 2 || !item.cells[i].count("lmask"))
            continue;
        const unsigned m = static_cast<unsigned>(item.cells[i].at("lmask"));
        most = std::max(most, std::popcount(m));
        mostCentre = std::max(mostCentre, std::popcount(m & 0xF0u));
    }
    char line[200];
    if (most > kMaxAndLines || mostCentre > kMaxAndCentreLines) {
        std::snprintf(line, sizeof line,
                      "an AND of crossed line figures: %d lines, %d through the centre (at most "
                      "%d and %d)",
                      most, mostCentre, kMaxAndLines, kMaxAndCentreLines);
        problems.push_back(line);
    }
    return problems;
}

// Rules out texture patches told apart by where a mirror axis sits, by a lattice's diagonals
// differing only in spacing, by slanted boundaries, by holes cutting dots and by pattern lines
// meeting the hole's corners.
std::vector<std::string> TextureReadingProblems(const Item& item) {
    std::vector<std::string> problems;
    if (item.series != Series::Texture)
        return problems;
    const Attrs& p = item.cells.at(0);
    // Missing attributes read as 0, so a boundary with no period is compared as period 0.
    auto get = [](const Attrs& a, const char* name) { return a.count(name) ? a.at(name) : 0; };
    for (std::size_t i = 0; i < item.options.size(); ++i) {
        if (static_cast<int>(i) + 1 == item.answer)
            continue;
        const int v = get(item.options[i], "var");
        if (v <= 0 || static_cast<std::size_t>(v) >= item.cells.size())
            continue;
        const Attrs& variant = item.cells[static_cast<std::size_t>(v)];
        // The variant must hold moveaxis alone; any other attribute makes it a larger change.
        if (get(variant, "moveaxis") && variant.size() == 1)
            problems.push_back("patch " + std::to_string(i + 1) +
                               " moves the mirror axis only (where the point sits)");
        // A flip with no other family and no one-direction setting is the same lattice mirrored.
        if (item.layout == "lattice" && get(variant, "flip") && !get(variant, "fam") &&
            !get(variant, "one"))
            problems.push_back("patch " + std::to_string(i + 1) +
                               " is the lattice mirrored: its diagonals differ only in spacing");
    }
    if (item.layout == "boundary" && !get(p, "hv") && get(p, "period") < kMinSlantPeriod) {
        problems.push_back("a boundary between two slants of hatching only " +
                           std::to_string(get(p, "period")) + " px apart (at least " +
                           std::to_string(kMinSlantPeriod) + ")");
    }
    // A boundary of horizontal against vertical stripes slanted across the field nests corners
    // whose direction alone told the patches apart; so did a patch that only turns the slant.
    if (item.layout == "boundary" && get(p, "hv") && get(p, "slope") != 0)
        problems.push_back(
            "a slanted boundary of horizontal against vertical stripes: nested "
            "corners that only their direction tells apart");
    for (std::size_t i = 0; i < item.options.size(); ++i) {
        const int v = get(item.options[i], "var");
        // A variant that holds the slope alone only turns the boundary.
        if (item.layout == "boundary" && v > 0 && static_cast<std::size_t>(v) < item.cells.size() &&
            item.cells[static_cast<std::size_t>(v)].size() == 1 &&
            item.cells[static_cast<std::size_t>(v)].count("slope"))
            problems.push_back("patch " + std::to_string(i + 1) +
                               " only turns the boundary (the corners' direction)");
    }
    if (const int cuts = DotsCutByHoleEdges(item); cuts > 0)
        problems.push_back("the hole's top or bottom edge cuts dots in " + std::to_string(cuts) +
                           (cuts == 1 ? " place" : " places"));
    if (const int corners = LinesOnHoleCorners(item); corners > 0)
        problems.push_back("a pattern line runs onto " + std::to_string(corners) +
                           (corners == 1 ? " corner" : " corners") + " of the hole");
    return problems;
}

}  // namespace itemgen

namespace itemgen {

namespace {

// The mean lengths of the runs of ink and of white that lie wholly inside the hole, across
// (rows) and down (columns); runs cut by the hole's outline say nothing of the pattern's amounts.
struct Runs {
    // Index 0 is across (rows), 1 down (columns); 0 when no run qualified.
    double ink[2] = {0, 0};
    double white[2] = {0, 0};
};

// Walks every row and then every column of the hole's box in patch coordinates and averages, per
// colour, the runs that both start and end at a change of colour inside the outline.
Runs PatchRuns(const Item& item, const Attrs& option) {
    Runs out;
    for (int axis = 0; axis < 2; ++axis) {
        const int lines = axis == 0 ? kHoleH : kHoleW;
        const int along = axis == 0 ? kHoleW : kHoleH;
        double sum[2] = {0, 0};
        int count[2] = {0, 0};
        for (int l = 0; l < lines; ++l) {
            int start = -1;
            bool colour = false, bounded = false;
            // k runs one past the box so the last run on each line is closed by reading outside.
            for (int k = 0; k <= along; ++k) {
                const int u = axis == 0 ? k : l;
                const int v = axis == 0 ? l : k;
                const bool inside = k < along && InsideTag(item, u, v);
                const bool black = inside && PatchBlack(item, option, u, v);
                // Row trace: outside, white 3, black 4, white 5, outside. The first white is begun
                // from outside and not counted; the black is begun after white and closed by
                // white, so 4 is counted; the last white is closed by outside and not counted.
                if (start >= 0 && (!inside || black != colour)) {
                    // A run closed by the other colour, begun after the other colour.
                    if (inside && bounded) {
                        sum[colour ? 1 : 0] += k - start;
                        ++count[colour ? 1 : 0];
                    }
                    // After a close inside, the next run starts here, bounded by the run just
                    // closed; after a close outside no run is open.
                    bounded = inside;
                    start = inside ? k : -1;
                    colour = black;
                } else if (start < 0 && inside) {
                    start = k;
                    colour = black;
                    bounded = false;
                }
            }
        }
        out.white[axis] = count[0] ? sum[0] / count[0] : 0;
        out.ink[axis] = count[1] ? sum[1] / count[1] : 0;
    }
    return out;
}

// Relative change against the smaller value: 4 and 5 give 0.25. Both zero gives 0; one zero gives
// 99, a certain difference.
double Change(double a, double b) {
    if (a <= 0 && b <= 0)
        return 0;
    if (a <= 0 || b <= 0)
        return 99;
    return std::abs(a - b) / std::min(a, b);
}

// The patch's pattern variant is another kind, named at a glance: another family, turned,
// mirrored, swapped, a direction left out.
bool VariantOfAnotherKind(const Item& item, const Attrs& option) {
    const int v = option.count("var") ? option.at("var") : 0;
    if (v <= 0 || static_cast<std::size_t>(v) >= item.cells.size())
        return false;
    const Attrs& variant = item.cells[static_cast<std::size_t>(v)];
    // A family whose name differs from the item's layout is another kind.
    if (variant.count("fam") && FamilyName(variant.at("fam")) != item.layout)
        return true;
    for (const auto& [name, value] : variant) {
        // Presence of the key is enough, whatever its value; "aligned" counts only for the bricks
        // layout.
        if (name == "swap" || name == "flip" || name == "nov" || name == "one" || name == "sides" ||
            name == "nomirror" || (name == "aligned" && item.layout == "bricks"))
            return true;
    }
    return false;
}

}  // namespace

// The largest relative change in mean ink or white run length, across or down, between the answer
// and a plain texture patch of the answer's kind; -1 when the patch is turned, scaled, of another
// kind, or the item is not a texture.
double AmountStep(const Item& item, const Attrs& option) {
    auto get = [](const Attrs& a, const char* name, int fallback) {
        return a.count(name) ? a.at(name) : fallback;
    };
    if (item.series != Series::Texture || get(option, "tf", 0) != 0 ||
        get(option, "sc", 100) != 100)
        return -1;
    if (VariantOfAnotherKind(item, option))
        return -1;
    const Runs a = PatchRuns(item, item.options.at(static_cast<std::size_t>(item.answer - 1)));
    const Runs o = PatchRuns(item, option);
    double most = 0;
    for (int axis = 0; axis < 2; ++axis) {
        // Answer ink 4 and white 12 against patch ink 5 and white 12 give 0.25.
        most = std::max(
            {most, Change(a.ink[axis], o.ink[axis]), Change(a.white[axis], o.white[axis])});
    }
    return most;
}

bool SameKindAsAnswer(const Item& item, const Attrs& option) {
    auto get = [](const Attrs& a, const char* name, int fallback) {
        return a.count(name) ? a.at(name) : fallback;
    };
    // Only the turn is looked at here, not the scale.
    if (get(option, "tf", 0) != 0)
        return false;  // turned or mirrored: the gradient runs the other way
    return !VariantOfAnotherKind(item, option);
}

// Reports texture patches that keep the answer's own pattern, and patches whose amounts step less
// than kMinAmountStep from the answer; one patch can draw both lines.
std::vector<std::string> AmountProblems(const Item& item) {
    std::vector<std::string> problems;
    if (item.series != Series::Texture)
        return problems;
    for (std::size_t i = 0; i < item.options.size(); ++i) {
        if (static_cast<int>(i) + 1 == item.answer)
            continue;
        // Line weight, spacing, dot size, row count or a place of the answer's own pattern were
        // told apart only by measuring, however large the step.
        if (SameKindAsAnswer(item, item.options[i])) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "patch %zu is the answer's own pattern, not turned, mirrored or of "
                          "another family",
                          i + 1);
            problems.push_back(line);
        }
        const double step = AmountStep(item, item.options[i]);
        // -1 means no amount was measured, so it is skipped.
        if (step >= 0 && step < kMinAmountStep - 1e-9) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "patch %zu differs from the answer by an amount of only %.0f%% (at "
                          "least %.0f%%)",
                          i + 1, 100 * step, 100 * kMinAmountStep);
            problems.push_back(line);
        }
    }
    return problems;
}

// When the fill differs anywhere among cells and options, returns the larger side of the smallest
// inked object across them, at display size; 999 for texture items or when the fill never varies
// or is never given.
double SmallestFillTold(const Item& item) {
    if (item.series == Series::Texture)
        return 999;
    std::vector<const Attrs*> drawn;
    for (const Attrs& a : item.cells)
        drawn.push_back(&a);
    for (const Attrs& a : item.options)
        drawn.push_back(&a);
    int first = -1;
    bool varies = false;
    for (const Attrs* a : drawn) {
        if (!a->count("fill"))
            continue;
        if (first < 0)
            first = a->at("fill");
        // The first fill seen is the reference; any other value means fills must be told apart.
        varies = varies || a->at("fill") != first;
    }
    if (!varies)
        return 999;
    const double k = item.grey ? 1.0 : 793.0 / 788.0;
    double smallest = 999;
    for (const Attrs* a : drawn) {
        for (const Part& p : CellParts(item, *a)) {
            if (p.kind != "object")
                continue;
            int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
            const Raster& r = p.pixels;
            for (int y = 0; y < r.Height(); ++y) {
                for (int x = 0; x < r.Width(); ++x) {
                    if (Inked(item, r.At(x, y))) {
                        x0 = std::min(x0, x);
                        x1 = std::max(x1, x);
                        y0 = std::min(y0, y);
                        y1 = std::max(y1, y);
                    }
                }
            }
            // An object with no ink leaves x1 at -1 and is skipped.
            if (x1 >= 0)
                smallest = std::min(smallest, std::max(x1 - x0 + 1, y1 - y0 + 1) * k);
        }
    }
    return smallest;
}

std::vector<std::string> SmallFillProblems(const Item& item) {
    std::vector<std::string> problems;
    const double smallest = SmallestFillTold(item);
    if (smallest < kMinFilledPart) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "fills told apart on parts only %.0f px across (at least %.0f)", smallest,
                      kMinFilledPart);
        problems.push_back(line);
    }
    return problems;
}

// 3 x 3 items only: the most bits in 0xF0 of any drawn line figure, counted as centre lines, must
// stay within kMaxCrossingCentreLines.
std::vector<std::string> CrowdedStrokeProblems(const Item& item) {
    std::vector<std::string> problems;
    if (item.grid != 3)
        return problems;
    int most = 0;
    for (const Attrs* a : Drawn(item)) {
        if (a->count("lmask"))
            most = std::max(most, std::popcount(static_cast<unsigned>(a->at("lmask") & 0xF0)));
    }
    if (most > kMaxCrossingCentreLines) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "crossing strokes: %d lines cross at a figure's centre (at most %d)", most,
                      kMaxCrossingCentreLines);
        problems.push_back(line);
    }
    return problems;
}

// For 3 x 3 items with eight cells and an answer, checks each add or subtract rule on counts: if
// the first two lines hold equal totals, the last line, with the answer, must hold the same total.
std::vector<std::string> CountTotalProblems(const Item& item) {
    std::vector<std::string> problems;
    if (item.grid != 3 || item.cells.size() != 8 || item.answer < 1)
        return problems;
    const Attrs& answer = item.options[static_cast<std::size_t>(item.answer - 1)];
    for (const Rule& rule : item.rules) {
        if (rule.attr != "count" || (rule.kind != "add" && rule.kind != "sub"))
            continue;
        // The cells of line 0, 1 and 2 in the rule's direction; the last cell of line 2 is the
        // answer's.
        auto at = [&](int line, int i) {
            // Column rules read down: line is the column and i the row. Index 8 is the missing
            // cell, read from the answer.
            const int index = rule.dir == "col" ? i * 3 + line : line * 3 + i;
            return index == 8 ? answer.at("count")
                              : item.cells[static_cast<std::size_t>(index)].at("count");
        };
        auto total = [&](int line) { return at(line, 0) + at(line, 1) + at(line, 2); };
        // Unequal totals in the first two lines mean the rule does not keep totals, so nothing is
        // checked.
        if (total(0) != total(1))
            continue;
        // The count the last cell would need: totals 9 and 9 with 2 and 3 in the last line give 4;
        // an answer of 5 is reported.
        const int other = total(0) - at(2, 0) - at(2, 1);
        if (other == answer.at("count"))
            continue;
        char line[200];
        std::snprintf(line, sizeof line,
                      "count totals: both complete %ss hold %d, which makes the last %d, not %d",
                      rule.dir == "col" ? "column" : "row", total(0), other, answer.at("count"));
        problems.push_back(line);
    }
    return problems;
}

}  // namespace itemgen
