#include "ui/QtRussian.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace hokc {

bool InstallQtRussian(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // Inside the program (the static Windows build), beside it, then where the system's Qt keeps
    // them.
    const QString places[] = {
        QStringLiteral(":/qt-translations"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& place : places) {
        if (translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), place))
            return QCoreApplication::installTranslator(translator);
    }
    delete translator;
    return false;
}

}  // namespace hokc
