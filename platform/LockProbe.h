#pragma once

#include <filesystem>

namespace hokc {

enum class LockState { Free, Held, Unknown };

// Whether another program holds the exclusive lock a running examination keeps on its journal,
// asked without ever waiting and without keeping any lock: the desk looks at a folder that
// examinee programs are writing and must never hold them up.
LockState ProbeLock(const std::filesystem::path& file);

}  // namespace hokc
