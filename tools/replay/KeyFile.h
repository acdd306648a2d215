#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/AnswerKey.h"

namespace hokc {

struct KeyFileParse {
    std::optional<AnswerKey> Key;
    std::string Error;  // "line L: ..." or a count, when Key is empty
};

// An answer key as 60 whitespace-separated numbers, entry n for task n, each an option of its task.
KeyFileParse ParseKeyFile(std::string_view text);

// The key of the file named, or the program's built-in key when `file` is empty; on failure
// Error says why, naming the file.
KeyFileParse LoadKey(const std::string& file);

}  // namespace hokc
