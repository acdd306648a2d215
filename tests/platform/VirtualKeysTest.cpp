/*
 * Table-driven tests for two mappings to Windows virtual key codes: VirtualKeyFromQtKey, from a Qt
 * key and its modifiers, and VirtualKeyFromX11Keycode, from a raw X11 keycode. Each case has a
 * label that PrintTo prints, so a failing parameter shows by name. Unknown keys and key 0 give 0
 * in both tables.
 */
#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

namespace hokc {
namespace {

// Key holds a Qt key value or a raw Unicode code point, such as 0x2116 for № or 0x0419 for Й.
struct QtKeyCase {
    const char* What;
    int Key;
    Qt::KeyboardModifiers Modifiers;
    int VirtualKey;
};

// Found by argument-dependent lookup, since it sits in the same namespace as the struct.
void PrintTo(const QtKeyCase& c, std::ostream* out) {
    *out << c.What;
}

class VirtualKeyFromQtKeyTest : public testing::TestWithParam<QtKeyCase> {};

TEST_P(VirtualKeyFromQtKeyTest, MapsToTheWindowsCode) {
    const QtKeyCase& c = GetParam();
    EXPECT_EQ(VirtualKeyFromQtKey(c.Key, c.Modifiers), c.VirtualKey) << c.What;
}

// Short aliases that keep each table row on one line.
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kKeypad = Qt::KeypadModifier;

// Shifted symbols map to the digit key under them, in both layouts. The keypad modifier selects
// codes 96 to 106. Enter gives 13 with or without the keypad modifier. Й maps to Q and Ж to 186,
// the key that shares its place.
INSTANTIATE_TEST_SUITE_P(
    Keys, VirtualKeyFromQtKeyTest,
    testing::Values(
        QtKeyCase{"1", Qt::Key_1, kNone, 49}, QtKeyCase{"8", Qt::Key_8, kNone, 56},
        QtKeyCase{"9", Qt::Key_9, kNone, 57}, QtKeyCase{"0", Qt::Key_0, kNone, 48},
        // Shift+digit is the digit: US symbols.
        QtKeyCase{"US !", Qt::Key_Exclam, kShift, 49}, QtKeyCase{"US @", Qt::Key_At, kShift, 50},
        QtKeyCase{"US #", Qt::Key_NumberSign, kShift, 51},
        QtKeyCase{"US $", Qt::Key_Dollar, kShift, 52},
        QtKeyCase{"US %", Qt::Key_Percent, kShift, 53},
        QtKeyCase{"US ^", Qt::Key_AsciiCircum, kShift, 54},
        QtKeyCase{"US &", Qt::Key_Ampersand, kShift, 55},
        QtKeyCase{"US *", Qt::Key_Asterisk, kShift, 56},
        QtKeyCase{"US (", Qt::Key_ParenLeft, kShift, 57},
        QtKeyCase{"US )", Qt::Key_ParenRight, kShift, 48},
        // ... and the Russian layout's: ! " № ; % : ? * ( ).
        QtKeyCase{"RU \"", Qt::Key_QuoteDbl, kShift, 50}, QtKeyCase{"RU №", 0x2116, kShift, 51},
        QtKeyCase{"RU ;", Qt::Key_Semicolon, kShift, 52},
        QtKeyCase{"RU :", Qt::Key_Colon, kShift, 54},
        QtKeyCase{"RU ?", Qt::Key_Question, kShift, 55},
        // Keypad digits are never main-row digits.
        QtKeyCase{"keypad 0", Qt::Key_0, kKeypad, 96},
        QtKeyCase{"keypad 1", Qt::Key_1, kKeypad, 97},
        QtKeyCase{"keypad 8", Qt::Key_8, kKeypad, 104},
        QtKeyCase{"keypad 9", Qt::Key_9, kKeypad, 105},
        QtKeyCase{"keypad *", Qt::Key_Asterisk, kKeypad, 106},
        QtKeyCase{"keypad Enter", Qt::Key_Enter, kKeypad, 13},
        QtKeyCase{"Return", Qt::Key_Return, kNone, 13},
        QtKeyCase{"Enter", Qt::Key_Enter, kNone, 13},
        QtKeyCase{"Escape", Qt::Key_Escape, kNone, 27}, QtKeyCase{"F1", Qt::Key_F1, kNone, 112},
        QtKeyCase{"F12", Qt::Key_F12, kNone, 123}, QtKeyCase{"Tab", Qt::Key_Tab, kNone, 9},
        QtKeyCase{"Space", Qt::Key_Space, kNone, 32}, QtKeyCase{"A", Qt::Key_A, kNone, 65},
        QtKeyCase{"Right", Qt::Key_Right, kNone, 39},
        // A Russian letter is the Latin key it shares.
        QtKeyCase{"RU Й", 0x0419, kNone, 'Q'}, QtKeyCase{"RU Ь", 0x042C, kNone, 'M'},
        QtKeyCase{"RU Ж", 0x0416, kNone, 186}, QtKeyCase{"unknown", Qt::Key_VolumeUp, kNone, 0},
        QtKeyCase{"no key", 0, kNone, 0}));

// Keycode is the raw X11 keycode of a physical key.
struct KeycodeCase {
    const char* What;
    unsigned Keycode;
    int VirtualKey;
};

void PrintTo(const KeycodeCase& c, std::ostream* out) {
    *out << c.What;
}

class VirtualKeyFromX11KeycodeTest : public testing::TestWithParam<KeycodeCase> {};

TEST_P(VirtualKeyFromX11KeycodeTest, MapsThePhysicalKey) {
    const KeycodeCase& c = GetParam();
    EXPECT_EQ(VirtualKeyFromX11Keycode(c.Keycode), c.VirtualKey) << c.What;
}

// The keypad keycodes 79 to 90 follow the keypad's rows (7 8 9 - 4 5 6 + 1 2 3 0), not the digit
// order. F10 at 76 and F11 at 95 pin a gap in the keycodes. Keypad Enter at 104 and Return at 36
// both give 13.
INSTANTIATE_TEST_SUITE_P(
    Keycodes, VirtualKeyFromX11KeycodeTest,
    testing::Values(KeycodeCase{"1", 10, 49}, KeycodeCase{"8", 17, 56}, KeycodeCase{"9", 18, 57},
                    KeycodeCase{"0", 19, 48}, KeycodeCase{"keypad 7", 79, 103},
                    KeycodeCase{"keypad 8", 80, 104}, KeycodeCase{"keypad 9", 81, 105},
                    KeycodeCase{"keypad -", 82, 109}, KeycodeCase{"keypad 4", 83, 100},
                    KeycodeCase{"keypad 6", 85, 102}, KeycodeCase{"keypad +", 86, 107},
                    KeycodeCase{"keypad 1", 87, 97}, KeycodeCase{"keypad 3", 89, 99},
                    KeycodeCase{"keypad 0", 90, 96}, KeycodeCase{"Return", 36, 13},
                    KeycodeCase{"keypad Enter", 104, 13}, KeycodeCase{"Escape", 9, 27},
                    KeycodeCase{"F1", 67, 112}, KeycodeCase{"F10", 76, 121},
                    KeycodeCase{"F11", 95, 122}, KeycodeCase{"Q", 24, 'Q'},
                    KeycodeCase{"P", 33, 'P'}, KeycodeCase{"A", 38, 'A'}, KeycodeCase{"L", 46, 'L'},
                    KeycodeCase{"Z", 52, 'Z'}, KeycodeCase{"M", 58, 'M'}, KeycodeCase{"[", 34, 219},
                    KeycodeCase{"Left Shift", 50, 16}, KeycodeCase{"Up", 111, 38},
                    KeycodeCase{"none", 0, 0}, KeycodeCase{"unassigned", 255, 0}));

}  // namespace
}  // namespace hokc
