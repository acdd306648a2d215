#include "desk/model/FolderWatcher.h"

#include "results/ResultsFolder.h"

namespace hokc {

namespace fs = std::filesystem;

FolderWatcher::FolderWatcher(const fs::path& folder, int checkMs, QObject* parent)
    : QObject(parent), m_folder(folder), m_listing(Listing(folder)) {
    m_watcher.addPath(QString::fromStdString(PathText(folder)));
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::Check);
    connect(&m_timer, &QTimer::timeout, this, &FolderWatcher::Check);
    m_timer.start(checkMs);
}

std::string FolderWatcher::Listing(const fs::path& folder) {
    std::string listing;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = PathText(it->path().filename());
        listing += name;
        // A finished examination's report and sheet do not change under their names: asking each
        // of thousands for its size and time every second would cost more than the whole list.
        // Journals grow, and the register, the cards and the norm tables change in place.
        if (!name.ends_with(".txt") && !name.ends_with(".pdf")) {
            std::error_code entryError;
            listing += '\t';
            listing += std::to_string(it->file_size(entryError));
            listing += '\t';
            listing += std::to_string(it->last_write_time(entryError).time_since_epoch().count());
        }
        listing += '\n';
    }
    return listing;
}

// A journal grows without a change of the folder's own entry, so the notification alone is not
// enough even where it fires: the listing's sizes and times tell.
void FolderWatcher::Check() {
    std::string listing = Listing(m_folder);
    if (listing == m_listing)
        return;
    m_listing = std::move(listing);
    emit Changed();
}

}  // namespace hokc
