#include <windows.h>

#include "platform/LockProbe.h"

namespace hokc {

namespace {

constexpr DWORD kLockOffsetHigh = 0x40000000;  // where the durable files keep their lock

}  // namespace

// Windows has no way to look at a lock without asking for it: a shared lock is asked for without
// waiting and given back at once. An examinee program never waits on it (it holds its journal's
// lock from the first byte); one starting its recovery in that instant leaves the journal for its
// next start.
LockState ProbeLock(const std::filesystem::path& file) {
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return LockState::Unknown;
    OVERLAPPED where{};
    where.OffsetHigh = kLockOffsetHigh;
    LockState state = LockState::Free;
    if (LockFileEx(handle, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
        UnlockFileEx(handle, 0, 1, 0, &where);
    } else {
        const DWORD code = GetLastError();
        state = code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING ? LockState::Held
                                                                         : LockState::Unknown;
    }
    CloseHandle(handle);
    return state;
}

}  // namespace hokc
