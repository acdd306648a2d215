#pragma once

#include "Model.h"

namespace itemgen {

// The predicted difficulty of one item, an additive score over what makes an item hard for
// people, computed from the item's description and its drawn options.
struct Difficulty {
    double rules = 0;     // the rules, or for textures the things to track (directions,
                          // gradients, a boundary, a symmetry)
    double traced = 0;    // cells a rule must be traced across, against the reading direction
    double traps = 0;     // wrong options that fit a rule read the other way or with the
                          // neighbouring operation (OR for XOR, the sum for the difference)
    double fineness = 0;  // how little the wrong options differ from the answer at display size
    int trapCount = 0;
    double Total() const { return rules + traced + traps + fineness; }
};

Difficulty PredictDifficulty(const Item& item);

}  // namespace itemgen
