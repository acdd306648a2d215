// Systems with neither X11 nor Windows support: the do-nothing desktop is used.
#include "DesktopFactories.h"

namespace hokc {

std::unique_ptr<Desktop> CreateNativeDesktop(const SoundLookup&) {
    return nullptr;
}

}  // namespace hokc
