#pragma once

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/AnswerKey.h"

namespace hokc::testing {

inline std::vector<std::string> Tokens(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> tokens;
    for (std::string t; in >> t;)
        tokens.push_back(t);
    return tokens;
}

// Whether a line of the page's text holds exactly these words.
inline bool HasLine(const std::string& pageText, const std::vector<std::string>& tokens) {
    std::istringstream in(pageText);
    for (std::string line; std::getline(in, line);) {
        if (Tokens(line) == tokens)
            return true;
    }
    return false;
}

// The figures of a report read straight from its lines, independently of the sheet's reader.
struct Expected {
    std::vector<std::string> Block;  // N общее, N20, T-выполнения, T-инструкции, Tcp, SD, V
    std::array<int, 5> SeriesRight{};
    std::array<int, 5> SeriesPresented{};  // neither an answer nor a moment of time: never shown
    int Answered = 0;
};

inline Expected ExpectedOf(const std::vector<std::string>& lines) {
    std::smatch m;
    const std::regex summary(
        "T-выполнения +(\\S+) мин +N20 = +(\\d+) +N общее = +(\\d+) +Tcp = +(\\S+) сек +SD = "
        "+(\\S+) сек +V = +(\\S+) %");
    const std::regex instruction("T-инструкции +(\\S+) sec");
    Expected e;
    std::smatch i;
    EXPECT_TRUE(std::regex_match(lines.at(4), m, summary)) << lines.at(4);
    EXPECT_TRUE(std::regex_match(lines.at(2), i, instruction)) << lines.at(2);
    e.Block = {m[3], m[2], m[1], i[1], m[4], m[5], m[6]};
    for (int task = 1; task <= TaskCount; ++task) {
        const std::vector<std::string> t = Tokens(lines.at(std::size_t(6 + task)));
        e.SeriesRight[std::size_t((task - 1) / 12)] += t.at(0) == t.at(2);
        e.Answered += t.at(0) != "-1";
        e.SeriesPresented[std::size_t((task - 1) / 12)] +=
            t.at(0) != "-1" || t.at(1).find_first_not_of("0,.") != std::string::npos;
    }
    return e;
}

}  // namespace hokc::testing
