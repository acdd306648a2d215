#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/LockProbe.h"

namespace hokc {

// Linux lists every lock of the machine in /proc/locks ("1: FLOCK  ADVISORY  WRITE 4242
// 08:01:1234 0 EOF"); reading it takes no lock, so a running examination never notices.
LockState ProbeLock(const std::filesystem::path& file) {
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

}  // namespace hokc
