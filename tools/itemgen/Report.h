#pragma once

#include <string>
#include <vector>

#include "Model.h"

namespace itemgen {

// Expected accuracy (ties shared out) of strategies that never solve the item.
double MajorityVote(const Item& item);    // options only, per attribute
double RarestValue(const Item& item);     // the option whose values are rarest among the cells
double CommonestValue(const Item& item);  // ... or commonest among the cells
double ByFrequency(const Item& item, bool rarest);
double CopyLeft(const Item& item);     // the option most like the cell left of the gap
double CopyUp(const Item& item);       // the option most like the cell above the gap
double MiddleValue(const Item& item);  // the option with the middle values among the options
double AvoidCopies(const Item& item);  // any option that is not a copy of a visible cell

double Spearman(const std::vector<double>& a, const std::vector<double>& b);

// The figures of every item (predicted difficulty and its parts, clearances, differences) in
// Markdown.
std::string PerItemReport(const std::vector<Item>& bank);
// The quality report in Markdown; samples = generated items per template.
std::string QualityReport(const std::vector<Item>& bank, int samples);

}  // namespace itemgen
