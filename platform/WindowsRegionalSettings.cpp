/*
 * Formats decimal separators, short dates and long times through the Windows locale API, for the
 * user's default locale or for a named locale with optional date and time pictures. Each
 * formatting call turns a LocalDateTime into a SYSTEMTIME, asks Windows for wide text in a fixed
 * buffer, and converts the result to UTF-8. When Windows returns nothing, the Russian pattern
 * settings format the value instead. An empty locale or picture means the user's defaults, which
 * is how CreateSystemRegionalSettings builds its instance.
 */
#include <windows.h>

#include <string>

#include "platform/SystemRegionalSettings.h"

namespace hokc {

namespace {

// Converts exactly `length` UTF-16 units, so callers pass the count without the terminating NUL.
// The first call only measures the UTF-8 size, and a failed measurement gives an empty string.
std::string Utf8(const wchar_t* wide, int length) {
    if (length <= 0)
        return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide, length, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

SYSTEMTIME SystemTimeOf(const LocalDateTime& t) {
    SYSTEMTIME st{};
    st.wYear = WORD(t.Year);
    st.wMonth = WORD(t.Month);
    st.wDay = WORD(t.Day);
    st.wHour = WORD(t.Hour);
    st.wMinute = WORD(t.Minute);
    st.wSecond = WORD(t.Second);
    st.wMilliseconds = WORD(t.Millisecond);
    // The day of the week, which "dddd" needs, from the date itself (Monday = 1, Sunday = 0).
    static constexpr int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months of the previous year, so that year's leap-day
    // correction applies only from March on.
    const int y = t.Month < 3 ? t.Year - 1 : t.Year;
    // The % 12 keeps the table index inside its twelve entries, and for positive years the % 7 of
    // the sum gives 0 to 6.
    st.wDayOfWeek = WORD((y + y / 4 - y / 100 + y / 400 + offsets[(t.Month - 1) % 12] + t.Day) % 7);
    return st;
}

// The dates and times of the report are written by Windows itself (GetDateFormatEx,
// GetTimeFormatEx), so a format with month or day names reads as everywhere else in Windows.
class WindowsRegionalSettings final : public RegionalSettings {
public:
    WindowsRegionalSettings(std::wstring locale, std::wstring shortDatePicture,
                            std::wstring timePicture)
        : m_locale(std::move(locale)),
          m_shortDatePicture(std::move(shortDatePicture)),
          m_timePicture(std::move(timePicture)) {}

    std::string DecimalSeparator() const override {
        wchar_t wide[16];
        // The returned length counts the terminating NUL, hence length - 1 below. A length of 0
        // (failure) or 1 (empty text) falls back to a dot.
        const int length = GetLocaleInfoEx(Locale(), LOCALE_SDECIMAL, wide, 16);
        return length > 1 ? Utf8(wide, length - 1) : std::string(".");
    }

    std::string ShortDate(const LocalDateTime& t) const override {
        const SYSTEMTIME st = SystemTimeOf(t);
        const wchar_t* picture = m_shortDatePicture.empty() ? nullptr : m_shortDatePicture.c_str();
        // GetDateFormatEx takes no DATE_SHORTDATE together with an explicit picture, so the flag
        // is set only when the locale's own short date is wanted.
        const DWORD flags = picture ? 0 : DATE_SHORTDATE;
        wchar_t wide[256];
        const int length = GetDateFormatEx(Locale(), flags, &st, picture, wide, 256, nullptr);
        if (length > 1)
            return Utf8(wide, length - 1);
        // Any failure, including text longer than the 256-character buffer, is handed to the
        // Russian pattern settings.
        return PatternRegionalSettings::Russian().ShortDate(t);
    }

    std::string LongTime(const LocalDateTime& t) const override {
        const SYSTEMTIME st = SystemTimeOf(t);
        const wchar_t* picture = m_timePicture.empty() ? nullptr : m_timePicture.c_str();
        wchar_t wide[256];
        // A null picture gives the locale's own time format.
        const int length = GetTimeFormatEx(Locale(), 0, &st, picture, wide, 256);
        if (length > 1)
            return Utf8(wide, length - 1);
        return PatternRegionalSettings::Russian().LongTime(t);
    }

private:
    // LOCALE_NAME_USER_DEFAULT is a null pointer, which the locale functions read as the user's
    // default locale.
    const wchar_t* Locale() const {
        return m_locale.empty() ? LOCALE_NAME_USER_DEFAULT : m_locale.c_str();
    }

    std::wstring m_locale;
    std::wstring m_shortDatePicture;
    std::wstring m_timePicture;
};

}  // namespace

// Empty locale and pictures make every call follow the user's current regional settings.
std::unique_ptr<RegionalSettings> CreateSystemRegionalSettings() {
    return std::make_unique<WindowsRegionalSettings>(std::wstring(), std::wstring(),
                                                     std::wstring());
}

std::unique_ptr<RegionalSettings> CreateWindowsRegionalSettings(const std::wstring& locale,
                                                                const std::wstring& shortDate,
                                                                const std::wstring& time) {
    return std::make_unique<WindowsRegionalSettings>(locale, shortDate, time);
}

}  // namespace hokc
