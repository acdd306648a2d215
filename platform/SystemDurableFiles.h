#pragma once

#include <memory>

#include "results/DurableFiles.h"

namespace hokc {

// The operating system's files: POSIX write/fsync, Windows WriteFile/FlushFileBuffers.
std::unique_ptr<DurableFiles> CreateSystemDurableFiles();

}  // namespace hokc
