#include "DocumentsFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace hokc {

QString DocumentsFolder() {
    // Qt reads user-dirs.dirs (and on Windows asks for the known folder) but not the
    // environment, where a session or a start script may have put it.
    if (const QString fromEnvironment = qEnvironmentVariable("XDG_DOCUMENTS_DIR");
        !fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return QDir::cleanPath(fromEnvironment);
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

}  // namespace hokc
