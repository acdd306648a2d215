#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "platform/SystemDurableFiles.h"

namespace hokc {

namespace {

std::string ErrorText(int error) {
    return std::generic_category().message(error);
}

int OpenFlags(DurableFiles::Mode mode) {
    const int base = O_WRONLY | O_APPEND | O_CLOEXEC;
    switch (mode) {
        case DurableFiles::Mode::CreateNew:
            return base | O_CREAT | O_EXCL;
        case DurableFiles::Mode::Append:
            return base;
        case DurableFiles::Mode::CreateOrAppend:
            return base | O_CREAT;
        case DurableFiles::Mode::Replace:
            return base | O_CREAT | O_TRUNC;
    }
    return base;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

class PosixDurableFiles final : public DurableFiles {
public:
    Status Write(const std::filesystem::path& file, Mode mode,
                 std::span<const std::string_view> pieces, bool sync, std::string& error) override {
        int fd;
        do {
            fd = ::open(file.c_str(), OpenFlags(mode), 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            if (mode == Mode::CreateNew && errno == EEXIST)
                return Status::Exists;
            error = ErrorText(errno);
            return Status::Failed;
        }
        int failure = 0;
        for (std::string_view piece : pieces) {
            if (!WriteAll(fd, piece)) {
                failure = errno;
                break;
            }
        }
        if (failure == 0 && sync && ::fsync(fd) != 0)
            failure = errno;
        // Some file systems report a failed write-back only at close.
        if (::close(fd) != 0 && failure == 0 && errno != EINTR)
            failure = errno;
        if (failure != 0) {
            error = ErrorText(failure);
            return Status::Failed;
        }
        return Status::Ok;
    }

    bool SyncFolder(const std::filesystem::path& folder, std::string& error) override {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            error = ErrorText(errno);
            return false;
        }
        const bool ok = ::fsync(fd) == 0;
        if (!ok)
            error = ErrorText(errno);
        ::close(fd);
        return ok;
    }
};

}  // namespace

std::unique_ptr<DurableFiles> CreateSystemDurableFiles() {
    return std::make_unique<PosixDurableFiles>();
}

}  // namespace hokc
