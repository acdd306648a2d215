#include "ui/ScreenStyle.h"

namespace hokc {

QFont PixelFont(const char* family, int pixels, bool bold) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    // Whole-pixel advances, as on the screens these layouts were made for: the instruction's
    // 88-character lines then fit the memo's width.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

}  // namespace hokc
