#pragma once

#include <QColor>
#include <QFont>

namespace hokc {

// The colours and fonts the examinee's screens share.
inline const QColor kMaroon(128, 0, 0);
inline const QColor kRed(255, 0, 0);
inline const QColor kBlue(0, 0, 255);
inline const QColor kBlack(0, 0, 0);

// A font asked for by family name, with a character height in pixels. Where "MS Sans Serif" is
// not installed, a condensed sans stands in for it: its widths are close to that face's, so the
// status bar's hints and the About box's lines fit as they were laid out.
QFont PixelFont(const char* family, int pixels, bool bold);

// The task buttons' bold numbers ("System", 21 px), or where that face leaves two digits no
// margin in a 28-pixel button, the first narrower bold face that does, chosen by measured width.
QFont TaskNumberFont();

// Room each side of the widest task number within its 28-pixel button, in pixels.
inline constexpr int kTaskNumberMargin = 3;

}  // namespace hokc
