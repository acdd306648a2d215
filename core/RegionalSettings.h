#pragma once

#include <string>

#include "core/TimeMark.h"

namespace hokc {

// The user's regional settings, as far as the report needs them. All texts are UTF-8.
class RegionalSettings {
public:
    virtual ~RegionalSettings() = default;
    virtual std::string DecimalSeparator() const = 0;
    // The date in the short date format.
    virtual std::string ShortDate(const LocalDateTime& t) const = 0;
    // The time in the long time format.
    virtual std::string LongTime(const LocalDateTime& t) const = 0;
};

// Regional settings given by Windows-style format pictures ("dd.MM.yyyy", "H:mm:ss", "h:mm:ss tt").
// Serves the tests (pinned settings) and the Windows build, whose locale gives such pictures.
class PatternRegionalSettings final : public RegionalSettings {
public:
    PatternRegionalSettings(std::string decimalSeparator, std::string shortDatePattern,
                            std::string longTimePattern, std::string amDesignator = "AM",
                            std::string pmDesignator = "PM");

    static PatternRegionalSettings Russian();  // ",", "dd.MM.yyyy", "H:mm:ss"
    static PatternRegionalSettings English();  // ".", "M/d/yyyy", "h:mm:ss tt"

    std::string DecimalSeparator() const override { return m_decimalSeparator; }
    std::string ShortDate(const LocalDateTime& t) const override;
    std::string LongTime(const LocalDateTime& t) const override;

    std::string Format(const std::string& pattern, const LocalDateTime& t) const;

private:
    std::string m_decimalSeparator;
    std::string m_shortDatePattern;
    std::string m_longTimePattern;
    std::string m_am;
    std::string m_pm;
};

}  // namespace hokc
