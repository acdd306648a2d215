// The system's file operations the results rely on, on every system the program runs on: an
// exclusive create, appends to a file that must exist, a replace, synced writes, and the locks
// that keep two programs apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "platform/LockProbe.h"
#include "platform/SystemDurableFiles.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h.
#include <aclapi.h>
#include <sddl.h>
#endif

namespace hokc {
namespace {

namespace fs = std::filesystem;
using Status = DurableFiles::Status;

class SystemDurableFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder =
            fs::temp_directory_path() /
            ("hokc-durable-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    Status Write(const fs::path& file, DurableFiles::Mode mode, std::string_view text,
                 bool sync = true) {
        const std::string_view pieces[] = {text};
        m_error.clear();
        return m_files->Write(file, mode, pieces, sync, m_error);
    }
    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::unique_ptr<DurableFiles> m_files = CreateSystemDurableFiles();
    fs::path m_folder;
    std::string m_error;
};

TEST_F(SystemDurableFilesTest, CreateAppendReplace) {
    const fs::path file = m_folder / "отчёт 1.txt";
    EXPECT_EQ(Write(file, DurableFiles::Mode::CreateNew, "a\n"), Status::Ok) << m_error;
    EXPECT_EQ(Write(file, DurableFiles::Mode::CreateNew, "b\n"), Status::Exists);
    EXPECT_EQ(Write(file, DurableFiles::Mode::Append, "c\n", false), Status::Ok) << m_error;
    EXPECT_EQ(Write(file, DurableFiles::Mode::CreateOrAppend, "d\n"), Status::Ok) << m_error;
    EXPECT_EQ(Read(file), "a\nc\nd\n");
    EXPECT_EQ(Write(file, DurableFiles::Mode::Replace, "e\n"), Status::Ok) << m_error;
    EXPECT_EQ(Read(file), "e\n");
    // A file that went away is noticed, not silently made again.
    EXPECT_EQ(Write(m_folder / "gone.txt", DurableFiles::Mode::Append, "x"), Status::Failed);
    EXPECT_FALSE(m_error.empty());
    EXPECT_FALSE(fs::exists(m_folder / "gone.txt"));
    EXPECT_TRUE(m_files->SyncFolder(m_folder, m_error)) << m_error;
}

#ifdef _WIN32
// The access list of a file or folder as the system reads it back, in SDDL
// ("D:P(A;;FA;;;S-1-...)").
std::wstring AccessList(const fs::path& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return L"(unreadable)";
    wchar_t* text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                         DACL_SECURITY_INFORMATION, &text, nullptr);
    std::wstring list = text != nullptr ? text : L"";
    LocalFree(text);
    LocalFree(descriptor);
    return list;
}

std::wstring UserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    wchar_t* sid = nullptr;
    std::wstring result;
    if (GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
        result = sid;
        LocalFree(sid);
    }
    CloseHandle(token);
    return result;
}

// Whether the file system keeps the access lists given to its files: upstream Wine accepts a
// DACL and reports success, but gives back one made from the Unix permissions.
bool KeepsAccessLists(const fs::path& scratch, const std::wstring& sid) {
    std::ofstream(scratch) << "x";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring wanted = L"D:P(A;;FA;;;" + sid + L")";
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(wanted.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return false;
    PACL dacl = nullptr;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    std::wstring path = scratch.wstring();
    SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                          nullptr, dacl, nullptr);
    LocalFree(descriptor);
    const bool kept = AccessList(scratch) == wanted;
    fs::remove(scratch);
    return kept;
}
#endif

// The results folder and what the program writes into it are the user's alone; what others
// create in the folder (a spreadsheet saving the register anew) stays open to the user.
TEST_F(SystemDurableFilesTest, WhatTheProgramCreatesIsTheUsersAlone) {
    const fs::path folder = m_folder / "Documents" / "HOKC-Raven";
    ASSERT_TRUE(m_files->CreateFolder(folder, m_error)) << m_error;
    ASSERT_TRUE(m_files->CreateFolder(folder, m_error)) << "an existing folder: " << m_error;
    const fs::path report = folder / "отчёт.txt";
    ASSERT_EQ(Write(report, DurableFiles::Mode::CreateNew, "a\n"), Status::Ok) << m_error;
#ifdef _WIN32
    const std::wstring sid = UserSid();
    ASSERT_FALSE(sid.empty());
    if (!KeepsAccessLists(m_folder / "scratch.txt", sid))
        GTEST_SKIP() << "this file system does not keep access lists (upstream Wine): "
                        "nothing to read back";
    EXPECT_EQ(AccessList(folder), L"D:P(A;OICI;FA;;;" + sid + L")");
    EXPECT_EQ(AccessList(report), L"D:P(A;;FA;;;" + sid + L")");
    // Another program's file in the folder inherits the user's entry.
    std::ofstream(folder / "other.csv") << "x";
    EXPECT_EQ(Read(folder / "other.csv"), "x");
#else
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(report).permissions(), fs::perms::owner_read | fs::perms::owner_write);
#endif
}

