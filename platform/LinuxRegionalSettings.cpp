/*
 * Gives the decimal separator, short dates and long times of the environment's numeric and time
 * locale. A locale object is made once in the constructor and passed to the _l calls, so the
 * process-wide locale set by setlocale plays no part.
 */
#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include "platform/SystemRegionalSettings.h"

namespace hokc {

namespace {

// Reads LC_NUMERIC and LC_TIME of the process environment (LC_ALL, LC_NUMERIC, LC_TIME, LANG).
class LinuxRegionalSettings final : public RegionalSettings {
public:
    LinuxRegionalSettings() {
        m_locale = newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "", locale_t(0));
        // An environment naming a locale that is not installed makes newlocale fail; the C locale
        // is used instead.
        if (m_locale == locale_t(0))
            m_locale = newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "C", locale_t(0));
    }
    ~LinuxRegionalSettings() override {
        if (m_locale != locale_t(0))
            freelocale(m_locale);
    }
    LinuxRegionalSettings(const LinuxRegionalSettings&) = delete;
    LinuxRegionalSettings& operator=(const LinuxRegionalSettings&) = delete;

    std::string DecimalSeparator() const override {
        const char* radix = nl_langinfo_l(RADIXCHAR, m_locale);
        return radix && *radix ? radix : ".";
    }
    std::string ShortDate(const LocalDateTime& t) const override { return Format("%x", t); }
    std::string LongTime(const LocalDateTime& t) const override { return Format("%X", t); }

private:
    std::string Format(const char* format, const LocalDateTime& t) const {
        tm value{};
        value.tm_year = t.Year - 1900;
        value.tm_mon = t.Month - 1;
        value.tm_mday = t.Day;
        value.tm_hour = t.Hour;
        value.tm_min = t.Minute;
        value.tm_sec = t.Second;
        value.tm_isdst = -1;
        // timegm normalises the fields as UTC, so no time zone or daylight shift moves the hour;
        // out-of-range fields roll over, e.g. Day 32 of Month 1 becomes February 1.
        timegm(&value);  // fills in the day of the week and of the year
        char buffer[256];
        const size_t n = strftime_l(buffer, sizeof buffer, format, &value, m_locale);
        // strftime_l returns 0 when the text does not fit the 256 bytes, so an overlong result
        // becomes an empty string.
        return std::string(buffer, n);
    }

    locale_t m_locale = locale_t(0);
};

}  // namespace

std::unique_ptr<RegionalSettings> CreateSystemRegionalSettings() {
    return std::make_unique<LinuxRegionalSettings>();
}

}  // namespace hokc
