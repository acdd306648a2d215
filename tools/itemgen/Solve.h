#pragma once

#include <string>
#include <vector>

#include "Model.h"

namespace itemgen {

// What the solver finds for one attribute: every rule from its library that fits the visible
// cells, and the value each predicts for the missing cell.
struct AttrFinding {
    std::string attr;
    std::vector<std::string> hypotheses;
    std::vector<int> predictions;
};

struct Verdict {
    std::vector<std::string> problems;  // empty when the item passes
    std::vector<AttrFinding> findings;
    std::vector<int> fitting;  // options (1-based) that agree with every prediction
    bool Ok() const { return problems.empty(); }
};

// The symbolic gates of a matrix or analogy item: the solver's rule library is wider than the
// generator's (constant, progression +-1/+-2, sum, difference, distribution of three, OR/AND/XOR
// over rows, columns and both diagonals); all fitting rules must agree on one option, the key.
Verdict SolveSymbolic(const Item& item);
// Every gate, the pictures included: options pixel-distinct, texture patches continuing the
// pattern exactly and wrong patches differing on at least 5% of the hole, and the figures measured
// on the drawings (Gates.h). Stops at the first failing group of gates unless `every`.
Verdict Validate(const Item& item, bool every = false);

// Texture options as an examinee compares them: phase (dx and dy together), transform, scale
// and pattern variant.
std::vector<Attrs> TextureOptionView(const Item& item);

// Visible cells as a full grid: cell i in reading order, the missing one last.
int CellValue(const Item& item, int cell, const std::string& attr);

}  // namespace itemgen
