/*
 * Turns an answer key held as text or in a file into an AnswerKey, or falls back to the built-in
 * key. ParseKeyFile splits the text into tokens and checks each one against its task's option
 * range. LoadKey reads the file and puts the file name in front of any parse error.
 */
#include "KeyFile.h"

#include <array>
#include <charconv>
#include <fstream>
#include <sstream>

#include "BuiltInKey.h"

namespace hokc {

namespace {

// Accepts the six whitespace characters of the C locale, and does not depend on the current
// locale.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

KeyFileParse ParseKeyFile(std::string_view text) {
    std::array<std::uint8_t, TaskCount> entries{};
    int count = 0;
    // Counts newlines as they are passed, so an error names the line on which the offending token
    // sits.
    int line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsBlank(text[i])) {
            if (text[i] == '\n')
                ++line;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        const std::string_view token = text.substr(i, end - i);
        i = end;
        // A 61st token is rejected as soon as it is reached, before it is parsed.
        if (count == TaskCount)
            return {std::nullopt, "line " + std::to_string(line) + ": more than 60 entries"};
        const int task = count + 1;
        int value = 0;
        // from_chars must consume the whole token, so "3a" fails. The value must also lie in
        // 1..OptionCount(task), so "7" fails for a six-option task.
        const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (ec != std::errc() || ptr != token.data() + token.size() || value < 1 ||
            value > OptionCount(task)) {
            return {std::nullopt, "line " + std::to_string(line) + ": entry " +
                                      std::to_string(task) + " '" + std::string(token) +
                                      "' is not an option of task " + std::to_string(task) +
                                      " (1.." + std::to_string(OptionCount(task)) + ")"};
        }
        entries[std::size_t(count++)] = std::uint8_t(value);
    }
    // Fewer than 60 tokens fails here, and empty or all-blank text gives "0 entries".
    if (count != TaskCount) {
        return {std::nullopt, std::to_string(count) + " entries, but the key needs exactly 60"};
    }
    return {AnswerKey(entries), {}};
}

KeyFileParse LoadKey(const std::string& file) {
    if (file.empty()) {
        std::string error;
        std::optional<AnswerKey> key = BuiltInKey(error);
        if (!key)
            return {std::nullopt, "the built-in answer key cannot be used: " + error};
        return {key, {}};
    }
    // When the file cannot be opened, `in` is already failed, so the read reports "cannot be
    // read". An empty file that opens reaches the parser and fails there with "0 entries".
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in || in.bad())
        return {std::nullopt, "key file '" + file + "': cannot be read"};
    KeyFileParse parse = ParseKeyFile(text.str());
    if (!parse.Key)
        parse.Error = "key file '" + file + "': " + parse.Error;
    return parse;
}

}  // namespace hokc
