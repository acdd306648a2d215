/*
 * Builds a QFont of the given family, sized in pixels, optionally bold.
 */
#include "ui/FontFamilies.h"

namespace hokc {

QFont MakePixelFont(const QString& family, int pixels, bool bold) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace hokc
