// On Windows the results folder follows the Documents known folder wherever the user or an
// administrator has redirected it (a second disk, a network share).
#include "platform/DocumentsFolder.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

namespace hokc {
namespace {

// The per-user key whose "Personal" value holds the Documents path; its type is REG_EXPAND_SZ, so
// the path may contain environment references.
constexpr wchar_t kShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// Redirects Documents (the "Personal" value) for the scope; the old value comes back after.
class RedirectedDocuments {
public:
    // If the key cannot be opened, m_key stays null: nothing is read or written, Set() reports
    // false, and the destructor does nothing.
    explicit RedirectedDocuments(const std::wstring& folder) {
        RegOpenKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &m_key);
        // The size is in bytes, not characters. On return it holds the length the query actually
        // wrote, which is kept in m_oldSize so the restore writes back exactly that many bytes.
        DWORD size = sizeof m_old;
        m_hadOld = m_key != nullptr &&
                   RegQueryValueExW(m_key, L"Personal", nullptr, &m_oldType,
                                    reinterpret_cast<BYTE*>(m_old), &size) == ERROR_SUCCESS;
        m_oldSize = size;
        // The length includes the terminating null. For example, a 10-character path is written as
        // (10 + 1) * 2 = 22 bytes.
        if (m_key != nullptr)
            m_set = RegSetValueExW(m_key, L"Personal", 0, REG_EXPAND_SZ,
                                   reinterpret_cast<const BYTE*>(folder.c_str()),
                                   DWORD((folder.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    // Puts back the old data with its original type and length. If there was no value before, the
    // value is deleted so that the key looks as it did.
    ~RedirectedDocuments() {
        if (m_key == nullptr)
            return;
        if (m_hadOld)
            RegSetValueExW(m_key, L"Personal", 0, m_oldType, reinterpret_cast<const BYTE*>(m_old),
                           m_oldSize);
        else
            RegDeleteValueW(m_key, L"Personal");
        RegCloseKey(m_key);
    }
    // Copying is deleted: two copies would restore and close the same key twice.
    RedirectedDocuments(const RedirectedDocuments&) = delete;
    RedirectedDocuments& operator=(const RedirectedDocuments&) = delete;
    bool Set() const { return m_set; }

private:
    HKEY m_key = nullptr;
    bool m_hadOld = false;
    bool m_set = false;
    DWORD m_oldType = REG_EXPAND_SZ;
    DWORD m_oldSize = 0;
    wchar_t m_old[1024] = {};
};

TEST(DocumentsFolder, FollowsTheRedirectedKnownFolder) {
    qunsetenv("XDG_DOCUMENTS_DIR");
    QTemporaryDir redirected;
    ASSERT_TRUE(redirected.isValid());
    // The non-Latin folder name checks that the path survives the conversion to a wide string and
    // back.
    const QString target =
        QDir::toNativeSeparators(redirected.path() + QStringLiteral("/Мои документы"));
    ASSERT_TRUE(QDir().mkpath(target));
    // This is read before the redirection so that it can be compared once the scope has restored
    // the registry.
    const QString before = DocumentsFolder();
    {
        RedirectedDocuments redirect(target.toStdWString());
        // A failing ASSERT returns from the test, but the destructor of this local still runs and
        // restores the value.
        ASSERT_TRUE(redirect.Set()) << "the registry could not be changed";
        // cleanPath and fromNativeSeparators on both sides keep separator and trailing-slash
        // differences from failing the comparison.
        EXPECT_EQ(QDir::cleanPath(DocumentsFolder()),
                  QDir::cleanPath(QDir::fromNativeSeparators(target)));
    }
    EXPECT_EQ(DocumentsFolder(), before) << "the old place comes back with the old value";
}

}  // namespace
}  // namespace hokc
