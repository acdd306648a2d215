/*
 * Classifies each cell attribute by name into a type and an inclusive value range, names the three
 * series, and produces the generator's random numbers. Rng::Next is the splitmix64 step that
 * Below, Between and Shuffle in the header build on.
 */
#include "Model.h"

namespace itemgen {

AttrType TypeOf(const std::string& attr) {
    if (attr == "shape" || attr == "oshape") {
        return AttrType::Nominal;
    }
    if (attr == "angle") {
        return AttrType::Cyclic;
    }
    if (attr == "lmask" || attr == "pmask" || attr == "mirror") {
        return AttrType::Set;
    }
    // Every name not listed above is Ordinal, including size, fill, count and pos.
    return AttrType::Ordinal;
}

int MinValue(const std::string& attr) {
    if (attr == "count" || attr == "lmask" || attr == "pmask") {
        return 1;
    }
    return 0;
}

int MaxValue(const std::string& attr) {
    if (attr == "shape")
        return 8;
    if (attr == "oshape")
        return 5;
    if (attr == "size")
        return 4;
    if (attr == "fill")
        return 3;
    if (attr == "count")
        return 9;
    if (attr == "angle")
        return 7;
    if (attr == "pos")
        return 8;
    if (attr == "mirror")
        return 1;
    if (attr == "lmask")
        return 255;
    if (attr == "pmask")
        return 511;
    // A name with no bound listed here gets 1 << 20 (1,048,576) as its maximum, so InDomain then
    // only checks it against the minimum of 0.
    return 1 << 20;
}

const char* SeriesName(Series s) {
    switch (s) {
        case Series::Texture:
            return "texture";
        case Series::Analogy:
            return "analogy";
        case Series::Matrix:
            return "matrix";
    }
    return "";
}

std::uint64_t Rng::Next() {
    // The state grows by the same odd increment on every call before the two mixing rounds, so the
    // output depends only on the seed and on how many calls came before.
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace itemgen
