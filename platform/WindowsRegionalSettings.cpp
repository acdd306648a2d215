#include <windows.h>

#include <string>

#include "platform/SystemRegionalSettings.h"

namespace hokc {

namespace {

std::string LocaleText(LCTYPE type, const char* fallback) {
    wchar_t wide[128];
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, wide, 128);
    if (length <= 1)
        return fallback;
    char utf8[512];
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide, length - 1, utf8, sizeof utf8, nullptr, nullptr);
    return bytes > 0 ? std::string(utf8, std::size_t(bytes)) : std::string(fallback);
}

}  // namespace

// Windows gives the formats as pictures ("dd.MM.yyyy", "H:mm:ss"), which the pattern settings read.
std::unique_ptr<RegionalSettings> CreateSystemRegionalSettings() {
    return std::make_unique<PatternRegionalSettings>(
        LocaleText(LOCALE_SDECIMAL, "."), LocaleText(LOCALE_SSHORTDATE, "dd.MM.yyyy"),
        LocaleText(LOCALE_STIMEFORMAT, "H:mm:ss"), LocaleText(LOCALE_S1159, "AM"),
        LocaleText(LOCALE_S2359, "PM"));
}

}  // namespace hokc
