#pragma once

#include <Qt>

namespace hokc {

// Windows virtual-key codes for key events, mapped by the physical key where the platform gives
// one, so that neither Shift nor the keyboard layout changes which option a digit key chooses.

// From an X keycode (evdev numbering, as Xorg, Xvfb and Wayland report them); 0 when unknown.
int VirtualKeyFromX11Keycode(unsigned keycode);

// For events without a native code (synthetic ones): from the Qt key and the keypad flag.
// A digit's shifted symbol under the US and the Russian layout counts as the digit.
int VirtualKeyFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers);

}  // namespace hokc
