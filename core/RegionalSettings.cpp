/*
 * Formats a LocalDateTime by a Windows-style picture string. ShortDate and LongTime apply the
 * stored date and time pictures, while the decimal separator and the AM/PM designators are kept as
 * given.
 */
#include "core/RegionalSettings.h"

#include <utility>

namespace hokc {

namespace {

std::string Number(int value, std::size_t minDigits) {
    std::string s = std::to_string(value);
    // Pads with leading zeros up to minDigits and never truncates: Number(2005, 2) stays 2005.
    if (s.size() < minDigits)
        s.insert(0, minDigits - s.size(), '0');
    return s;
}

}  // namespace

PatternRegionalSettings::PatternRegionalSettings(std::string decimalSeparator,
                                                 std::string shortDatePattern,
                                                 std::string longTimePattern,
                                                 std::string amDesignator, std::string pmDesignator)
    : m_decimalSeparator(std::move(decimalSeparator)),
      m_shortDatePattern(std::move(shortDatePattern)),
      m_longTimePattern(std::move(longTimePattern)),
      m_am(std::move(amDesignator)),
      m_pm(std::move(pmDesignator)) {}

PatternRegionalSettings PatternRegionalSettings::Russian() {
    // Both presets use the default designators AM and PM.
    return PatternRegionalSettings(",", "dd.MM.yyyy", "H:mm:ss");
}

PatternRegionalSettings PatternRegionalSettings::English() {
    return PatternRegionalSettings(".", "M/d/yyyy", "h:mm:ss tt");
}

std::string PatternRegionalSettings::ShortDate(const LocalDateTime& t) const {
    return Format(m_shortDatePattern, t);
}

std::string PatternRegionalSettings::LongTime(const LocalDateTime& t) const {
    return Format(m_longTimePattern, t);
}

// Windows date and time pictures: d dd M MM yy yyyy H HH h hh m mm s ss t tt, text in single
// quotes.
std::string PatternRegionalSettings::Format(const std::string& pattern,
                                            const LocalDateTime& t) const {
    std::string out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '\'') {
            // Text between single quotes is copied literally; an unclosed quote runs to the end of
            // the pattern.
            const std::size_t end = pattern.find('\'', i + 1);
            const std::size_t stop = end == std::string::npos ? pattern.size() : end;
            out += pattern.substr(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // A run of equal letters is one field, and its length picks the form, so "dd" on day 5
        // gives 05.
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        // Hours 0 and 12 both show as 12: 0:30 gives 12 and 13:30 gives 1.
        const int hour12 = t.Hour % 12 == 0 ? 12 : t.Hour % 12;
        switch (c) {
            case 'd':
                // Three or more d still give the two-digit day.
                out += run >= 3 ? Number(t.Day, 2) : Number(t.Day, run);
                break;
            case 'M':
                out += Number(t.Month, run >= 2 ? 2 : 1);
                break;
            case 'y':
                // A y or yy gives the year modulo 100, so 2005 gives 5 and 05; longer runs give
                // all four digits.
                out += run <= 2 ? Number(t.Year % 100, run) : Number(t.Year, 4);
                break;
            case 'H':
                out += Number(t.Hour, run >= 2 ? 2 : 1);
                break;
            case 'h':
                out += Number(hour12, run >= 2 ? 2 : 1);
                break;
            case 'm':
                out += Number(t.Minute, run >= 2 ? 2 : 1);
                break;
            case 's':
                out += Number(t.Second, run >= 2 ? 2 : 1);
                break;
            case 't': {
                const std::string& designator = t.Hour < 12 ? m_am : m_pm;
                // A single t gives only the designator's first byte.
                out += run >= 2 ? designator : designator.substr(0, 1);
                break;
            }
            default:
                // Any other character, such as . or :, is copied for the whole run.
                out.append(run, c);
                break;
        }
        i += run;
    }
    return out;
}

}  // namespace hokc
