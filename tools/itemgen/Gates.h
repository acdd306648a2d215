#pragma once

#include <string>
#include <vector>

#include "Model.h"

namespace itemgen {

// What the drawn pictures of one item ask of the eye, measured on the pictures themselves.
struct Figures {
    // Fewest white pixels between a part and its cell border, its frame outline or another part
    // (grid items; 99 when nothing is near).
    double clearance = 99;
    // Smallest hatched object, in pixels across (99 when nothing is hatched).
    int smallestHatched = 99;
    // Fewest white pixels between two counted objects of one cell or option (99 when none).
    double countedGap = 99;
    // Each option's difference from the answer as seen at the window's size: the share of the
    // option's area by which the blurred pictures differ (0 for the answer itself).
    std::vector<double> difference;
    // Texture items: the longest pattern line running beside the hole's outline, within kClear
    // pixels of it and parallel to it, in the picture around the hole or inside any patch.
    int besideOutline = 0;
};

// The clearance every part keeps from its cell border and from every other part, in pixels.
inline constexpr double kMinClearance = 4.0;
// Counted objects keep this much white between them: a count of 7 against 6 with crosses 4 px
// apart was read as crowded shapes nearly touching.
inline constexpr double kMinCountedGap = 6.0;
// Hatching needs room to read as hatching.
inline constexpr int kMinHatched = 24;
// A wrong option must differ from the answer at display size (5 x 5 blur of the picture
// stretched to the window's size) by at least these shares of its area. Patches: the share where
// the blurred pictures differ by kVisibleContrast or more; the first edition's hard-to-see patches
// (1-2 px steps of thickness in task 8 and of dot size in task 9) have none. Figures: the mean
// blurred difference; the first edition's small hatched against cross-hatched shapes and small
// arrows are at 0.9% to 2.7%.
inline constexpr double kVisibleContrast = 0.45;
inline constexpr double kMinPatchDifference = 0.03;
inline constexpr double kMinOptionDifference = 0.03;
// A line this long beside the hole's outline runs parallel to it and makes the outline look
// thicker there (a thick line crossing it at 45 degrees stays shorter).
inline constexpr int kMaxBesideOutline = 24;

Figures Measure(const Item& item);
// Texture items: the longest pattern line beside the hole's outline (see Figures); the same
// outside the hole in the picture alone, and inside one patch alone.
int BesideOutline(const Item& item);
int BesideHole(const Item& item);
int BesidePatchOutline(const Item& item, const Attrs& option);
// The problems the figures show (empty when the item passes).
std::vector<std::string> FigureProblems(const Item& item, const Figures& f);

// Parts readable at the size the window shows them (grid items): dots at least kMinDot across on
// a lattice of at least kMinLattice, the same lattice whatever frame holds it; strokes at least
// kMinStroke wide; line figures at least kMinLineFigure across.
inline constexpr double kMinDot = 9.0;
inline constexpr double kMinLattice = 24.0;
inline constexpr double kMinStroke = 3.0;
inline constexpr double kMinLineFigure = 60.0;
// A slanted stroke kMinStroke wide measures 2.8 px across its pixels (two diagonal steps); a
// level 2 px stroke measures 2.
inline constexpr double kMinStrokeSeen = 2.75;
struct Readability {
    double smallestDot = 99;      // across, at display size
    double finestLattice = 99;    // dot spacing, at display size
    double latticeShift = 0;      // largest move of a dot place between frame shapes
    double thinnestStroke = 99;   // the thinnest part's stroke width, at display size
    double smallestFigure = 999;  // line figures, across at display size
};
Readability MeasureReadability(const Item& item);
std::vector<std::string> ReadabilityProblems(const Item& item);

// A wrong option that differs from the answer by size alone is refused unless a rule of the item
// governs size and the step is at least kMinSizeStep and kMinSizePixels at display size (a
// hexagon of 58 against one of 74 px, 28 % apart, was told apart only by measuring).
inline constexpr double kMinSizeStep = 0.5;
inline constexpr double kMinSizePixels = 10.0;
// Also refused: a size-only wrong option at a size none of the visible cells shows (one step
// beyond the grid, which blind readers took for the answer, sure), and, one object per cell, a
// larger size class drawn less than kMinClassStep larger than a smaller one whatever the shapes
// (a square drawn smaller than a circle of its size class made two options defensible).
inline constexpr double kMinClassStep = 0.15;
std::vector<std::string> SizeOnlyProblems(const Item& item);

// Line figures a reader can list at a glance: at most kMaxLines lines, at most kMaxCentreLines
// of them through the figure's centre (the middle lines and the diagonals all cross there).
inline constexpr int kMaxLines = 4;
inline constexpr int kMaxCentreLines = 2;
std::vector<std::string> LineFigureProblems(const Item& item);
// A middle line with only one line beside it, parallel to it: where it stands cannot be told from
// a side's (a cell's left side and middle upright were read as the figure's two sides).
bool MiddleAmongParallels(int lmask);
// A diagonal keeps kStrokeGap of white from the figure's sides, measured in the pictures:
// a diagonal meeting a side at 45 degrees was read as one bent stroke.
std::vector<std::string> JoinedStrokeProblems(const Item& item);

// A shaded picture shows at least kMinShadedColours colours (white, black and two greys).
inline constexpr int kMinShadedColours = 4;
std::vector<std::string> ShadedProblems(const Item& item);

// Texture items: what blind readers could not name at the window's size. A patch that only moves
// a mirror axis (where a chevron's point sits); a mirrored lattice whose two diagonals differ only
// in spacing (told apart only by counting crossings); a boundary between two slants of hatching
// finer than kMinSlantPeriod; a pattern line running onto a corner of the hole.
inline constexpr int kMinSlantPeriod = 24;
int LinesOnHoleCorners(const Item& item);
// Dot textures: the places along the hole's top and bottom edges where a dot is cut (ink on both
// sides of the edge). A row of dots cut there shows as slivers at the window's size.
int DotsCutByHoleEdges(const Item& item);
std::vector<std::string> TextureReadingProblems(const Item& item);

// Analogies of objects or groups: two attributes change at once along the row (or down the
// column), and the options include one that makes only the one change and one that makes only
// the other. One change along the row and one down the column was solved at a glance.
std::vector<std::string> AnalogyProblems(const Item& item);

// AND of line figures: each figure that takes part holds at most kMaxAndLines lines, at most
// kMaxAndCentreLines of them through its centre, so that which lines two figures share is seen
// without tracing crossed lines.
inline constexpr int kMaxAndLines = 3;
inline constexpr int kMaxAndCentreLines = 1;
std::vector<std::string> CrossedFigureProblems(const Item& item);

// Texture items: the wrong patches that show the answer's own pattern moved by a translation
// under which the pattern repeats (phase only), and for each its shift as a share of the period
// and in pixels.
struct PhaseShift {
    int option = 0;
    double share = 0;
    double pixels = 0;
};
std::vector<PhaseShift> PhaseOnlyPatches(const Item& item);
std::vector<std::string> PhaseProblems(const Item& item);

// Texture items: a wrong patch of the answer's own kind (another place of a gradient, or a
// variant that changes an amount: dot size, thickness, spacing, the rows' offset) must change one
// of its amounts - the mean run of ink or of white across or down the hole - by at least
// kMinAmountStep. Thickness 4-6 against 8-10 px, spacing 25-29 against 35-38 px, or aligned
// against offset rows of dots 1-2 px apart in size were told apart only by measuring.
inline constexpr double kMinAmountStep = 0.5;
// The largest relative change of the patch's amounts against the answer's (99 where a kind of
// run appears in one and not the other); -1 for a patch the gate does not weigh.
double AmountStep(const Item& item, const Attrs& option);
std::vector<std::string> AmountProblems(const Item& item);

// Grid items: where the options or cells differ in fill, every filled or outlined object is at
// least kMinFilledPart across at display size: grey against outline on 10 px crosses read alike.
inline constexpr double kMinFilledPart = 16.0;
double SmallestFillTold(const Item& item);
std::vector<std::string> SmallFillProblems(const Item& item);

// 3 x 3 line figures: no two lines cross inside a figure (at most kMaxCrossingCentreLines of its
// lines through the centre, where the middle lines and the diagonals all cross). Figures with two
// or three crossing strokes were misread at the window's size (a diagonal taken for a Z).
inline constexpr int kMaxCrossingCentreLines = 1;
std::vector<std::string> CrowdedStrokeProblems(const Item& item);

// Count sums and differences: the two complete lines must not hold the same total, or "the same
// total in every line" is a second rule, as plain as the sum, that gives another count (a reader
// took it: 2+4+6 and 4+2+6 in the columns, and 7 for the last instead of the sum's 5).
std::vector<std::string> CountTotalProblems(const Item& item);

}  // namespace itemgen
