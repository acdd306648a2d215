#pragma once

#include <string>
#include <string_view>

namespace hokc {

// The noun form that agrees with a count: `one` after 1, 21, 101 ("балл"), `few` after 2-4,
// 22-24 ("балла"), `many` after 0, 5-20, 25-30, 111-114 ("баллов"). Negative counts agree as
// their absolute value.
std::string_view RussianNounForm(long long n, std::string_view one, std::string_view few,
                                 std::string_view many);

// The count and its noun, e.g. "21 балл", "5 обследований".
std::string RussianCount(long long n, std::string_view one, std::string_view few,
                         std::string_view many);

}  // namespace hokc
