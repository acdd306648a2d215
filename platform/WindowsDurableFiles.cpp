#include <windows.h>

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

class WindowsDurableFiles final : public DurableFiles {
public:
    Status Write(const std::filesystem::path& file, Mode mode,
                 std::span<const std::string_view> pieces, bool sync, std::string& error) override {
        // FILE_APPEND_DATA without FILE_WRITE_DATA makes every write go to the end of the file.
        const DWORD access = mode == Mode::Replace ? GENERIC_WRITE : FILE_APPEND_DATA | SYNCHRONIZE;
        const HANDLE handle = CreateFileW(file.c_str(), access, FILE_SHARE_READ, nullptr,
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

    // NTFS journals its folder entries; there is nothing to flush.
    bool SyncFolder(const std::filesystem::path&, std::string&) override { return true; }
};

}  // namespace

std::unique_ptr<DurableFiles> CreateSystemDurableFiles() {
    return std::make_unique<WindowsDurableFiles>();
}

}  // namespace hokc
