/*
 * Encodes pictures and sounds as file bytes held in memory: GIF through giflib, PNG and WAV by
 * writing the format bytes directly. Two chimes are synthesised as samples for EncodeWav. On the
 * GIF path a callback collects giflib's output into the buffer. On the PNG path 2-bit palette
 * indices are packed, wrapped in uncompressed zlib blocks and framed in CRC-checked chunks.
 * Append32 writes big-endian words for PNG, and AppendLe writes little-endian fields for the WAV
 * header and the zlib block lengths.
 */
#include "Media.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace itemgen {

namespace {

// giflib calls this for each piece of output. UserData is the Bytes given to EGifOpen, and
// returning the full length reports that the write succeeded.
int WriteToBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

void Check(int result, const char* what) {
    if (result != GIF_OK) {
        throw std::runtime_error(std::string("giflib failed: ") + what);
    }
}

void Append32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

void AppendLe(Bytes& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// Table-driven CRC-32 as PNG chunks need it. The 256-entry table is built once, on first use, and
// each byte then updates the register with one lookup; the register starts and ends inverted.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

// A chunk is its length, its four-letter type, its data, then the CRC of type and data together,
// so the type is copied in front of the data before the checksum is taken.
void AppendChunk(Bytes& out, const char* type, const Bytes& data) {
    Append32(out, static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Append32(out, Crc32(body.data(), body.size()));
}

}  // namespace

Bytes EncodeGif(const Raster& raster, GifKind kind) {
    std::vector<GifColorType> colours;
    // Grey87a gets a 128-entry grey ramp (0, 2, …, 254) and no control extension, so it stays
    // GIF87a; the other kinds use a four-entry palette and need GIF89a for transparency.
    int colourResolution = 2;
    if (kind == GifKind::Grey87a) {
        for (int i = 0; i < 128; ++i) {
            const auto g = static_cast<GifByteType>(2 * i);
            colours.push_back({g, g, g});
        }
        colourResolution = 5;
    } else {
        colours = {{0, 0, 0}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}};
    }
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToBytes, &error);
    if (gif == nullptr) {
        throw std::runtime_error("giflib: cannot open the encoder");
    }
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    EGifSetGifVersion(gif, kind != GifKind::Grey87a);
    Check(EGifPutScreenDesc(gif, raster.Width(), raster.Height(), colourResolution, 0, map),
          "screen descriptor");
    if (kind != GifKind::Grey87a) {
        // Flags byte 0x01 marks the last byte as the transparent index, with zero delay.
        // Example89a makes index 1 transparent and the other kind index 2; both entries are white.
        const GifByteType transparent = kind == GifKind::Example89a ? 1 : 2;
        const std::array<GifByteType, 4> gce = {0x01, 0, 0, transparent};
        Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce.data()), "control extension");
    }
    Check(EGifPutImageDesc(gif, 0, 0, raster.Width(), raster.Height(), false, nullptr),
          "image descriptor");
    std::vector<GifPixelType> line(static_cast<std::size_t>(raster.Width()));
    for (int y = 0; y < raster.Height(); ++y) {
        for (int x = 0; x < raster.Width(); ++x) {
            line[static_cast<std::size_t>(x)] = raster.At(x, y);
        }
        Check(EGifPutLine(gif, line.data(), raster.Width()), "image line");
    }
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK) {
        throw std::runtime_error("giflib: cannot finish the file");
    }
    return out;
}

Bytes EncodePng(const Raster& raster, const std::vector<Rgb>& palette) {
    const int w = raster.Width();
    const int h = raster.Height();
    // At 2 bits per pixel four pixels share a byte, the leftmost in the top bits. E.g. a width of
    // 10 needs 3 bytes, and the last of them holds two pixels and two zero pads.
    const int rowBytes = (w + 3) / 4;
    Bytes raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);  // filter: none
        for (int b = 0; b < rowBytes; ++b) {
            std::uint8_t v = 0;
            for (int k = 0; k < 4; ++k) {
                const int x = 4 * b + k;
                // Only the low two bits of a raster value count, so e.g. a value of 5 indexes
                // palette entry 1.
                const int index = x < w ? (raster.At(x, y) & 3) : 0;
                v = static_cast<std::uint8_t>(v | (index << (6 - 2 * k)));
            }
            raw.push_back(v);
        }
    }
    // Nothing is compressed. The rows are split into stored deflate blocks of at most 65535 bytes,
    // each with a final-block flag, its length and that length's ones' complement. The do-while
    // emits one empty final block even when there are no rows.
    Bytes zlib = {0x78, 0x01};
    std::size_t pos = 0;
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        const bool last = pos + n == raw.size();
        zlib.push_back(last ? 1 : 0);
        AppendLe(zlib, static_cast<std::uint32_t>(n), 2);
        AppendLe(zlib, static_cast<std::uint32_t>(~n & 0xFFFF), 2);
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                    raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < raw.size());
    // The Adler-32 of the uncompressed data, appended big-endian, closes the zlib stream.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    Append32(zlib, (b << 16) | a);

    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    Append32(ihdr, static_cast<std::uint32_t>(w));
    Append32(ihdr, static_cast<std::uint32_t>(h));
    // Bit depth 2 and colour type 3 (indexed), then compression, filter and interlace methods, all
    // 0.
    ihdr.insert(ihdr.end(), {2, 3, 0, 0, 0});  // 2 bits per pixel, indexed colour
    AppendChunk(out, "IHDR", ihdr);
    Bytes plte;
    for (const Rgb& c : palette) {
        plte.insert(plte.end(), {c.r, c.g, c.b});
    }
    AppendChunk(out, "PLTE", plte);
    AppendChunk(out, "IDAT", zlib);
    AppendChunk(out, "IEND", {});
    return out;
}

