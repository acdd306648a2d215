#pragma once

#include "Desktop.h"

namespace hokc {

using SoundLookup = std::function<QUrl(QStringView)>;

// The desktop of the operating system this build is for, or nullptr when Qt's platform plugin is
// not the one it speaks to (Wayland, offscreen).
std::unique_ptr<Desktop> CreateNativeDesktop(const SoundLookup& soundLookup);

// The do-nothing desktop. evdevKeycodes: native scan codes are evdev keycodes + 8, as on Wayland.
std::unique_ptr<Desktop> CreateNullDesktop(const SoundLookup& soundLookup, bool evdevKeycodes);

}  // namespace hokc
