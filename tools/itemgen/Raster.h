#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace itemgen {

struct Point {
    double x = 0;
    double y = 0;
};

// A picture of palette indices. Every drawing call decides per pixel, with pixel centres as
// sample points, so the result is exact and the same on every machine.
class Raster {
public:
    Raster(int width, int height, std::uint8_t background);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::uint8_t At(int x, int y) const { return m_pixels[Index(x, y)]; }
    void Set(int x, int y, std::uint8_t value);
    const std::vector<std::uint8_t>& Pixels() const { return m_pixels; }

    void FillRect(int x, int y, int w, int h, std::uint8_t value);
    void FrameRect(int x, int y, int w, int h, int thickness, std::uint8_t value);
    // Fills the polygon (even-odd); paint gives the index of each covered pixel, or -1 to leave it.
    void FillPolygon(const std::vector<Point>& polygon, const std::function<int(int, int)>& paint);
    void FillPolygon(const std::vector<Point>& polygon, std::uint8_t value);
    void FillDisc(Point centre, double radius, std::uint8_t value);
    void StrokeLine(Point a, Point b, double width, std::uint8_t value);
    // The closed outline of a polygon with round joins.
    void StrokePolygon(const std::vector<Point>& polygon, double width, std::uint8_t value);
    // A digit 0..9 from the generator's own 5 x 7 bitmap font; (x, y) is the top left corner.
    void DrawDigit(int digit, int x, int y, int scale, std::uint8_t value);
    static int DigitWidth(int scale) { return 5 * scale; }
    static int DigitHeight(int scale) { return 7 * scale; }

private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
               static_cast<std::size_t>(x);
    }

    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_pixels;
};

}  // namespace itemgen
