/*
 * Turns key events into Windows virtual-key codes by the physical key, so that layout and Shift do
 * not change the result. VirtualKeyFromX11Keycode handles the ranges that run in order (digit row,
 * F1 to F10, the letter rows) by arithmetic, then looks the keypad digits and the remaining keys
 * up in fixed tables. VirtualKeyFromQtKey, for events without a native code, maps digits, letters
 * and function keys by range and takes a US or Russian digit's shifted symbol as that digit. It
 * maps a Russian Cyrillic letter to the Latin key in the same place. Both return 0 for a key they
 * do not know, and keep no state.
 */
#include "VirtualKeys.h"

#include <utility>

namespace hokc {

namespace {

// Digits and Latin letters need no constants here: their virtual key is the ASCII code of the
// digit or uppercase letter.
constexpr int vkBack = 8, vkTab = 9, vkReturn = 13, vkShift = 16, vkControl = 17, vkMenu = 18,
              vkPause = 19, vkCapital = 20, vkEscape = 27, vkSpace = 32, vkPrior = 33, vkNext = 34,
              vkEnd = 35, vkHome = 36, vkLeft = 37, vkUp = 38, vkRight = 39, vkDown = 40,
              vkSnapshot = 44, vkInsert = 45, vkDelete = 46, vkLWin = 91, vkRWin = 92, vkApps = 93,
              vkNumpad0 = 96, vkMultiply = 106, vkAdd = 107, vkSubtract = 109, vkDecimal = 110,
              vkDivide = 111, vkF1 = 112, vkNumLock = 144, vkScroll = 145, vkOem1 = 186,
              vkOemPlus = 187, vkOemComma = 188, vkOemMinus = 189, vkOemPeriod = 190, vkOem2 = 191,
              vkOem3 = 192, vkOem4 = 219, vkOem5 = 220, vkOem6 = 221, vkOem7 = 222, vkOem102 = 226;

// evdev keycode + 8 -> virtual key, for the keys whose place does not depend on the layout.
constexpr std::pair<unsigned, int> kX11Keys[] = {
    {9, vkEscape},     {20, vkOemMinus}, {21, vkOemPlus}, {22, vkBack},      {23, vkTab},
    {34, vkOem4},      {35, vkOem6},     {36, vkReturn},  {37, vkControl},   {47, vkOem1},
    {48, vkOem7},      {49, vkOem3},     {50, vkShift},   {51, vkOem5},      {59, vkOemComma},
    {60, vkOemPeriod}, {61, vkOem2},     {62, vkShift},   {63, vkMultiply},  {64, vkMenu},
    {65, vkSpace},     {66, vkCapital},  {77, vkNumLock}, {78, vkScroll},    {82, vkSubtract},
    {86, vkAdd},       {91, vkDecimal},  {94, vkOem102},  {95, vkF1 + 10},   {96, vkF1 + 11},
    {104, vkReturn},   {105, vkControl}, {106, vkDivide}, {107, vkSnapshot}, {108, vkMenu},
    {110, vkHome},     {111, vkUp},      {112, vkPrior},  {113, vkLeft},     {114, vkRight},
    {115, vkEnd},      {116, vkDown},    {117, vkNext},   {118, vkInsert},   {119, vkDelete},
    {127, vkPause},    {133, vkLWin},    {134, vkRWin},   {135, vkApps},
};

// Keypad digits by keycode: 7 8 9 / 4 5 6 / 1 2 3 / 0.
constexpr std::pair<unsigned, int> kX11KeypadDigits[] = {
    {79, 7}, {80, 8}, {81, 9}, {83, 4}, {84, 5}, {85, 6}, {87, 1}, {88, 2}, {89, 3}, {90, 0}};

// The letter rows by keycode: Q..P are 24..33, A..L 38..46, Z..M 52..58.
constexpr char kLetterRows[] = "QWERTYUIOP____ASDFGHJKL_____ZXCVBNM";

// Cyrillic letters of the Russian layout and the Latin key they share (Windows gives that VK).
constexpr char16_t kCyrillic[] = u"ЙЦУКЕНГШЩЗФЫВАПРОЛДЯЧСМИТЬ";
// Index-aligned with kCyrillic, 26 letters each, so kCyrillic[i] sits on the key kCyrillicKeys[i].
constexpr char kCyrillicKeys[] = "QWERTYUIOPASDFGHJKLZXCVBNM";

}  // namespace

int VirtualKeyFromX11Keycode(unsigned keycode) {
    // Keycodes 10 to 18 are the keys 1 to 9; for example 12 gives '1' + 2, which is '3'.
    if (keycode >= 10 && keycode <= 18) {
        return '1' + static_cast<int>(keycode - 10);
    }
    // The 0 key follows 9 on the row, but its code '0' is below '1', so it cannot share the range
    // above.
    if (keycode == 19) {
        return '0';
    }
    // Only F1 to F10 are contiguous here; F11 and F12 (95, 96) come from kX11Keys.
    if (keycode >= 67 && keycode <= 76) {
        return vkF1 + static_cast<int>(keycode - 67);
    }
    // The -1 drops the string's terminator, so the range is 24 to 58. An '_' marks a keycode
    // inside it that is not a letter and falls through to the tables; keycode 38 gives index 14,
    // 'A'.
    if (keycode >= 24 && keycode < 24 + sizeof kLetterRows - 1 &&
        kLetterRows[keycode - 24] != '_') {
        return kLetterRows[keycode - 24];
    }
    // For example keycode 79 gives vkNumpad0 + 7.
    for (const auto& [code, digit] : kX11KeypadDigits) {
        if (code == keycode) {
            return vkNumpad0 + digit;
        }
    }
    // Linear search; each keycode appears once, so order does not matter.
    for (const auto& [code, vk] : kX11Keys) {
        if (code == keycode) {
            return vk;
        }
    }
    return 0;
}

int VirtualKeyFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // The keypad flag alone tells the numpad digits from the row digits.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return (keypad ? vkNumpad0 : '0') + (qtKey - Qt::Key_0);
    }
    // Qt's A to Z key values equal the uppercase ASCII codes, which are the virtual keys.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        return qtKey;
    }
    // F1 to F24 are contiguous both in Qt and in the virtual keys, so one offset maps them.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        return vkF1 + (qtKey - Qt::Key_F1);
    }
    // Checked before the general switch, which maps the same Qt keys to main-keyboard keys; an
    // asterisk without the keypad flag becomes '8'.
    if (keypad) {
        switch (qtKey) {
            case Qt::Key_Asterisk:
                return vkMultiply;
            case Qt::Key_Plus:
                return vkAdd;
            case Qt::Key_Minus:
                return vkSubtract;
            case Qt::Key_Period:
            // A keypad comma, as some layouts put on the decimal key, is the same key.
            case Qt::Key_Comma:
                return vkDecimal;
            case Qt::Key_Slash:
                return vkDivide;
            default:
                break;
        }
    }
    // Each symbol maps to one key whatever the layout, so a semicolon is taken as the 4 key and a
    // colon as 6.
    switch (qtKey) {
        // The shifted digits: US ! @ # $ % ^ & * ( ), Russian ! " № ; % : ? * ( ).
        case Qt::Key_Exclam:
            return '1';
        case Qt::Key_At:
        case Qt::Key_QuoteDbl:
            return '2';
        case Qt::Key_NumberSign:
        case 0x2116:  // №
            return '3';
        case Qt::Key_Dollar:
        case Qt::Key_Semicolon:
            return '4';
        case Qt::Key_Percent:
            return '5';
        case Qt::Key_AsciiCircum:
        case Qt::Key_Colon:
            return '6';
        case Qt::Key_Ampersand:
        case Qt::Key_Question:
            return '7';
        case Qt::Key_Asterisk:
            return '8';
        case Qt::Key_ParenLeft:
            return '9';
        case Qt::Key_ParenRight:
            return '0';
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return vkReturn;
        case Qt::Key_Escape:
            return vkEscape;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return vkTab;
        case Qt::Key_Backspace:
            return vkBack;
        case Qt::Key_Space:
            return vkSpace;
        case Qt::Key_Shift:
            return vkShift;
        case Qt::Key_Control:
            return vkControl;
        case Qt::Key_Alt:
            return vkMenu;
        case Qt::Key_Meta:
            return vkLWin;
        case Qt::Key_Menu:
            return vkApps;
        case Qt::Key_Pause:
            return vkPause;
        case Qt::Key_CapsLock:
            return vkCapital;
        case Qt::Key_NumLock:
            return vkNumLock;
        case Qt::Key_ScrollLock:
            return vkScroll;
        case Qt::Key_Print:
            return vkSnapshot;
        case Qt::Key_PageUp:
            return vkPrior;
        case Qt::Key_PageDown:
            return vkNext;
        case Qt::Key_End:
            return vkEnd;
        case Qt::Key_Home:
            return vkHome;
        case Qt::Key_Left:
            return vkLeft;
        case Qt::Key_Up:
            return vkUp;
        case Qt::Key_Right:
            return vkRight;
        case Qt::Key_Down:
            return vkDown;
        case Qt::Key_Insert:
            return vkInsert;
        case Qt::Key_Delete:
            return vkDelete;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            return vkOemMinus;
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            return vkOemPlus;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft:
            return vkOem4;
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight:
            return vkOem6;
        case Qt::Key_Backslash:
        case Qt::Key_Bar:
            return vkOem5;
        case Qt::Key_Apostrophe:
            return vkOem7;
        case Qt::Key_Comma:
        case Qt::Key_Less:
            return vkOemComma;
        case Qt::Key_Period:
        case Qt::Key_Greater:
            return vkOemPeriod;
        case Qt::Key_Slash:
            return vkOem2;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde:
            return vkOem3;
        // Russian letters outside the Latin letter keys.
        case 0x0425:  // Х
            return vkOem4;
        case 0x042A:  // Ъ
            return vkOem6;
        case 0x0416:  // Ж
            return vkOem1;
        case 0x042D:  // Э
            return vkOem7;
        case 0x0411:  // Б
            return vkOemComma;
        case 0x042E:  // Ю
            return vkOemPeriod;
        case 0x0401:  // Ё
            return vkOem3;
        default:
            break;
    }
    // Compares qtKey with each char16_t up to the terminator; Й at index 0 gives 'Q'.
    for (int i = 0; kCyrillic[i] != 0; ++i) {
        if (qtKey == kCyrillic[i]) {
            return kCyrillicKeys[i];
        }
    }
    // Unknown to both the switch and the Cyrillic table.
    return 0;
}

}  // namespace hokc
