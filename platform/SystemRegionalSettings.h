#pragma once

#include <memory>
#include <string>

#include "core/RegionalSettings.h"

namespace hokc {

// The user's regional settings: on Linux the process locale (LC_NUMERIC, LC_TIME), on Windows the
// user's locale (GetLocaleInfoEx).
std::unique_ptr<RegionalSettings> CreateSystemRegionalSettings();

#ifdef _WIN32
// A named locale ("ru-RU"; empty for the user's), with format pictures ("dd-MMM-yy") in place of
// its short date and time formats where given: what the user's own settings could hold.
std::unique_ptr<RegionalSettings> CreateWindowsRegionalSettings(const std::wstring& locale,
                                                                const std::wstring& shortDate = {},
                                                                const std::wstring& time = {});
#endif

}  // namespace hokc
