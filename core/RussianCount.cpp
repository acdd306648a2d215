/*
 * Chooses the Russian noun form that agrees with a count, and joins the count and that noun into
 * one text. RussianCount formats the digits and leaves the choice of form to RussianNounForm.
 */
#include "core/RussianCount.h"

namespace hokc {

std::string_view RussianNounForm(long long n, std::string_view one, std::string_view few,
                                 std::string_view many) {
    // The last two digits decide; taken from a non-negative value so that LLONG_MIN is safe.
    const unsigned long long magnitude =
        n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    // Example: 112 gives lastTwo 12, so the teens rule picks `many` even though the last digit is
    // 2. For 22, lastTwo is 22 and last is 2, so `few` is picked.
    const unsigned long long lastTwo = magnitude % 100;
    const unsigned long long last = magnitude % 10;
    if (lastTwo >= 11 && lastTwo <= 14)
        return many;
    if (last == 1)
        return one;
    if (last >= 2 && last <= 4)
        return few;
    return many;
}

std::string RussianCount(long long n, std::string_view one, std::string_view few,
                         std::string_view many) {
    // std::to_string keeps the minus sign, so -21 becomes "-21 балл", because the form follows the
    // magnitude.
    std::string text = std::to_string(n);
    text += ' ';
    text += RussianNounForm(n, one, few, many);
    return text;
}

}  // namespace hokc
