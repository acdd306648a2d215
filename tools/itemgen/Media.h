#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Raster.h"

namespace itemgen {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// The two kinds of task picture the program expects.
enum class GifKind {
    BlackWhite89a,  // 4 entries black, white, white, black; transparent index 2
    Grey87a,        // 128 grey levels, no extension
    Example89a,     // like BlackWhite89a, transparent index 1
};

// Palette indices of the black-and-white kinds.
inline constexpr std::uint8_t kBlack = 0;
inline constexpr std::uint8_t kWhite = 1;         // opaque white of the task pictures
inline constexpr std::uint8_t kExampleWhite = 2;  // opaque white of the example picture
// Grey pictures: index i is the grey level 2 i, so 0 is black and 127 near white.
inline constexpr std::uint8_t kGreyWhite = 127;

Bytes EncodeGif(const Raster& raster, GifKind kind);
// An indexed PNG with up to 4 colours, stored (uncompressed) deflate blocks: plain and stable.
Bytes EncodePng(const Raster& raster, const std::vector<Rgb>& palette);
// 16-bit PCM mono at 22,050 samples per second.
Bytes EncodeWav(const std::vector<double>& samples);
inline constexpr int kSampleRate = 22050;

std::vector<double> StartChime();
std::vector<double> FinishChime();

}  // namespace itemgen