Bytes EncodeWav(const std::vector<double>& samples) {
    // 16-bit mono PCM takes two bytes per sample. The RIFF size counts everything after its own
    // field: the 36 header bytes that follow, plus the data.
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    Bytes out = {'R', 'I', 'F', 'F'};
    AppendLe(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    AppendLe(out, 16, 4);
    AppendLe(out, 1, 2);  // PCM
    AppendLe(out, 1, 2);  // mono
    AppendLe(out, kSampleRate, 4);
    AppendLe(out, kSampleRate * 2, 4);
    AppendLe(out, 2, 2);
    AppendLe(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    AppendLe(out, dataBytes, 4);
    for (double s : samples) {
        // Clamping keeps loud samples from wrapping; e.g. 0.5 becomes 16384 and -1.0 becomes
        // -32767, and the low two bytes of its two's-complement form are written.
        const long v = std::lround(std::clamp(s, -1.0, 1.0) * 32767.0);
        AppendLe(out, static_cast<std::uint32_t>(static_cast<std::int16_t>(v)), 2);
    }
    return out;
}

namespace {

struct Note {
    double start;      // seconds
    double frequency;  // Hz
    double gain;
    double decay;  // seconds to fall to 1/e
};

// Bell-like notes: a few harmonics, a soft 8 ms attack, exponential decay, and a gentle fade
// over the last 0.3 s so the sound ends in silence.
std::vector<double> Synthesize(const std::vector<Note>& notes, double seconds) {
    const auto count = static_cast<std::size_t>(seconds * kSampleRate);
    std::vector<double> out(count, 0.0);
    for (const Note& n : notes) {
        // Each note sounds from its start to the end of the buffer. The second and third harmonics
        // die away faster than the fundamental, so the tone grows purer as it rings.
        const auto first = static_cast<std::size_t>(n.start * kSampleRate);
        for (std::size_t i = first; i < count; ++i) {
            const double t = static_cast<double>(i - first) / kSampleRate;
            const double attack = std::min(1.0, t / 0.008);
            const double env = attack * std::exp(-t / n.decay);
            const double w = 2 * std::numbers::pi * n.frequency * t;
            out[i] += n.gain * env *
                      (std::sin(w) + 0.35 * std::sin(2 * w) * std::exp(-t / 0.25) +
                       0.12 * std::sin(3 * w) * std::exp(-t / 0.12));
        }
    }
    // The mix is scaled so that its loudest sample reaches 0.6, however many notes overlap.
    double peak = 0;
    for (double s : out) {
        peak = std::max(peak, std::abs(s));
    }
    const double fadeStart = seconds - 0.3;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // A linear ramp over the last 0.3 s; with seconds at 2.0, a sample at 1.85 s is scaled by
        // 0.5.
        const double fade = t < fadeStart ? 1.0 : std::max(0.0, (seconds - t) / 0.3);
        out[i] = out[i] / peak * 0.6 * fade;
    }
    return out;
}

}  // namespace

// The last note has the longest decay, so it is still sounding when the fade begins.
std::vector<double> StartChime() {
    // A rising major arpeggio, C5 E5 G5 C6: an inviting "let us begin".
    return Synthesize({{0.00, 523.25, 1.0, 0.45},
                       {0.16, 659.25, 0.9, 0.45},
                       {0.32, 783.99, 0.85, 0.5},
                       {0.48, 1046.50, 0.8, 0.7}},
                      2.0);
}

// The four chord notes start together at 0.5 s and add up in the mix before normalisation brings
// the peak back to 0.6.
std::vector<double> FinishChime() {
    // A falling G5 E5 then a full low C major chord that rings out: a calm "done".
    return Synthesize({{0.00, 783.99, 0.8, 0.35},
                       {0.22, 659.25, 0.8, 0.35},
                       {0.50, 261.63, 0.9, 0.9},
                       {0.50, 329.63, 0.7, 0.9},
                       {0.50, 392.00, 0.7, 0.9},
                       {0.50, 523.25, 0.5, 0.9}},
                      2.0);
}

}  // namespace itemgen
