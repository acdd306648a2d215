#pragma once

#include <string>

#include "Model.h"
#include "Raster.h"

namespace itemgen {

struct Box {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// Where things sit on a task picture.
struct PictureLayout {
    int width = 788;
    int height = 556;
    std::vector<Box> cells;    // the matrix cells in reading order, the missing one last
    std::vector<Box> options;  // option boxes in reading order
    Box pattern;               // texture items: the patterned rectangle
};

PictureLayout LayoutOf(const Item& item);
Raster RenderItem(const Item& item);
// One option alone, drawn exactly as on the picture.
Raster RenderOption(const Item& item, int option);
// One visible cell alone (0-based, reading order), on the same kind of canvas as RenderOption.
Raster RenderCell(const Item& item, int cell);

// Texture items: the pattern's colour (true = black) at pattern coordinates (x, y); defined
// everywhere, so a patch can be sampled at any offset.
// The layout name of texture family `fam` (a variant's "fam").
std::string FamilyName(int fam);
bool TextureBlack(const Item& item, int x, int y);
// The same for pattern `variant`: 0 is the item's own pattern (cells[0]); cells[k] for k >= 1
// holds the parameters a wrong patch's pattern changes (family, orientation, dot size...).
bool VariantBlack(const Item& item, int variant, int x, int y);
// The colour option `option` shows at patch pixel (u, v).
bool PatchBlack(const Item& item, const Attrs& option, int u, int v);
// The tag-shaped outline of the hole, relative to the hole's top left corner.
std::vector<Point> TagShape(double w, double h);
// Texture items: the pattern coordinates option `attrs` shows at patch pixel (u, v).
Point PatchSource(const Item& item, const Attrs& option, int u, int v);
bool InsideTag(const Item& item, int u, int v);

// One drawn part of a cell or option (an outline, a line figure, one object, one dot) alone on
// a canvas like RenderOption's, so that clearances between parts can be measured.
struct Part {
    std::string kind;  // outline, lines, dot, object
    int fill = -1;     // objects: their fill
    Raster pixels;
};
std::vector<Part> CellParts(const Item& item, const Attrs& attrs);
// The side of a cell or option box in pixels; its frame is the first kFrame pixels of each side.
int CellSide(const Item& item);
inline constexpr int kFrame = 2;
// The white, in pixels, between a line figure's diagonal and any other of its lines.
inline constexpr double kStrokeGap = 4.0;

Raster RenderExample();
// The program icon at size x size: a small matrix with its missing cell marked.
Raster RenderIcon(int size);

}  // namespace itemgen
