#include "results/ReportName.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace hokc {

namespace {

struct Range {
    char32_t First;
    char32_t Last;
};

// The letter blocks of the scripts an examinee's code may plausibly use. Marks, symbols,
// punctuation, spaces and format characters (bidirectional overrides among them) are left out.
constexpr std::array<Range, 36> kLetters = {{
    {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA}, {0x00C0, 0x00D6}, {0x00D8, 0x00F6},
    {0x00F8, 0x02AF}, {0x0370, 0x0373}, {0x0376, 0x0377}, {0x037B, 0x037D}, {0x037F, 0x037F},
    {0x0386, 0x0386}, {0x0388, 0x03FF}, {0x0400, 0x0481}, {0x048A, 0x052F}, {0x0531, 0x0556},
    {0x0560, 0x0588}, {0x05D0, 0x05EA}, {0x0620, 0x064A}, {0x0671, 0x06D3}, {0x0904, 0x0939},
    {0x0E01, 0x0E30}, {0x10A0, 0x10FA}, {0x1100, 0x11FF}, {0x1E00, 0x1EFF}, {0x1F00, 0x1FBC},
    {0x1FC2, 0x1FCC}, {0x1FD0, 0x1FDB}, {0x1FE0, 0x1FEC}, {0x1FF2, 0x1FFC}, {0x3041, 0x3096},
    {0x30A1, 0x30FA}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
    {0xFF21, 0xFF5A},
}};

bool IsKept(char32_t c) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    }
    if (c >= 0xFF3B && c <= 0xFF40)  // the full-width punctuation between the two alphabets
        return false;
    return std::any_of(kLetters.begin(), kLetters.end(),
                       [c](const Range& r) { return c >= r.First && c <= r.Last; });
}

// Decodes one UTF-8 character at the start of `text`. Returns its length in bytes, or 0 when the
// bytes there are no well-formed character (then one byte is to be skipped).
std::size_t Decode(std::string_view text, char32_t& c) {
    const auto b0 = static_cast<unsigned char>(text[0]);
    std::size_t length;
    char32_t min;
    if (b0 < 0x80) {
        c = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

std::string SafeCode(std::string_view code) {
    std::string safe;
    int characters = 0;
    while (!code.empty() && characters < MaxCodeCharacters) {
        char32_t c = 0;
        const std::size_t length = Decode(code, c);
        if (length > 0 && IsKept(c))
            safe.append(code.substr(0, length));
        else
            safe.push_back('_');
        code.remove_prefix(length > 0 ? length : 1);
        ++characters;
    }
    return safe.empty() ? "_" : safe;
}

std::string ReportBaseName(const LocalDateTime& start, std::string_view code, int number) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d_", start.Year, start.Month,
                  start.Day, start.Hour, start.Minute, start.Second);
    std::string name = stamp + SafeCode(code);
    if (number >= 2)
        name += " (" + std::to_string(number) + ")";
    return name;
}

}  // namespace hokc
