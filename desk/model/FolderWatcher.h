#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <filesystem>
#include <string>

namespace hokc {

// Tells when a results folder changed: the system's notifications where they fire, and a light
// check of the folder's listing (names, sizes, times) at every tick where they do not, as on many
// network folders. The tick is given, so that a test need not wait for a real second.
class FolderWatcher final : public QObject {
    Q_OBJECT
public:
    FolderWatcher(const std::filesystem::path& folder, int checkMs, QObject* parent = nullptr);

    // The listing as the check compares it.
    static std::string Listing(const std::filesystem::path& folder);

signals:
    void Changed();

private:
    void Check();

    std::filesystem::path m_folder;
    QFileSystemWatcher m_watcher;
    QTimer m_timer;
    std::string m_listing;
};

}  // namespace hokc
