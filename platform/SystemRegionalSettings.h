#pragma once

#include <memory>

#include "core/RegionalSettings.h"

namespace hokc {

// The user's regional settings: on Linux the process locale (LC_NUMERIC, LC_TIME), on Windows the
// user's locale (GetLocaleInfoEx).
std::unique_ptr<RegionalSettings> CreateSystemRegionalSettings();

}  // namespace hokc
