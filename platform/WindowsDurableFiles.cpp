#include <windows.h>
// After <windows.h>, which they need.
#include <sddl.h>

#include <memory>

#include "platform/SystemDurableFiles.h"

namespace hokc {

namespace {

std::string ErrorText(DWORD error) {
    wchar_t* wide = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
    std::string text;
    if (length > 0 && wide) {
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, wide, int(length), nullptr, 0, nullptr, nullptr);
        if (bytes > 0) {
            text.resize(std::size_t(bytes));
            WideCharToMultiByte(CP_UTF8, 0, wide, int(length), text.data(), bytes, nullptr,
                                nullptr);
        }
    }
    if (wide)
        LocalFree(wide);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(error) : text;
}

DWORD Disposition(DurableFiles::Mode mode) {
    switch (mode) {
        case DurableFiles::Mode::CreateNew:
            return CREATE_NEW;
        case DurableFiles::Mode::Append:
            return OPEN_EXISTING;
        case DurableFiles::Mode::CreateOrAppend:
            return OPEN_ALWAYS;
        case DurableFiles::Mode::Replace:
            return CREATE_ALWAYS;
    }
    return OPEN_EXISTING;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : DWORD(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr))
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// What the program creates is the user's alone, as a 0600 file on Linux: a protected DACL (no
// entries inherited from the folder) with one entry, full access for the user the program runs
// as. Files that exist keep their access. Without the user's SID (which should not happen) the
// folder's inherited access applies, as before. A folder's entry is inherited by what others
// create in it (a spreadsheet saving the register anew), which would otherwise get no entry at
// all and be closed even to the user.
class OwnerOnly {
public:
    explicit OwnerOnly(bool inheritedByContents) {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[size > 0 ? size : 1]);
        wchar_t* sid = nullptr;
        if (size > 0 && GetTokenInformation(token, TokenUser, buffer.get(), size, &size) &&
            ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &sid)) {
            const std::wstring sddl =
                std::wstring(inheritedByContents ? L"D:P(A;OICI;FA;;;" : L"D:P(A;;FA;;;") + sid +
                L")";
            LocalFree(sid);
            if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                      &m_descriptor, nullptr))
                m_descriptor = nullptr;
        }
        CloseHandle(token);
        m_attributes.nLength = sizeof m_attributes;
        m_attributes.lpSecurityDescriptor = m_descriptor;
        m_attributes.bInheritHandle = FALSE;
    }
    ~OwnerOnly() {
        if (m_descriptor != nullptr)
            LocalFree(m_descriptor);
    }
    OwnerOnly(const OwnerOnly&) = delete;
    OwnerOnly& operator=(const OwnerOnly&) = delete;

    // For CreateFileW: used only when the call creates the file.
    SECURITY_ATTRIBUTES* Attributes() { return m_descriptor != nullptr ? &m_attributes : nullptr; }

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
    SECURITY_ATTRIBUTES m_attributes{};
};

// The lock is on one byte far beyond any data, so that it keeps other programs' locks out without
// blocking anybody's reads and writes (Windows byte-range locks are mandatory).
constexpr DWORD kLockOffsetHigh = 0x40000000;

