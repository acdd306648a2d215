#pragma once

#include <QFont>
#include <QString>

namespace hokc {

// Families are asked for by their Windows names; fontconfig maps them to what is installed.
inline QString MsSansSerif() {
    return QStringLiteral("MS Sans Serif");
}

// A font whose character height is given in pixels, as the screens' geometry is.
QFont MakePixelFont(const QString& family, int pixels, bool bold = false);

}  // namespace hokc
