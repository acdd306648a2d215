#include "Render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <numbers>
#include <stdexcept>

#include "Media.h"

namespace itemgen {

namespace {

constexpr int kDigitScale = 3;

int Get(const Attrs& a, const char* name, int fallback) {
    const auto it = a.find(name);
    return it == a.end() ? fallback : it->second;
}

int FloorMod(int a, int m) {
    const int r = a % m;
    return r < 0 ? r + m : r;
}

int FloorDiv(int a, int m) {
    return (a - FloorMod(a, m)) / m;
}

// Palette of the picture being drawn: black-and-white or grey levels.
struct Ink {
    bool grey = false;
    std::uint8_t Background() const { return grey ? kGreyWhite : kWhite; }
    std::uint8_t Black() const { return kBlack; }
    // fill 0 white, 1 hatched, 2 grey, 3 black
    int Fill(int fill, int u, int v) const {
        if (grey) {
            static constexpr std::array<int, 4> levels = {kGreyWhite, 98, 58, 14};
            return levels.at(static_cast<std::size_t>(std::clamp(fill, 0, 3)));
        }
        switch (fill) {
            case 0:
                return kWhite;
            case 1:
                return FloorMod(u + v, 6) < 2 ? kBlack : kWhite;
            case 2:
                // A grey dither rather than a cross-hatch: it stays distinct from the hatch and
                // from black on small shapes too.
                return FloorMod(u + v, 2) == 0 ? kBlack : kWhite;
            default:
                return kBlack;
        }
    }
};

std::vector<Point> Regular(int n, double startDegrees) {
    std::vector<Point> p;
    for (int i = 0; i < n; ++i) {
        const double a = (startDegrees + 360.0 * i / n) * std::numbers::pi / 180.0;
        p.push_back({std::cos(a), std::sin(a)});
    }
    return p;
}

// Unit outline of each shape, circumradius about 1, y pointing down.
std::vector<Point> UnitShape(int shape) {
    switch (shape) {
        case 0:
            return Regular(96, 0);
        case 1: {
            auto p = Regular(3, -90);
            for (Point& q : p) {
                q.y += 0.18;  // centre the triangle by its box, not its centroid
                q.x *= 1.08;
            }
            return p;
        }
        case 2:
            return {{-0.82, -0.82}, {0.82, -0.82}, {0.82, 0.82}, {-0.82, 0.82}};
        case 3:
            return {{0, -1.05}, {1.0, 0}, {0, 1.05}, {-1.0, 0}};
        case 4: {
            auto p = Regular(5, -90);
            for (Point& q : p) {
                q.y += 0.09;
            }
            return p;
        }
        case 5:
            return Regular(6, 0);
        case 6: {
            const double a = 0.34;
            return {{-a, -1}, {a, -1}, {a, -a}, {1, -a}, {1, a},   {a, a},
                    {a, 1},   {-a, 1}, {-a, a}, {-1, a}, {-1, -a}, {-a, -a}};
        }
        case 7:  // arrow pointing right
            return {{-1, -0.28},  {0.15, -0.28}, {0.15, -0.72}, {1, 0},
                    {0.15, 0.72}, {0.15, 0.28},  {-1, 0.28}};
        case 8:  // flag: a pole with a pennant, asymmetric both ways
            return {{-0.62, -1}, {0.95, -0.5}, {-0.32, -0.02}, {-0.32, 1}, {-0.62, 1}};
        default:
            throw std::runtime_error("unknown shape");
    }
}

std::vector<Point> PlaceShape(int shape, Point c, double radius, int angle, bool mirror) {
    auto p = UnitShape(shape);
    const double a = angle * std::numbers::pi / 4.0;
    const double ca = std::cos(a);
    const double sa = std::sin(a);
    for (Point& q : p) {
        const double x = mirror ? -q.x : q.x;
        const double y = q.y;
        q = {c.x + radius * (x * ca - y * sa), c.y + radius * (x * sa + y * ca)};
    }
    return p;
}

// Where each part of a cell goes: the picture itself, or a canvas of its own when the validator
// measures the clearances between parts.
using Target = std::function<Raster&(const char* kind, int fill)>;

// Every outline is 3 px wide: 2 px outlines of small shapes were too fine at the window's size.
double StrokeFor(double) {
    return 3.0;
}

void DrawShape(const Target& target, const Ink& ink, int shape, Point c, double radius, int fill,
               int angle, bool mirror) {
    Raster& r = target("object", fill);
    const auto poly = PlaceShape(shape, c, radius, angle, mirror);
    const int ox = static_cast<int>(std::lround(c.x));
    const int oy = static_cast<int>(std::lround(c.y));
    r.FillPolygon(poly, [&](int x, int y) { return ink.Fill(fill, x - ox, y - oy); });
    r.StrokePolygon(poly, StrokeFor(radius), ink.Black());
}

// The farthest a unit shape reaches from its centre (the diamond is a little taller than 1).
constexpr double kUnitReach = 1.05;

// Dice-face arrangement of 1..9 objects on a 3 x 3 grid (indices in reading order).
const std::vector<int>& Arrangement(int count) {
    static const std::array<std::vector<int>, 10> table = {{
        {},
        {4},
        {0, 8},
        {0, 4, 8},
        {0, 2, 6, 8},
        {0, 2, 4, 6, 8},
        {0, 2, 3, 5, 6, 8},
        {0, 2, 3, 4, 5, 6, 8},
        {0, 1, 2, 3, 5, 6, 7, 8},
        {0, 1, 2, 3, 4, 5, 6, 7, 8},
    }};
    return table.at(static_cast<std::size_t>(std::clamp(count, 0, 9)));
}

// Each size 1.3 times the one below: a step of a size rule is a plain step (at least 25%).
constexpr std::array<double, 5> kSizeFactor = {0.35, 0.455, 0.59, 0.77, 1.0};
// Every part keeps this many pixels of white from the cell border, from its frame outline and
// from every other part.
constexpr double kClear = 4.0;

// Counted objects keep more white between them than other parts: 4 px made a row of crosses
// read as crowded.
constexpr double kCountGap = 8.0;

// Radius of the largest object (size 4) when `n` objects share a line of pitch `step`: each keeps
// kCountGap from its neighbours, its stroke included.
double PackedRadius(double step) {
    return ((step - kCountGap) / 2.0 - 1.0) / kUnitReach;
}

// Centres of 1..4 objects inside the inscribed circle of an outline: one in the middle, a pair,
// a triangle, a square.
std::vector<Point> InnerArrangement(int count, Point c, double pitch) {
    const double a = pitch / 2.0;
    switch (count) {
        case 1:
            return {c};
        case 2:
            return {{c.x - a, c.y}, {c.x + a, c.y}};
        case 3: {
            const double rho = pitch / std::sqrt(3.0);
            return {{c.x, c.y - rho},
                    {c.x - pitch / 2.0, c.y + rho / 2.0},
                    {c.x + pitch / 2.0, c.y + rho / 2.0}};
        }
        default:
            return {{c.x - a, c.y - a}, {c.x + a, c.y - a}, {c.x - a, c.y + a}, {c.x + a, c.y + a}};
    }
}

void DrawCellContent(const Target& target, const Ink& ink, const Attrs& a, Box box) {
    const double s = std::min(box.w, box.h);
    // The cell's inside runs from its frame (kFrame wide) to the next cell's frame.
    Point c{box.x + (box.w + kFrame) / 2.0, box.y + (box.h + kFrame) / 2.0};
    const double inside = (s - kFrame) / 2.0 - kClear;  // how far a part may reach from the centre
    const bool nested = a.count("oshape") > 0;
    // Inner parts of a nested cell stay inside the smallest inscribed circle of any outline (the
    // pentagon's), so they keep clear of every outline and do not change size with it.
    double innerReach = 0;
    if (nested) {
        const int oshape = Get(a, "oshape", 0);
        const double R = inside - 2.0;
        target("outline", -1).StrokePolygon(PlaceShape(oshape, c, R, 0, false), 3.0, ink.Black());
        innerReach = 0.809 * R - 1.5 - kClear - 0.5;
        if (oshape == 4)
            c.y += 0.09 * R;  // the pentagon is centred by its box: its incentre lies lower
    }
    if (a.count("lmask")) {
        const int m = Get(a, "lmask", 0);
        const double width = s >= 80 ? 4.0 : 3.0;
        // Alone in its cell the figure's sides keep 10 px of white from the cell's frame, so
        // that they are not read as part of it.
        const double h =
            nested ? (innerReach - width / 2.0) / std::sqrt(2.0) : inside - width / 2.0 - 6.0;
        const Point tl{c.x - h, c.y - h}, tr{c.x + h, c.y - h}, bl{c.x - h, c.y + h},
            br{c.x + h, c.y + h};
        // A diagonal stops short of the corners, clear of the sides by kStrokeGap: one that meets
        // a side at 45 degrees was read as a single bent stroke.
        const double e = width + kStrokeGap + 0.5;
        const std::array<std::pair<Point, Point>, 8> segments = {{
            {tl, tr},
            {bl, br},
            {tl, bl},
            {tr, br},
            {{c.x - h, c.y}, {c.x + h, c.y}},
            {{c.x, c.y - h}, {c.x, c.y + h}},
            {{tl.x + e, tl.y + e}, {br.x - e, br.y - e}},
            {{tr.x - e, tr.y + e}, {bl.x + e, bl.y - e}},
        }};
        Raster& r = target("lines", -1);
        for (int i = 0; i < 8; ++i) {
            if (m & (1 << i)) {
                r.StrokeLine(segments[static_cast<std::size_t>(i)].first,
                             segments[static_cast<std::size_t>(i)].second, width, ink.Black());
                r.FillDisc(segments[static_cast<std::size_t>(i)].first, width / 2, ink.Black());
                r.FillDisc(segments[static_cast<std::size_t>(i)].second, width / 2, ink.Black());
            }
        }
    }
    if (a.count("pmask")) {
        const int m = Get(a, "pmask", 0);
        // Dots of radius d on a grid of pitch p: the corner dots stay inside, neighbours apart.
        // Alone in its cell the lattice is the same in every cell: 12 px dots 28 px apart.
        const double d = nested ? 4.5 : 6.0;
        const double p = nested ? (innerReach - d) / std::sqrt(2.0) : 28.0;
        for (int i = 0; i < 9; ++i) {
            if (m & (1 << i)) {
                target("dot", 3).FillDisc({c.x + (i % 3 - 1) * p, c.y + (i / 3 - 1) * p}, d,
                                          ink.Black());
            }
        }
    }
    if (a.count("shape")) {
        const int shape = Get(a, "shape", 0);
        const double f = kSizeFactor.at(static_cast<std::size_t>(Get(a, "size", 3)));
        const int fill = Get(a, "fill", 0);
        const int angle = Get(a, "angle", 0);
        const bool mirror = Get(a, "mirror", 0) != 0;
        // Objects on a 3 x 3 grid: the corner ones reach the inside's edge, neighbours keep apart.
        const double step = (2.0 * inside + kClear) / 3.0;
        auto gridPoint = [&](int index) {
            return Point{c.x + (index % 3 - 1) * step, c.y + (index / 3 - 1) * step};
        };
        if (nested && a.count("count")) {
            // 1..4 objects; the square of four is the widest arrangement.
            const double e = (innerReach - kClear / std::sqrt(2.0)) / (1.0 + std::sqrt(2.0));
            const double radius = (e - 1.0) / kUnitReach;
            for (const Point& q : InnerArrangement(Get(a, "count", 1), c, 2.0 * e + kClear))
                DrawShape(target, ink, shape, q, radius * f, fill, angle, mirror);
        } else if (nested) {
            DrawShape(target, ink, shape, c, (innerReach - 1.5) / kUnitReach * f, fill, angle,
                      mirror);
        } else if (a.count("pos")) {
            // One object in one of nine places: since it is alone, the places may lie closer than
            // its width, so that it can be large enough for its shape and fill to read. It keeps
            // 8 px from the cell's frame: two objects against a shared border read as one pair.
            const int pos = Get(a, "pos", 4);
            const double reach = 0.4 * inside;
            const double pitch = inside - reach - 5.5;
            DrawShape(target, ink, shape,
                      {c.x + (pos % 3 - 1) * pitch, c.y + (pos / 3 - 1) * pitch},
                      reach / kUnitReach * f, fill, angle, mirror);
        } else if (!a.count("count")) {
            DrawShape(target, ink, shape, c, (inside - 1.5) / kUnitReach * f, fill, angle, mirror);
        } else {
            for (int index : Arrangement(Get(a, "count", 1))) {
                DrawShape(target, ink, shape, gridPoint(index), PackedRadius(step) * f, fill, angle,
                          mirror);
            }
        }
    }
}

Target Whole(Raster& r) {
    return [&r](const char*, int) -> Raster& { return r; };
}

void DrawNumber(Raster& r, int number, const Box& box, std::uint8_t ink) {
    const int x = box.x + box.w / 2 - Raster::DigitWidth(kDigitScale) / 2;
    const int y = box.y - Raster::DigitHeight(kDigitScale) - 6;
    r.DrawDigit(number, x, y, kDigitScale, ink);
}

constexpr int kHoleW = 120;
constexpr int kHoleH = 84;

}  // namespace

PictureLayout LayoutOf(const Item& item) {
    PictureLayout l;
    if (item.grey) {
        l.width = 793;
        l.height = 562;
    }
    const int cx = l.width / 2;
    auto optionRows = [&](int perRow, int w, int h, int gap, int top1, int top2) {
        const int x0 = cx - (perRow * w + (perRow - 1) * gap) / 2;
        for (int row = 0; row < 2; ++row) {
            for (int i = 0; i < perRow; ++i) {
                l.options.push_back({x0 + i * (w + gap), row == 0 ? top1 : top2, w, h});
            }
        }
    };
    if (item.series == Series::Texture) {
        l.pattern = {cx - 290, 16, 580, 262};
        optionRows(3, kHoleW, kHoleH, 90, 326, 454);
        return l;
    }
    const int s = item.grid == 2 ? 110 : 88;
    const int top = item.grid == 2 ? 14 : 12;
    const int x0 = cx - item.grid * s / 2;
    for (int r = 0; r < item.grid; ++r) {
        for (int c = 0; c < item.grid; ++c) {
            l.cells.push_back({x0 + c * s, top + r * s, s, s});
        }
    }
    if (item.grid == 2) {
        optionRows(3, s, s, 80, 282, 434);
    } else {
        optionRows(4, s, s, 60, 318, 446);
    }
    return l;
}

std::vector<Point> TagShape(double w, double h) {
    const double c = h * 0.3;
    return {{c, 0}, {w, 0}, {w, h}, {c, h}, {0, h - c}, {0, c}};
}

bool InsideTag(const Item&, int u, int v) {
    // Same rule as the polygon filler: pixel centres.
    const double x = u + 0.5;
    const double y = v + 0.5;
    const double c = kHoleH * 0.3;
    if (x < 0 || y < 0 || x >= kHoleW || y >= kHoleH) {
        return false;
    }
    if (x >= c) {
        return true;
    }
    // Chamfered left end: inside when within the two cut lines.
    return y >= c - x && y < kHoleH - c + x;
}

namespace {

// Texture families by number, for a variant that shows another family ("fam").
constexpr std::array<const char*, 13> kFamilies = {
    "hstripes", "dstripes", "dots",   "dotsize", "grid",     "checker", "lattice",
    "bricks",   "vspacing", "hthick", "twograd", "boundary", "mirror"};

bool PatternBlack(const std::string& k, const Attrs& p, int x, int y) {
    // Orientation variants: the same family turned by a quarter (swap) or mirrored (flip).
    if (Get(p, "swap", 0))
        std::swap(x, y);
    if (Get(p, "flip", 0))
        x = -1 - x;
    const int P = Get(p, "period", 16);
    const int T = Get(p, "thick", 4);
    if (k == "hstripes") {
        return FloorMod(y, P) < T;
    }
    if (k == "dstripes") {
        return FloorMod(2 * x + y, P) < T;
    }
    if (k == "dots" || k == "dotsize") {
        const int row = FloorDiv(y, P);
        const bool staggered = k == "dots" && !Get(p, "aligned", 0);
        const int xs = x + (staggered && (row & 1) ? P / 2 : 0);
        const int col = FloorDiv(xs, P);
        const double dx = FloorMod(xs, P) + 0.5 - P / 2.0;
        const double dy = FloorMod(y, P) + 0.5 - P / 2.0;
        double radius = Get(p, "radius", 4);
        if (k == "dotsize") {
            const double t = std::clamp((col * P + P / 2.0) / 580.0, 0.0, 1.0);
            radius = Get(p, "radius", 2) + t * (Get(p, "radius2", 8) - Get(p, "radius", 2));
        }
        return dx * dx + dy * dy <= radius * radius;
    }
    if (k == "grid") {
        // Vertical lines every `period` (none with `nov`), `tx` thick; horizontal ones every
        // `py`, `ty` thick.
        return (!Get(p, "nov", 0) && FloorMod(x, P) < Get(p, "tx", T)) ||
               FloorMod(y, Get(p, "py", P)) < Get(p, "ty", T);
    }
    if (k == "checker") {
        return ((FloorDiv(x, P) + FloorDiv(y, P)) & 1) != 0;
    }
    if (k == "lattice") {
        return FloorMod(x + y, P) < T ||
               (!Get(p, "one", 0) && FloorMod(x - y, Get(p, "p2", P)) < T);
    }
    if (k == "bricks") {
        const int row = FloorDiv(y, P);
        const int length = Get(p, "blen", 2) * P;
        const int xs = x + ((row & 1) && !Get(p, "aligned", 0) ? length / 2 : 0);
        return FloorMod(y, P) < T || FloorMod(xs, length) < T;
    }
    if (k == "vspacing") {
        // Stripe k starts at s_k = x0 + k P + k (k - 1) G / 2: the gaps widen to the right.
        const double G = Get(p, "grow", 2);
        const int x0 = -10;
        for (int i = 0; i < 60; ++i) {
            const double s = x0 + i * P + i * (i - 1) * G / 2;
            const double next = x0 + (i + 1) * P + (i + 1) * i * G / 2;
            if (x >= s && x < next) {
                return x - s < T;
            }
        }
        return false;
    }
    if (k == "hthick") {
        // Horizontal bars whose thickness grows downwards by `grow` pixels a bar.
        const int row = FloorDiv(y, P);
        const int thick = std::clamp(1 + row * Get(p, "grow", 2), 1, P - 3);
        return FloorMod(y, P) < thick;
    }
    if (k == "twograd") {
        // Dots: the radius grows to the right, the rows spread out downwards.
        const double G = Get(p, "grow", 1);
        const int y0 = -40;
        int row = -1;
        double rowTop = 0;
        double rowH = P;
        for (int i = 0; i < 200; ++i) {
            const double s = y0 + i * P + i * (i - 1) * G / 2;
            const double h = P + i * G;
            if (y >= s && y < s + h) {
                row = i;
                rowTop = s;
                rowH = h;
                break;
            }
        }
        if (row < 0) {
            return false;
        }
        const int col = FloorDiv(x, P);
        const double t = std::clamp((col * P + P / 2.0) / 580.0, 0.0, 1.0);
        const double radius =
            Get(p, "radius", 2) + t * (Get(p, "radius2", 7) - Get(p, "radius", 2));
        const double dx = FloorMod(x, P) + 0.5 - P / 2.0;
        const double dy = y + 0.5 - (rowTop + rowH / 2.0);
        return dx * dx + dy * dy <= radius * radius;
    }
    if (k == "boundary") {
        // Two stripe directions meet on the line through (bx, by) of slope `slope`/10.
        const double side =
            (y - Get(p, "by", 0)) - Get(p, "slope", 5) / 10.0 * (x - Get(p, "bx", 0));
        const int phase = Get(p, "phase", 0);
        const bool first = (side < 0) != (Get(p, "sides", 0) != 0);
        if (Get(p, "hv", 0))  // horizontal stripes on one side, vertical on the other
            return first ? FloorMod(y + phase, P) < T : FloorMod(x + phase, P) < T;
        return first ? FloorMod(x + y + phase, P) < T : FloorMod(x - y - phase, P) < T;
    }
    if (k == "mirror") {
        // Chevrons mirrored about x = axis; the bars thicken away from the axis.
        const int axis = Get(p, "axis", 0) + Get(p, "moveaxis", 0);
        const int xm = x < axis && !Get(p, "nomirror", 0) ? axis - 1 - x : x - axis;
        const int thick = std::clamp(T + std::abs(xm) / std::max(1, Get(p, "grow", 40)), 1, P - 2);
        return FloorMod(xm + y + Get(p, "phase", 0), P) < thick;
    }
    throw std::runtime_error("unknown texture " + k);
}

}  // namespace

std::string FamilyName(int fam) {
    return kFamilies.at(static_cast<std::size_t>(fam));
}

bool TextureBlack(const Item& item, int x, int y) {
    return VariantBlack(item, 0, x, y);
}

bool VariantBlack(const Item& item, int variant, int x, int y) {
    Attrs p = item.cells.at(0);
    std::string layout = item.layout;
    if (variant > 0) {
        for (const auto& [name, value] : item.cells.at(static_cast<std::size_t>(variant)))
            p[name] = value;
        if (p.count("fam"))
            layout = kFamilies.at(static_cast<std::size_t>(p.at("fam")));
    }
    return PatternBlack(layout, p, x, y);
}

Point PatchSource(const Item& item, const Attrs& option, int u, int v) {
    const Attrs& p = item.cells.at(0);
    int su = u;
    int sv = v;
    switch (Get(option, "tf", 0)) {
        case 1:
            su = kHoleW - 1 - u;
            break;
        case 2:
            sv = kHoleH - 1 - v;
            break;
        case 3:
            su = kHoleW - 1 - u;
            sv = kHoleH - 1 - v;
            break;
        case 4:
            su = v + (kHoleW - kHoleH) / 2;
            sv = u - (kHoleW - kHoleH) / 2;
            break;
        default:
            break;
    }
    // A scaled patch (sc percent) shows the pattern magnified or shrunk about its corner.
    const int sc = Get(option, "sc", 100);
    su = su * 100 / sc;
    sv = sv * 100 / sc;
    // dx/dy: the place of the pattern a patch shows; sx/sy: the phase at which a patch of another
    // pattern is drawn, so that none of its lines runs beside the patch's outline.
    return {
        static_cast<double>(Get(p, "hx", 0) + su + Get(option, "dx", 0) + Get(option, "sx", 0)),
        static_cast<double>(Get(p, "hy", 0) + sv + Get(option, "dy", 0) + Get(option, "sy", 0))};
}

bool PatchBlack(const Item& item, const Attrs& option, int u, int v) {
    const Point s = PatchSource(item, option, u, v);
    return VariantBlack(item, Get(option, "var", 0), static_cast<int>(s.x), static_cast<int>(s.y));
}

namespace {

void DrawPatch(Raster& r, const Item& item, const Attrs& option, int x0, int y0) {
    for (int v = 0; v < kHoleH; ++v) {
        for (int u = 0; u < kHoleW; ++u) {
            if (InsideTag(item, u, v)) {
                r.Set(x0 + u, y0 + v, PatchBlack(item, option, u, v) ? kBlack : kWhite);
            }
        }
    }
    auto tag = TagShape(kHoleW, kHoleH);
    for (Point& q : tag) {
        q.x += x0;
        q.y += y0;
    }
    r.StrokePolygon(tag, 3.0, kBlack);
}

void RenderTexture(Raster& r, const Item& item, const PictureLayout& l) {
    const Box& b = l.pattern;
    const Attrs& p = item.cells.at(0);
    const int hx = Get(p, "hx", 0);
    const int hy = Get(p, "hy", 0);
    for (int y = 0; y < b.h; ++y) {
        for (int x = 0; x < b.w; ++x) {
            const bool inHole = InsideTag(item, x - hx, y - hy);
            r.Set(b.x + x, b.y + y, !inHole && TextureBlack(item, x, y) ? kBlack : kWhite);
        }
    }
    r.FrameRect(b.x - 3, b.y - 3, b.w + 6, b.h + 6, 3, kBlack);
    auto tag = TagShape(kHoleW, kHoleH);
    for (Point& q : tag) {
        q.x += b.x + hx;
        q.y += b.y + hy;
    }
    r.StrokePolygon(tag, 3.0, kBlack);
    for (std::size_t i = 0; i < item.options.size(); ++i) {
        const Box& o = l.options[i];
        DrawPatch(r, item, item.options[i], o.x, o.y);
        DrawNumber(r, static_cast<int>(i) + 1, o, kBlack);
    }
}

}  // namespace

Raster RenderItem(const Item& item) {
    const PictureLayout l = LayoutOf(item);
    const Ink ink{item.grey};
    Raster r(l.width, l.height, ink.Background());
    if (item.series == Series::Texture) {
        RenderTexture(r, item, l);
        return r;
    }
    for (std::size_t i = 0; i < l.cells.size(); ++i) {
        const Box& b = l.cells[i];
        if (i < item.cells.size()) {
            DrawCellContent(Whole(r), ink, item.cells[i], b);
        }
    }
    for (const Box& b : l.cells) {
        r.FrameRect(b.x, b.y, b.w + kFrame, b.h + kFrame, kFrame, ink.Black());
    }
    const Box& whole = l.cells.front();
    const int side = item.grid * whole.w + kFrame;
    r.FrameRect(whole.x - 1, whole.y - 1, side + 2, side + 2, 3, ink.Black());
    for (std::size_t i = 0; i < item.options.size(); ++i) {
        const Box& b = l.options[i];
        DrawCellContent(Whole(r), ink, item.options[i], b);
        r.FrameRect(b.x, b.y, b.w + kFrame, b.h + kFrame, kFrame, ink.Black());
        DrawNumber(r, static_cast<int>(i) + 1, b, ink.Black());
    }
    return r;
}

Raster RenderOption(const Item& item, int option) {
    const Attrs& a = item.options.at(static_cast<std::size_t>(option - 1));
    if (item.series == Series::Texture) {
        Raster r(kHoleW, kHoleH, kWhite);
        DrawPatch(r, item, a, 0, 0);
        return r;
    }
    const int s = item.grid == 2 ? 110 : 88;
    const Ink ink{item.grey};
    Raster r(s, s, ink.Background());
    DrawCellContent(Whole(r), ink, a, {0, 0, s, s});
    return r;
}

Raster RenderCell(const Item& item, int cell) {
    const int s = item.grid == 2 ? 110 : 88;
    const Ink ink{item.grey};
    Raster r(s, s, ink.Background());
    DrawCellContent(Whole(r), ink, item.cells.at(static_cast<std::size_t>(cell)), {0, 0, s, s});
    return r;
}

std::vector<Part> CellParts(const Item& item, const Attrs& attrs) {
    const int s = CellSide(item);
    const Ink ink{item.grey};
    std::deque<Part> parts;
    DrawCellContent(
        [&](const char* kind, int fill) -> Raster& {
            parts.push_back({kind, fill, Raster(s, s, ink.Background())});
            return parts.back().pixels;
        },
        ink, attrs, {0, 0, s, s});
    return {parts.begin(), parts.end()};
}

int CellSide(const Item& item) {
    return item.grid == 2 ? 110 : 88;
}

Raster RenderExample() {
    // The instruction's worked example: a dotted field with a tag-shaped gap and six fragments,
    // the third of which, the dotted one, fits.
    Raster r(385, 280, kExampleWhite);
    const int px = 92, py = 10, pw = 200, ph = 118;
    const int hw = 64, hh = 44, hx = 68, hy = 50;
    auto dotted = [](int x, int y) {
        const int m = 8;
        const int dx = FloorMod(x, m) - 4;
        const int dy = FloorMod(y, m) - 4;
        return dx * dx + dy * dy <= 4;
    };
    const double c = hh * 0.3;
    auto inTag = [&](int u, int v) {
        const double x = u + 0.5, y = v + 0.5;
        if (x < 0 || y < 0 || x >= hw || y >= hh)
            return false;
        return x >= c || (y >= c - x && y < hh - c + x);
    };
    for (int y = 0; y < ph; ++y) {
        for (int x = 0; x < pw; ++x) {
            if (!inTag(x - hx, y - hy) && dotted(x, y)) {
                r.Set(px + x, py + y, kBlack);
            }
        }
    }
    r.FrameRect(px - 2, py - 2, pw + 4, ph + 4, 2, kBlack);
    auto outline = [&](int x0, int y0) {
        auto tag = TagShape(hw, hh);
        for (Point& q : tag) {
            q.x += x0;
            q.y += y0;
        }
        r.StrokePolygon(tag, 2.0, kBlack);
    };
    outline(px + hx, py + hy);
    const std::array<std::function<bool(int, int)>, 6> fragments = {
        [](int x, int y) { return FloorMod(x + y, 8) < 3; },
        [](int, int y) { return FloorMod(y, 8) < 3; },
        [&](int x, int y) { return dotted(x + hx, y + hy); },
        [](int x, int y) { return FloorMod(x, 10) < 2 || FloorMod(y, 10) < 2; },
        [](int, int) { return false; },
        [](int x, int y) { return ((x / 8 + y / 8) & 1) != 0; },
    };
    const int gap = 46;
    const int x0 = 385 / 2 - (3 * hw + 2 * gap) / 2;
    for (int i = 0; i < 6; ++i) {
        const int fx = x0 + (i % 3) * (hw + gap);
        const int fy = i < 3 ? 160 : 228;
        for (int v = 0; v < hh; ++v) {
            for (int u = 0; u < hw; ++u) {
                if (inTag(u, v) && fragments[static_cast<std::size_t>(i)](u, v)) {
                    r.Set(fx + u, fy + v, kBlack);
                }
            }
        }
        outline(fx, fy);
        r.DrawDigit(i + 1, fx + hw / 2 - 5, fy - 18, 2, kBlack);
    }
    return r;
}

Raster RenderIcon(int size) {
    // Palette: 0 white, 1 black, 2 blue, 3 light grey.
    Raster r(size, size, 0);
    const double k = size / 32.0;
    const int margin = static_cast<int>(std::lround(1 * k));
    const int border = std::max(1, static_cast<int>(std::lround(2 * k)));
    r.FillRect(margin, margin, size - 2 * margin, size - 2 * margin, 3);
    r.FrameRect(margin, margin, size - 2 * margin, size - 2 * margin, border, 2);
    const double inner = size - 2 * margin - 2 * border;
    const double cell = inner / 3.0;
    const double ox = margin + border;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const int x = static_cast<int>(std::lround(ox + col * cell));
            const int y = static_cast<int>(std::lround(ox + row * cell));
            const int w = static_cast<int>(std::lround(ox + (col + 1) * cell)) - x;
            const int h = static_cast<int>(std::lround(ox + (row + 1) * cell)) - y;
            const int pad = std::max(1, static_cast<int>(std::lround(k * 0.5)));
            if (row == 2 && col == 2) {
                r.FillRect(x + pad, y + pad, w - 2 * pad, h - 2 * pad, 2);
                continue;
            }
            r.FillRect(x + pad, y + pad, w - 2 * pad, h - 2 * pad, 0);
            // Shapes by column, growing by row: the icon is itself a small matrix.
            const Point c{x + w / 2.0, y + h / 2.0};
            const double radius = (w / 2.0 - pad) * (0.45 + 0.2 * row);
            if (size < 64) {
                // Too few pixels for outlines: squares growing down the rows stay crisp.
                const int side = std::max(2, static_cast<int>(std::lround(k * (2.0 + 1.5 * row))));
                r.FillRect(static_cast<int>(c.x) - side / 2, static_cast<int>(c.y) - side / 2, side,
                           side, 1);
                continue;
            }
            const int shape = col == 0 ? 0 : col == 1 ? 2 : 1;
            r.FillPolygon(PlaceShape(shape, c, radius, 0, false), 1);
        }
    }
    return r;
}

}  // namespace itemgen