TEST_F(SystemDurableFilesTest, ALockKeepsASecondHolderOutUntilItIsReleased) {
    const fs::path file = m_folder / "x.journal";
    std::unique_ptr<LockedFile> first;
    ASSERT_EQ(m_files->Lock(file, DurableFiles::LockMode::CreateNew, first, m_error), Status::Ok)
        << m_error;
    const std::string_view line[] = {"line\n"};
    ASSERT_TRUE(first->Append(line, m_error)) << m_error;
    // The desk's look at the lock sees it and leaves it with its holder.
    EXPECT_EQ(ProbeLock(file), LockState::Held);
    EXPECT_EQ(ProbeLock(m_folder / "none.journal"), LockState::Unknown);

    std::unique_ptr<LockedFile> second;
    EXPECT_EQ(m_files->Lock(file, DurableFiles::LockMode::TryOpen, second, m_error), Status::Busy);
    EXPECT_EQ(
        m_files->Lock(m_folder / "none.journal", DurableFiles::LockMode::TryOpen, second, m_error),
        Status::Missing);
    EXPECT_EQ(m_files->Lock(file, DurableFiles::LockMode::CreateNew, second, m_error),
              Status::Exists);
    first.reset();
    EXPECT_EQ(ProbeLock(file), LockState::Free);

    ASSERT_EQ(m_files->Lock(file, DurableFiles::LockMode::TryOpen, second, m_error), Status::Ok)
        << m_error;
    std::string text;
    ASSERT_TRUE(second->ReadAll(text, m_error)) << m_error;
    EXPECT_EQ(text, "line\n");
    ASSERT_TRUE(second->Truncate(2, m_error)) << m_error;
    std::uint64_t size = 0;
    ASSERT_TRUE(second->Size(size, m_error)) << m_error;
    EXPECT_EQ(size, 2u);
}

// The replace that upgrades a register: the register is held open and locked by this program while
// the new file takes its name.
TEST_F(SystemDurableFilesTest, AReplaceTakesTheNameOfAFileHeldOpenAndLocked) {
    const fs::path file = m_folder / "реестр.csv";
    const fs::path fresh = m_folder / "реестр.csv.new";
    std::unique_ptr<LockedFile> held;
    ASSERT_EQ(m_files->Lock(file, DurableFiles::LockMode::CreateNew, held, m_error), Status::Ok)
        << m_error;
    const std::string_view old[] = {"old\n"};
    ASSERT_TRUE(held->Append(old, m_error)) << m_error;
    ASSERT_EQ(Write(fresh, DurableFiles::Mode::CreateNew, "new\n"), Status::Ok) << m_error;
    ASSERT_TRUE(m_files->Replace(fresh, file, m_error)) << m_error;
    EXPECT_TRUE(m_files->SyncFolder(m_folder, m_error)) << m_error;
    EXPECT_EQ(Read(file), "new\n");
    EXPECT_FALSE(fs::exists(fresh));
    // The name is the new file's: its lock is free while the old file's is still held.
    std::unique_ptr<LockedFile> second;
    EXPECT_EQ(m_files->Lock(file, DurableFiles::LockMode::TryOpen, second, m_error), Status::Ok)
        << m_error;
    second.reset();
    held.reset();

    // Nothing in the place yet.
    fs::remove(file);
    ASSERT_EQ(Write(fresh, DurableFiles::Mode::CreateNew, "newer\n"), Status::Ok) << m_error;
    ASSERT_TRUE(m_files->Replace(fresh, file, m_error)) << m_error;
    EXPECT_EQ(Read(file), "newer\n");
    // Nothing to put there.
    m_error.clear();
    EXPECT_FALSE(m_files->Replace(m_folder / "none.csv", file, m_error));
    EXPECT_FALSE(m_error.empty());
    EXPECT_EQ(Read(file), "newer\n");
}

}  // namespace
}  // namespace hokc
