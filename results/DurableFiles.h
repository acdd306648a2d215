#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace hokc {

// A file held open under an exclusive lock that other programs see (flock on POSIX, LockFileEx on
// Windows); the lock goes with the object. Writes through it reach stable storage before they
// return.
class LockedFile {
public:
    virtual ~LockedFile() = default;
    virtual bool Size(std::uint64_t& size, std::string& error) = 0;
    virtual bool ReadAll(std::string& text, std::string& error) = 0;
    // Writes the pieces at the end of the file and syncs it.
    virtual bool Append(std::span<const std::string_view> pieces, std::string& error) = 0;
    // Cuts the file to `length` bytes and syncs it.
    virtual bool Truncate(std::uint64_t length, std::string& error) = 0;
};

// The few file operations standard C++ lacks: a write that reaches stable storage, an exclusive
// create, a folder whose entries are made durable, and locks between programs. One implementation
// per operating system lives in platform/; tests put a fake in its place.
class DurableFiles {
public:
    enum class Mode {
        CreateNew,       // fails with Exists when the file is there
        Append,          // the file must exist (a removed file is noticed, not silently remade)
        CreateOrAppend,  //
        Replace,         // created or emptied
    };
    enum class LockMode {
        CreateNew,     // a new file; Exists when it is there
        OpenOrCreate,  // waits for the lock
        Open,          // Missing when the file is not there; waits for the lock
        TryOpen,       // Missing when the file is not there; Busy when another holds the lock
    };
    // Busy also, in any mode, when another program holds the file open without sharing writes
    // (on Windows, a spreadsheet that has it open): it may be written again later.
    enum class Status { Ok, Exists, Missing, Busy, Failed };

    virtual ~DurableFiles() = default;

    // Opens the file, writes each piece with one write at the end of the file, and with `sync`
    // flushes the file to stable storage before closing it. On failure `error` says why (UTF-8).
    virtual Status Write(const std::filesystem::path& file, Mode mode,
                         std::span<const std::string_view> pieces, bool sync,
                         std::string& error) = 0;
    // Puts the file `from` in the place of `to` (which need not exist), so that a crash at any
    // moment leaves the new file whole under one of the two names. `to` may be held open and
    // locked through a LockedFile (which then keeps the file that lost the name); `from` must not
    // be. SyncFolder makes the change durable.
    virtual bool Replace(const std::filesystem::path& from, const std::filesystem::path& to,
                         std::string& error) = 0;
    // Makes the folder's entries (files created, renamed, removed) durable.
    virtual bool SyncFolder(const std::filesystem::path& folder, std::string& error) = 0;
    // Creates the folder (and any missing parent) as the user's alone: owner-only permissions,
    // on Windows a DACL with one entry for the user. An existing folder is left as it is.
    virtual bool CreateFolder(const std::filesystem::path& folder, std::string& error) {
        std::error_code ec;
        if (std::filesystem::is_directory(folder, ec))
            return true;
        std::filesystem::create_directories(folder, ec);
        if (!ec)
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        return true;
    }
    // Opens the file and takes its exclusive lock. The lock is always on the file the path names
    // once it is held: a file renamed over or removed while this waited is not the one locked.
    virtual Status Lock(const std::filesystem::path& file, LockMode mode,
                        std::unique_ptr<LockedFile>& locked, std::string& error) = 0;
};

}  // namespace hokc
