#pragma once

#include <optional>
#include <string>

#include "core/AnswerKey.h"

namespace hokc {

// The answer key that travels with the program; on failure `error` says why.
std::optional<AnswerKey> BuiltInKey(std::string& error);

}  // namespace hokc
