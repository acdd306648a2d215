/*
 * Builds fonts by pixel height with full hinting. The bold face for task numbers is chosen by
 * measuring each number from 1 to 60 in each candidate face and keeping the first that leaves the
 * margin on both sides of a 28-pixel button.
 */
#include "ui/ScreenStyle.h"

#include <QFontMetrics>

#include <algorithm>

namespace hokc {

QFont PixelFont(const char* family, int pixels, bool bold) {
    const QString name = QString::fromLatin1(family);
    QFont font(name);
    // Only this family gets a named second choice; any other family is asked for alone.
    if (name == QLatin1String("MS Sans Serif"))
        font.setFamilies({name, QStringLiteral("DejaVu Sans Condensed")});
    font.setPixelSize(pixels);
    font.setBold(bold);
    // Whole-pixel advances, as on the screens these layouts were made for: the instruction's
    // 88-character lines then fit the memo's width.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

namespace {

constexpr int kTaskButtonWidth = 28;

int WidestTaskNumber(const QFont& font) {
    const QFontMetrics metrics(font);
    int widest = 0;
    for (int task = 1; task <= 60; ++task)
        widest = std::max(widest, metrics.horizontalAdvance(QString::number(task)));
    return widest;
}

}  // namespace

QFont TaskNumberFont() {
    QFont narrowest;
    int narrowestWidth = 0;
    for (const char* family : {"System", "Liberation Sans Narrow", "Arial Narrow"}) {
        const QFont font = PixelFont(family, 21, true);
        const int width = WidestTaskNumber(font);
        // With a margin of 3, a face fits when its widest number is at most 22 pixels. Otherwise
        // the narrowest face measured so far is remembered, so a font comes back even when no face
        // fits.
        if (width + 2 * kTaskNumberMargin <= kTaskButtonWidth)
            return font;
        if (narrowestWidth == 0 || width < narrowestWidth) {
            narrowest = font;
            narrowestWidth = width;
        }
    }
    return narrowest;
}

}  // namespace hokc
