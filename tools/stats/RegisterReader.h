#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/AnswerKey.h"

namespace hokc {

// A register line longer than this is refused unread: the program's rows are about 1 KB.
inline constexpr std::size_t MaxRegisterLine = std::size_t(1) << 20;
// Task times above this (in seconds) are no reading of a clock.
inline constexpr double MaxTaskSeconds = 1'000'000;

// One examination of the results register, as far as the figures need it: answers and times as
// small integers.
struct RegisterExamination {
    int Row = 0;        // 1 for the first row after the header
    std::string Start;  // as written, e.g. 2026-03-05T09:05:07
    std::string Code;
    std::string Edition;     // of the item bank; "1" for registers written before it was recorded
    bool Recovered = false;  // interrupted and completed from its journal
    std::array<std::int8_t, TaskCount> Answers{};    // -1: not answered
    std::array<std::uint32_t, TaskCount> TimesMs{};  // milliseconds

    double Time(int index) const { return TimesMs[std::size_t(index)] / 1000.0; }
    // A task never shown has neither an answer nor a moment of time: the test starts on task 1,
    // and every visit is credited its time.
    bool Presented(int index) const {
        return Answers[std::size_t(index)] != -1 || TimesMs[std::size_t(index)] > 0;
    }
    bool Complete() const { return !Recovered; }
};

// What a list of examinations shows of a row beyond the figures, kept only when asked for.
struct RegisterRowTexts {
    std::string Name;
    std::string Report;   // the report file's name; empty in registers written before it
    std::string Station;  // the workstation; empty in rows written before it was recorded
    std::string Edition;  // as written: empty where the edition was not known
    std::string N20;
    std::string Correct;
    std::string TestMinutes;  // as written: three decimals, the workstation's separator
    std::string MeanSeconds;
};

struct RegisterContents {
    std::vector<RegisterExamination> Rows;
    std::vector<RegisterRowTexts> Texts;  // one per row of Rows, when asked for
    std::vector<std::string> Notes;       // what was left out and why, in plain words
    bool HasEdition = false;              // the register records the item bank edition
    bool HasStatus = false;               // ... and whether an examination was recovered
    std::string Error;   // the text is no register at all; Rows is then empty (the tools' words)
    std::string Reason;  // the same in Russian, for the desk and the sheet
    std::size_t DataRows = 0;    // rows after the header, read or not (empty lines aside)
    std::size_t Unreadable = 0;  // of them, rows that could not be read
    bool Torn = false;           // the last row was cut off (a crash while it was written)
    std::vector<std::string> UnreadableReasons;   // the first few, "строка N: ..."
    std::map<std::string, std::size_t> Editions;  // rows read per edition, kept or not
};

struct RegisterReadOptions {
    // Keep only the rows of this edition (all editions are still counted in Editions).
    std::optional<std::string> Edition;
    // Keep each row's texts for a list as well (Texts).
    bool KeepTexts = false;
};

// Reads results.csv as the program writes it, in one pass: UTF-8 with or without BOM,
// ';'-separated, one header row naming the columns (found by name, in any order, extra columns
// ignored; the last column of the header, station, may be missing from rows written before it
// was added), numbers with either decimal separator. A last row without its line break (cut off by
// a crash), rows that cannot be read and lines longer than MaxRegisterLine are left out and named
// in Notes.
RegisterContents ReadRegister(std::string_view text, const RegisterReadOptions& options = {});
// The same from a file, never holding more of it than one line at a time. An error that the file
// cannot be read is given in Error.
RegisterContents ReadRegisterFile(const std::filesystem::path& file,
                                  const RegisterReadOptions& options = {});

}  // namespace hokc
