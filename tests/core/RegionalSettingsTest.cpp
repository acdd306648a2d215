/*
 * Checks the decimal separator, short date and long time that regional settings produce. The
 * built-in Russian and English patterns are checked on every platform. On other systems the
 * settings come from the process locale, which the test switches through LC_ALL. On Windows they
 * come from named system locales, optionally with a date or time picture of their own.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/RegionalSettings.h"
#include "platform/SystemRegionalSettings.h"

namespace hokc {
namespace {

TEST(PatternRegionalSettings, WindowsPictures) {
    // The fields run year, month, day, hour, minute, second, then milliseconds, which none of the
    // texts below show.
    const LocalDateTime t{2026, 3, 5, 9, 5, 7, 250};
    const LocalDateTime evening{2026, 11, 25, 21, 45, 0, 0};
    const LocalDateTime midnight{2026, 11, 25, 0, 0, 0, 0};
    // Russian keeps a 24-hour clock without a leading zero on the hour. English uses a 12-hour
    // clock with AM/PM, so hour 21 prints as 9 PM and hour 0 as 12 AM.
    const PatternRegionalSettings ru = PatternRegionalSettings::Russian();
    const PatternRegionalSettings en = PatternRegionalSettings::English();
    EXPECT_EQ(ru.DecimalSeparator(), ",");
    EXPECT_EQ(ru.ShortDate(t), "05.03.2026");
    EXPECT_EQ(ru.LongTime(t), "9:05:07");
    EXPECT_EQ(ru.LongTime(evening), "21:45:00");
    EXPECT_EQ(en.DecimalSeparator(), ".");
    EXPECT_EQ(en.ShortDate(t), "3/5/2026");
    EXPECT_EQ(en.LongTime(t), "9:05:07 AM");
    EXPECT_EQ(en.LongTime(evening), "9:45:00 PM");
    EXPECT_EQ(en.LongTime(midnight), "12:00:00 AM");
    // In a picture, yy is a two-digit year, MM and dd are zero-padded, HH is a zero-padded 24-hour
    // hour and quoted text is copied as it stands: 2026-03-05 09:05 becomes 26-03-05 09h05.
    EXPECT_EQ(ru.Format("yy-MM-dd HH'h'mm", t), "26-03-05 09h05");
}

#ifndef _WIN32
// Saves LC_ALL before each test and restores it afterwards, so later tests see the locale they
// started with. An unset and an empty LC_ALL are both restored as unset.
class SystemRegionalSettings : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("LC_ALL"))
            m_saved = old;
    }
    void TearDown() override {
        if (m_saved.empty())
            unsetenv("LC_ALL");
        else
            setenv("LC_ALL", m_saved.c_str(), 1);
    }
    std::string m_saved;
};

TEST_F(SystemRegionalSettings, FollowsTheProcessLocale) {
    const LocalDateTime t{2026, 3, 5, 9, 5, 7, 0};
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    auto ru = CreateSystemRegionalSettings();
    // The system must have this locale installed; the message names where the test expects it to
    // be set up.
    EXPECT_EQ(ru->DecimalSeparator(), ",")
        << "is the ru_RU.UTF-8 locale generated (scripts/setup)?";
    EXPECT_EQ(ru->ShortDate(t), "05.03.2026");
    // Unlike the built-in Russian pattern, this locale pads the hour to two digits.
    EXPECT_EQ(ru->LongTime(t), "09:05:07");

    setenv("LC_ALL", "C", 1);
    auto c = CreateSystemRegionalSettings();
    EXPECT_EQ(c->DecimalSeparator(), ".");
    // The C locale puts the month first and writes a two-digit year.
    EXPECT_EQ(c->ShortDate(t), "03/05/26");
    EXPECT_EQ(c->LongTime(t), "09:05:07");
}
#else
// Windows writes the dates and times itself, names of months and days included.
TEST(WindowsRegionalSettings, TheSystemFormatsDatesAndTimes) {
    const LocalDateTime t{2026, 3, 5, 9, 5, 7, 0};
    const LocalDateTime evening{2026, 12, 15, 21, 45, 0, 0};
    // Only the locale name is given here; the optional second and third arguments replace the
    // short-date and long-time pictures, as the calls below show.
    auto ru = CreateWindowsRegionalSettings(L"ru-RU");
    EXPECT_EQ(ru->DecimalSeparator(), ",");
    EXPECT_EQ(ru->ShortDate(t), "05.03.2026");
    // Windows' own Russian time format; Wine's puts a leading zero on hours below 10.
    EXPECT_TRUE(ru->LongTime(t) == "9:05:07" || ru->LongTime(t) == "09:05:07") << ru->LongTime(t);
    EXPECT_EQ(ru->LongTime(evening), "21:45:00");
    auto en = CreateWindowsRegionalSettings(L"en-US");
    EXPECT_EQ(en->DecimalSeparator(), ".");
    EXPECT_EQ(en->ShortDate(t), "3/5/2026");
    EXPECT_EQ(en->LongTime(evening), "9:45:00 PM");

    // MMM is an abbreviated month, MMMM a full month and dddd a full day name, all written by the
    // system in the locale's language.
    const struct {
        const wchar_t* locale;
        const wchar_t* picture;
        const char* expected;
    } named[] = {
        {L"en-US", L"dd-MMM-yy", "05-Mar-26"},
        {L"en-US", L"dddd, d MMMM yyyy", "Thursday, 5 March 2026"},
        {L"ru-RU", L"dddd, d MMMM yyyy", "четверг, 5 марта 2026"},
    };
    for (const auto& c : named)
        EXPECT_EQ(CreateWindowsRegionalSettings(c.locale, c.picture)->ShortDate(t), c.expected);
    // An empty date picture keeps the locale's own date; only the time picture is replaced.
    EXPECT_EQ(CreateWindowsRegionalSettings(L"en-US", {}, L"HH'h'mm")->LongTime(t), "09h05");
    // The machine's own locale is unknown, so only a non-empty date is required.
    EXPECT_FALSE(CreateSystemRegionalSettings()->ShortDate(t).empty());
}
#endif

}  // namespace
}  // namespace hokc
