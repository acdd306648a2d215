#pragma once

#include <QString>

namespace hokc {

// The user's documents folder, where the results folder goes. On Linux XDG_DOCUMENTS_DIR from
// the environment (an absolute path) comes first, then the one in user-dirs.dirs, then
// ~/Documents; on Windows the Documents known folder wherever it is redirected.
QString DocumentsFolder();

}  // namespace hokc
