#pragma once

#include <string>

namespace hokc {

// The program's version as the build names it ("dev" when it names none).
std::string ProgramVersion();

}  // namespace hokc
