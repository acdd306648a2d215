#pragma once

class QCoreApplication;

namespace hokc {

// Qt's own Russian texts for its standard dialogs (the file and print dialogs, the buttons of a
// message box), whatever the system's language: every other text of the programs is Russian.
// Nothing happens where Qt's translations are not installed; the dialogs then stay in English.
bool InstallQtRussian(QCoreApplication& app);

}  // namespace hokc
