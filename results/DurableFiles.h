#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace hokc {

// The few file operations standard C++ lacks: a write that reaches stable storage, an exclusive
// create, and a folder whose entries are made durable. One implementation per operating system
// lives in platform/; tests put a fake in its place.
class DurableFiles {
public:
    enum class Mode {
        CreateNew,       // fails with Exists when the file is there
        Append,          // the file must exist (a removed file is noticed, not silently remade)
        CreateOrAppend,  //
        Replace,         // created or emptied
    };
    enum class Status { Ok, Exists, Failed };

    virtual ~DurableFiles() = default;

    // Opens the file, writes each piece with one write at the end of the file, and with `sync`
    // flushes the file to stable storage before closing it. On failure `error` says why (UTF-8).
    virtual Status Write(const std::filesystem::path& file, Mode mode,
                         std::span<const std::string_view> pieces, bool sync,
                         std::string& error) = 0;
    // Makes the folder's entries (files created, renamed, removed) durable.
    virtual bool SyncFolder(const std::filesystem::path& folder, std::string& error) = 0;
};

}  // namespace hokc
