/*
 * Implements DurableFiles with POSIX calls. Write opens a file in one of four modes, writes every
 * piece and optionally fsyncs it. Lock opens a file read-write, takes an exclusive flock and hands
 * the descriptor to a PosixLockedFile, which reads, appends and truncates through it until
 * destroyed. Replace renames and SyncFolder fsyncs a directory, so that a rename or a new file
 * survives a crash.
 */
#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/SystemDurableFiles.h"

namespace hokc {

namespace {

std::string ErrorText(int error) {
    return std::generic_category().message(error);
}

int OpenFlags(DurableFiles::Mode mode) {
    // O_APPEND puts every write at the end even while another descriptor writes the same file;
    // O_CLOEXEC keeps the descriptor out of started child processes.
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
        // write may take fewer bytes than asked, and the loop goes on with the rest: 10 bytes of
        // which 6 were written leaves 4.
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

int Open(const char* path, int flags) {
    int fd;
    do {
        // 0600: a created file is readable and writable by its owner only, before the umask.
        fd = ::open(path, flags, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool Flock(int fd, int operation) {
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// Whether the path still names the file open as `fd` (it may have been renamed over or removed
// while the lock was awaited).
bool SameFile(int fd, const char* path) {
    struct stat open {};
    struct stat named {};
    // Both device and inode must match; a path renamed over by another file names a different
    // inode.
    return ::fstat(fd, &open) == 0 && ::stat(path, &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

class PosixLockedFile final : public LockedFile {
public:
    explicit PosixLockedFile(int fd) : m_fd(fd) {}
    ~PosixLockedFile() override { ::close(m_fd); }  // the lock goes with the descriptor
    PosixLockedFile(const PosixLockedFile&) = delete;
    PosixLockedFile& operator=(const PosixLockedFile&) = delete;

    bool Size(std::uint64_t& size, std::string& error) override {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            return Failed(error);
        size = std::uint64_t(st.st_size);
        return true;
    }
    bool ReadAll(std::string& text, std::string& error) override {
        text.clear();
        char buffer[65536];
        // pread from offset 0 reads the whole file whatever the descriptor's position, and leaves
        // that position untouched; a read of 0 bytes is the end.
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(m_fd, buffer, sizeof buffer, at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return Failed(error);
            if (n == 0)
                return true;
            text.append(buffer, std::size_t(n));
            at += n;
        }
    }
    bool Append(std::span<const std::string_view> pieces, std::string& error) override {
        for (std::string_view piece : pieces) {
            if (!WriteAll(m_fd, piece))
                return Failed(error);
        }
        // The pieces count as appended only after fsync; any failure sets error from errno and
        // returns false.
        return ::fsync(m_fd) == 0 || Failed(error);
    }
    bool Truncate(std::uint64_t length, std::string& error) override {
        return (::ftruncate(m_fd, off_t(length)) == 0 && ::fsync(m_fd) == 0) || Failed(error);
    }

private:
    static bool Failed(std::string& error) {
        // Must run right after the failing call, before anything else can change errno.
        error = ErrorText(errno);
        return false;
    }

    int m_fd;
};

class PosixDurableFiles final : public DurableFiles {
public:
    Status Write(const std::filesystem::path& file, Mode mode,
                 std::span<const std::string_view> pieces, bool sync, std::string& error) override {
        int fd;
        do {
            fd = ::open(file.c_str(), OpenFlags(mode), 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            // Only CreateNew reports an existing file as Exists; Replace truncates it and the
            // appending modes write at its end.
            if (mode == Mode::CreateNew && errno == EEXIST)
                return Status::Exists;
            error = ErrorText(errno);
            return Status::Failed;
        }
        // The first error is kept; close still runs after a failed write or fsync.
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

    Status Lock(const std::filesystem::path& file, LockMode mode,
                std::unique_ptr<LockedFile>& locked, std::string& error) override {
        // Emptied first, so every result other than Ok leaves it empty.
        locked.reset();
        const int flags = mode == LockMode::CreateNew      ? O_RDWR | O_APPEND | O_CREAT | O_EXCL
                          : mode == LockMode::OpenOrCreate ? O_RDWR | O_APPEND | O_CREAT
                                                           : O_RDWR | O_APPEND;
        for (;;) {
            const int fd = Open(file.c_str(), flags | O_CLOEXEC);
            if (fd < 0) {
                if (errno == EEXIST && mode == LockMode::CreateNew)
                    return Status::Exists;
                if (errno == ENOENT && (mode == LockMode::Open || mode == LockMode::TryOpen))
                    return Status::Missing;
                error = ErrorText(errno);
                return Status::Failed;
            }
            // TryOpen asks without waiting and reports Busy while another descriptor holds the
            // lock; every other mode waits.
            const bool wait = mode != LockMode::TryOpen;
            if (!Flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB))) {
                const int failure = errno;
                ::close(fd);
                if (failure == EWOULDBLOCK)
                    return Status::Busy;
                error = ErrorText(failure);
                return Status::Failed;
            }
            // CreateNew skips the check; for the other modes the path is compared after the lock
            // is taken. A journal renamed over during the wait leaves the lock on the old inode,
            // so it is dropped and the loop opens and locks the file the path names now.
            if (mode == LockMode::CreateNew || SameFile(fd, file.c_str())) {
                locked = std::make_unique<PosixLockedFile>(fd);
                return Status::Ok;
            }
            ::close(fd);  // another file by now: lock the one the path names
        }
    }

    bool Replace(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::string& error) override {
        // rename replaces `to` in one step within a file system; it is durable only after
        // SyncFolder on the folder.
        if (::rename(from.c_str(), to.c_str()) == 0)
            return true;
        error = ErrorText(errno);
        return false;
    }

    bool SyncFolder(const std::filesystem::path& folder, std::string& error) override {
        // A directory opened read-only can be fsynced, which writes its entries, such as a rename
        // or a new file, to disk.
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
