#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace itemgen {

// The attributes of one cell or option, by name. Cell layouts read the names they know:
// shape, size, fill, count, angle, mirror (the object group), pos (one small object placed
// on a 3 x 3 grid), lmask (line segments), pmask (dots on a 3 x 3 grid), oshape (an outer
// outline figure that holds the rest). Texture items keep their pattern here instead.
using Attrs = std::map<std::string, int>;

struct Rule {
    std::string attr;
    // constant, progression, distribution3, add, sub, or, and, xor, change (2 x 2), irrelevant,
    // texture
    std::string kind;
    std::string dir;  // row, col
    int step = 0;     // progression step, change delta
};

enum class Series { Texture, Analogy, Matrix };

struct Item {
    int task = 0;
    Series series = Series::Matrix;
    std::string layout;  // the texture pattern, or the cell layout
    int grid = 0;        // 2 or 3; 0 for textures
    bool grey = false;   // drawn in 128 grey levels
    std::vector<Rule> rules;
    std::vector<Attrs> cells;  // visible cells in reading order; for textures the pattern and hole
    std::vector<Attrs> options;
    int answer = 0;  // 1-based option number
    std::uint64_t seed = 0;
    double difficulty = 0;
};

enum class AttrType { Nominal, Ordinal, Cyclic, Set };

AttrType TypeOf(const std::string& attr);
// The values an attribute may take; the renderer draws each of them.
int MinValue(const std::string& attr);
int MaxValue(const std::string& attr);
inline bool InDomain(const std::string& attr, int v) {
    return v >= MinValue(attr) && v <= MaxValue(attr);
}
const char* SeriesName(Series s);

// splitmix64: the same numbers on every platform and library.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next();
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    template <typename T>
    void Shuffle(std::vector<T>& v) {
        for (std::size_t i = v.size(); i > 1; --i) {
            std::swap(v[i - 1], v[static_cast<std::size_t>(Below(static_cast<int>(i)))]);
        }
    }

private:
    std::uint64_t m_state;
};

}  // namespace itemgen
