#pragma once

#include <map>
#include <vector>

#include "Model.h"

namespace itemgen {

// The design of one item before its seed fixes the details.
struct Design {
    Series series = Series::Matrix;
    std::string layout;
    int grid = 3;
    bool grey = false;
    std::vector<Rule> rules;
    Attrs fixed;             // attributes held constant; -1 picks a value from the seed
    std::uint64_t seed = 0;  // where the search for a seed that passes every gate starts
    // The mean difficulty (1-5) blind readers felt for this design's item in the last round (for
    // a design mended since, the figure expected of the mend); each series is ordered by it.
    double felt = 0;
    // The values an attribute may take in this design when not all of its domain suits (small
    // objects take no hatching; a few objects fit inside an outline).
    std::map<std::string, std::vector<int>> pools;
    Attrs params;    // texture parameters
    Attrs features;  // texture: what makes the pattern harder to read
    // Texture options: a full factorial over two factors, levelsA (3) x levelsB (2); the first
    // level of each is the answer's. A level sets option attributes: var (a variant pattern from
    // `variants`, 1-based), tf (patch transform; -1 picks one), sc (scale in percent), dx/dy
    // (phase), ph (1 or 2: a phase shift picked from the seed). Its `cue` says what gives a
    // wrong patch away: 0 at a glance, 1 only beside the surroundings (spacing, size, direction
    // of a gradient), 2 only by the alignment at the hole's border (phase).
    std::vector<Attrs> variants;
    std::vector<Attrs> levelsA;
    std::vector<Attrs> levelsB;
};

// The 60 designs, twelve per series, in the order they are written down.
std::vector<Design> BankDesigns();
// The same in task order: each series ordered by the predicted difficulty of the item each design
// makes (seeds found on the way are kept in the designs).
std::vector<Design> DesignsInTaskOrder();
// The key positions: each of 1..6 four times over tasks 1-24, each of 1..8 four or five times
// over 25-60, never the same three times in a row.
std::vector<int> KeyPositions(std::uint64_t seed);

// Builds the item for `design` whose answer sits at option `key`, trying seeds from `seed` on
// until every gate passes. `pixels` false skips the picture checks (for the large samples).
Item MakeItem(const Design& design, int task, int key, std::uint64_t seed, bool pixels = true);

std::vector<Item> MakeBank();

}  // namespace itemgen