bool SameFile(HANDLE handle, const std::filesystem::path& file) {
    const HANDLE named = CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    const bool same = GetFileInformationByHandle(handle, &a) &&
                      GetFileInformationByHandle(named, &b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                      a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(named);
    return same;
}

class WindowsLockedFile final : public LockedFile {
public:
    explicit WindowsLockedFile(HANDLE handle) : m_handle(handle) {}
    ~WindowsLockedFile() override { CloseHandle(m_handle); }  // the lock goes with the handle
    WindowsLockedFile(const WindowsLockedFile&) = delete;
    WindowsLockedFile& operator=(const WindowsLockedFile&) = delete;

    bool Size(std::uint64_t& size, std::string& error) override {
        LARGE_INTEGER value{};
        if (!GetFileSizeEx(m_handle, &value))
            return Failed(error);
        size = std::uint64_t(value.QuadPart);
        return true;
    }
    bool ReadAll(std::string& text, std::string& error) override {
        text.clear();
        LARGE_INTEGER start{};
        if (!SetFilePointerEx(m_handle, start, nullptr, FILE_BEGIN))
            return Failed(error);
        char buffer[65536];
        for (;;) {
            DWORD read = 0;
            if (!ReadFile(m_handle, buffer, sizeof buffer, &read, nullptr))
                return Failed(error);
            if (read == 0)
                return true;
            text.append(buffer, read);
        }
    }
    bool Append(std::span<const std::string_view> pieces, std::string& error) override {
        LARGE_INTEGER end{};
        if (!SetFilePointerEx(m_handle, end, nullptr, FILE_END))
            return Failed(error);
        for (std::string_view piece : pieces) {
            if (!WriteAll(m_handle, piece))
                return Failed(error);
        }
        return FlushFileBuffers(m_handle) || Failed(error);
    }
    bool Truncate(std::uint64_t length, std::string& error) override {
        LARGE_INTEGER at{};
        at.QuadPart = LONGLONG(length);
        return (SetFilePointerEx(m_handle, at, nullptr, FILE_BEGIN) && SetEndOfFile(m_handle) &&
                FlushFileBuffers(m_handle)) ||
               Failed(error);
    }

private:
    static bool Failed(std::string& error) {
        error = ErrorText(GetLastError());
        return false;
    }

    HANDLE m_handle;
};

class WindowsDurableFiles final : public DurableFiles {
public:
    Status Write(const std::filesystem::path& file, Mode mode,
                 std::span<const std::string_view> pieces, bool sync, std::string& error) override {
        // FILE_APPEND_DATA without FILE_WRITE_DATA makes every write go to the end of the file.
        const DWORD access = mode == Mode::Replace ? GENERIC_WRITE : FILE_APPEND_DATA | SYNCHRONIZE;
        const HANDLE handle =
            CreateFileW(file.c_str(), access, FILE_SHARE_READ, m_ownerOnly.Attributes(),
                        Disposition(mode), FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            if (mode == Mode::CreateNew &&
                (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS))
                return Status::Exists;
            error = ErrorText(code);
            return Status::Failed;
        }
        bool ok = true;
        for (std::string_view piece : pieces) {
            if (!WriteAll(handle, piece)) {
                ok = false;
                break;
            }
        }
        if (ok && sync && !FlushFileBuffers(handle))
            ok = false;
        if (!ok)
            error = ErrorText(GetLastError());
        CloseHandle(handle);
        return ok ? Status::Ok : Status::Failed;
    }

    Status Lock(const std::filesystem::path& file, LockMode mode,
                std::unique_ptr<LockedFile>& locked, std::string& error) override {
        locked.reset();
        const DWORD disposition = mode == LockMode::CreateNew      ? CREATE_NEW
                                  : mode == LockMode::OpenOrCreate ? OPEN_ALWAYS
                                                                   : OPEN_EXISTING;
        for (;;) {
            // Others may read, write, rename and remove it: only the lock keeps them out.
            const HANDLE handle =
                CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            m_ownerOnly.Attributes(), disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle == INVALID_HANDLE_VALUE) {
                const DWORD code = GetLastError();
                if (mode == LockMode::CreateNew &&
                    (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS))
                    return Status::Exists;
                if ((mode == LockMode::Open || mode == LockMode::TryOpen) &&
                    (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND))
                    return Status::Missing;
                error = ErrorText(code);
                // Another program holds it open without sharing writes (a spreadsheet): busy,
                // not broken; the caller tries again later.
                if (code == ERROR_SHARING_VIOLATION)
                    return Status::Busy;
                return Status::Failed;
            }
            OVERLAPPED where{};
            where.OffsetHigh = kLockOffsetHigh;
            const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK |
                                (mode == LockMode::TryOpen ? LOCKFILE_FAIL_IMMEDIATELY : 0);
            if (!LockFileEx(handle, flags, 0, 1, 0, &where)) {
                const DWORD code = GetLastError();
                CloseHandle(handle);
                if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
                    return Status::Busy;
                error = ErrorText(code);
                return Status::Failed;
            }
            if (mode == LockMode::CreateNew || SameFile(handle, file)) {
                locked = std::make_unique<WindowsLockedFile>(handle);
                return Status::Ok;
            }
            CloseHandle(handle);  // another file by now: lock the one the path names
        }
    }

    // A rename cannot take the place of a file that is open, even one opened with
    // FILE_SHARE_DELETE; ReplaceFileW can. When there is no file in the place, or ReplaceFileW
    // gave up after the old file had gone, a move finishes it.
    bool Replace(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::string& error) override {
        std::error_code ec;
        const std::filesystem::path source = std::filesystem::absolute(from, ec);
        const std::filesystem::path target = ec ? to : std::filesystem::absolute(to, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        if (ReplaceFileW(target.c_str(), source.c_str(), nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                         nullptr))
            return true;
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
            if (MoveFileExW(source.c_str(), target.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return true;
            code = GetLastError();
        }
        error = ErrorText(code);
        return false;
    }

    // NTFS journals its folder entries; there is nothing to flush.
    bool SyncFolder(const std::filesystem::path&, std::string&) override { return true; }

    bool CreateFolder(const std::filesystem::path& folder, std::string& error) override {
        std::error_code ec;
        if (std::filesystem::is_directory(folder, ec))
            return true;
        // The parents (Documents itself, normally there) keep the access they inherit.
        if (folder.has_parent_path())
            std::filesystem::create_directories(folder.parent_path(), ec);
        if (!CreateDirectoryW(folder.c_str(), m_ownerOnlyFolder.Attributes()) &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            error = ErrorText(GetLastError());
            return false;
        }
        return true;
    }

private:
    OwnerOnly m_ownerOnly{false};
    OwnerOnly m_ownerOnlyFolder{true};
};

}  // namespace

std::unique_ptr<DurableFiles> CreateSystemDurableFiles() {
    return std::make_unique<WindowsDurableFiles>();
}

}  // namespace hokc
