#pragma once

#include <string>
#include <vector>

#include "Model.h"

namespace itemgen {

// The edition of the bank this generator makes.
inline constexpr int kBankEdition = 3;

// items.json: one object per item, keys in a fixed order, one cell or option per line, so that
// a change to one item shows as a small diff.
std::string WriteItemsJson(const std::vector<Item>& items);
// Throws std::runtime_error naming what is wrong.
std::vector<Item> ReadItemsJson(const std::string& text);

}  // namespace itemgen
