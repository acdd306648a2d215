#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/sysmacros.h>
#include <cerrno>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/LockProbe.h"

namespace hokc {

namespace {

// Linux lists every lock of the machine in /proc/locks ("1: FLOCK  ADVISORY  WRITE 4242
// 08:01:1234 0 EOF"); reading it takes no lock, so a running examination never notices.
LockState ProbeLocalLocks(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return LockState::Unknown;
    std::ifstream locks("/proc/locks");
    if (!locks)
        return LockState::Unknown;
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, advisory, access, pid, where;
        fields >> number >> kind;
        if (kind == "->")
            continue;  // one waiting for the lock, not holding it
        fields >> advisory >> access >> pid >> where;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (kind != "FLOCK" || access != "WRITE" ||
            std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3)
            continue;
        if (inode == info.st_ino && major == ::major(info.st_dev) && minor == ::minor(info.st_dev))
            return LockState::Held;
    }
    return LockState::Free;
}

}  // namespace

// A lock held on another machine of a network share is not in this machine's list: a shared lock
// is then asked for without waiting and given back at once (NFS and CIFS carry it to the server).
// An examinee program never waits on it, since it holds its journal's lock from the first byte.
LockState ProbeLock(const std::filesystem::path& file) {
    const LockState local = ProbeLocalLocks(file);
    if (local != LockState::Free)
        return local;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return LockState::Unknown;
    LockState state = LockState::Free;
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
        ::flock(fd, LOCK_UN);
    else
        state = errno == EWOULDBLOCK ? LockState::Held : LockState::Unknown;
    ::close(fd);
    return state;
}

}  // namespace hokc
