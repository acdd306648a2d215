/*
 * Returns the build's HOKC_VERSION, or "dev" when the build defines none.
 */
#include "sheet/ProgramVersion.h"

#ifndef HOKC_VERSION
#define HOKC_VERSION "dev"
#endif

namespace hokc {

std::string ProgramVersion() {
    return HOKC_VERSION;
}

}  // namespace hokc
