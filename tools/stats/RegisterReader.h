#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/AnswerKey.h"

namespace hokc {

// One examination of the results register, as far as item analysis needs it.
struct RegisterExamination {
    int Row = 0;        // 1 for the first row after the header
    std::string Start;  // as written, e.g. 2026-03-05T09:05:07
    std::string Code;
    std::string Edition;  // of the item bank; "1" for registers written before it was recorded
    bool Recovered = false;
    std::array<int, TaskCount> Answers{};  // -1: not answered
    std::array<double, TaskCount> Times{};
};

struct RegisterContents {
    std::vector<RegisterExamination> Rows;
    std::vector<std::string> Notes;  // what was left out and why, in plain words
    bool HasEdition = false;         // the register records the item bank edition
    bool HasStatus = false;          // ... and whether an examination was recovered
    std::string Error;               // the text is no register at all; Rows is then empty
};

// Reads results.csv as the program writes it: UTF-8 with or without BOM, ';'-separated, one
// header row naming the columns (found by name, in any order, extra columns ignored), numbers
// with either decimal separator. A last row without its line break (cut off by a crash) and rows
// that cannot be read are left out and named in Notes.
RegisterContents ReadRegister(std::string_view text);

}  // namespace hokc
