#pragma once

#include <QColor>
#include <QFont>

namespace hokc {

// The colours and fonts the examinee's screens share.
inline const QColor kMaroon(128, 0, 0);
inline const QColor kRed(255, 0, 0);
inline const QColor kBlue(0, 0, 255);
inline const QColor kBlack(0, 0, 0);

// A font asked for by family name, with a character height in pixels.
QFont PixelFont(const char* family, int pixels, bool bold);

}  // namespace hokc
