/*
 * Draws into a grid of palette indices that is stored row by row. Every shape ends up in FillRect,
 * FillPolygon or FillDisc; each of these samples pixel centres and clips to the picture.
 * FillPolygon is an even-odd scanline filler whose callback picks the index of each covered pixel
 * or skips it. StrokeLine turns a segment into a rectangle for that filler, and StrokePolygon
 * joins such segments with discs. DrawDigit paints the built-in 5 x 7 font as scaled squares.
 */
#include "Raster.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace itemgen {

namespace {

// 5 x 7 digit bitmaps, one row per entry, bit 4 the leftmost column.
constexpr std::array<std::array<std::uint8_t, 7>, 10> kDigits = {{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x14, 0x04, 0x04, 0x04, 0x1F},  // 1
    {0x0E, 0x11, 0x01, 0x06, 0x08, 0x10, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x06, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
}};

}  // namespace

Raster::Raster(int width, int height, std::uint8_t background)
    : m_width(width),
      m_height(height),
      m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background) {}

// Coordinates outside the picture are ignored, so callers may draw past its edges.
void Raster::Set(int x, int y, std::uint8_t value) {
    if (x >= 0 && y >= 0 && x < m_width && y < m_height) {
        m_pixels[Index(x, y)] = value;
    }
}

void Raster::FillRect(int x, int y, int w, int h, std::uint8_t value) {
    // The loop bounds clip to the picture: x = -3 with w = 5 paints columns 0 and 1 only, and a
    // zero or negative w or h paints nothing.
    for (int yy = std::max(0, y); yy < std::min(m_height, y + h); ++yy) {
        for (int xx = std::max(0, x); xx < std::min(m_width, x + w); ++xx) {
            m_pixels[Index(xx, yy)] = value;
        }
    }
}

// The bands lie inside the box, so its outer size stays w x h: x = 0, w = 10, thickness 3 paints
// columns 0..2 and 7..9.
void Raster::FrameRect(int x, int y, int w, int h, int thickness, std::uint8_t value) {
    FillRect(x, y, w, thickness, value);
    FillRect(x, y + h - thickness, w, thickness, value);
    FillRect(x, y, thickness, h, value);
    FillRect(x + w - thickness, y, thickness, h, value);
}

void Raster::FillPolygon(const std::vector<Point>& polygon,
                         const std::function<int(int, int)>& paint) {
    // Fewer than three points enclose no area.
    if (polygon.size() < 3) {
        return;
    }
    double top = polygon[0].y;
    double bottom = polygon[0].y;
    for (const Point& p : polygon) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int y1 = std::min(m_height - 1, static_cast<int>(std::ceil(bottom)));
    std::vector<double> crossings;
    for (int y = y0; y <= y1; ++y) {
        const double sy = y + 0.5;
        crossings.clear();
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const Point& a = polygon[i];
            const Point& b = polygon[(i + 1) % polygon.size()];
            // An edge counts only when one end is at or above the scanline and the other is
            // strictly below it. So a horizontal edge never counts, a vertex lying on the line is
            // not counted twice, and b.y - a.y is never zero in the division.
            if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy)) {
                crossings.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
            }
        }
        // After sorting, crossings pair as first-second, third-fourth, which gives the even-odd
        // rule; an odd last crossing is left unpaired.
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // Pixel x is covered when its centre x + 0.5 lies in [left, right).
            const int xa = std::max(0, static_cast<int>(std::ceil(crossings[i] - 0.5)));
            const int xb =
                std::min(m_width - 1, static_cast<int>(std::ceil(crossings[i + 1] - 0.5)) - 1);
            for (int x = xa; x <= xb; ++x) {
                const int v = paint(x, y);
                // A negative index from paint leaves the pixel as it was.
                if (v >= 0) {
                    m_pixels[Index(x, y)] = static_cast<std::uint8_t>(v);
                }
            }
        }
    }
}

void Raster::FillPolygon(const std::vector<Point>& polygon, std::uint8_t value) {
    FillPolygon(polygon, [value](int, int) { return int{value}; });
}

void Raster::FillDisc(Point centre, double radius, std::uint8_t value) {
    // This box is not clipped; Set drops the pixels outside the picture.
    const int x0 = static_cast<int>(std::floor(centre.x - radius));
    const int x1 = static_cast<int>(std::ceil(centre.x + radius));
    const int y0 = static_cast<int>(std::floor(centre.y - radius));
    const int y1 = static_cast<int>(std::ceil(centre.y + radius));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double dx = x + 0.5 - centre.x;
            const double dy = y + 0.5 - centre.y;
            if (dx * dx + dy * dy <= radius * radius) {
                Set(x, y, value);
            }
        }
    }
}

void Raster::StrokeLine(Point a, Point b, double width, std::uint8_t value) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    // A zero-length line becomes a dot whose diameter is the width.
    if (length <= 0) {
        FillDisc(a, width / 2, value);
        return;
    }
    // (nx, ny) is the normal at half the width: a = (0,0), b = (10,0), width 4 gives (0,2), so the
    // corners are (0,2), (10,2), (10,-2) and (0,-2), with flat ends.
    const double nx = -dy / length * width / 2;
    const double ny = dx / length * width / 2;
    FillPolygon(
        {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}},
        value);
}

void Raster::StrokePolygon(const std::vector<Point>& polygon, double width, std::uint8_t value) {
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        // The modulo closes the outline from the last point back to the first, and the disc at
        // each vertex rounds the join.
        StrokeLine(polygon[i], polygon[(i + 1) % polygon.size()], width, value);
        FillDisc(polygon[i], width / 2, value);
    }
}

void Raster::DrawDigit(int digit, int x, int y, int scale, std::uint8_t value) {
    // A digit outside 0..9 makes at() throw std::out_of_range.
    const auto& rows = kDigits.at(static_cast<std::size_t>(digit));
    for (int r = 0; r < 7; ++r) {
        for (int c = 0; c < 5; ++c) {
            // Column 0 tests bit 0x10, so a row of 0x11 paints columns 0 and 4.
            if (rows[static_cast<std::size_t>(r)] & (0x10 >> c)) {
                FillRect(x + c * scale, y + r * scale, scale, scale, value);
            }
        }
    }
}

}  // namespace itemgen
