#include "platform/DocumentsFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace hokc {
namespace {

// Sets an environment variable for the scope, or removes it; the old value comes back after.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<QString> value) : m_name(name) {
        if (qEnvironmentVariableIsSet(name))
            m_old = qEnvironmentVariable(name);
        if (value)
            qputenv(name, value->toUtf8());
        else
            qunsetenv(name);
    }
    ~ScopedVariable() {
        if (m_old)
            qputenv(m_name, m_old->toUtf8());
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<QString> m_old;
};

// The environment first (what a session or a start script says), then user-dirs.dirs, then
// ~/Documents; a relative path in the environment is no folder to write to.
TEST(DocumentsFolder, TheEnvironmentThenUserDirsThenTheHomeFolder) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString config = home.path() + QStringLiteral("/config");
    ASSERT_TRUE(QDir().mkpath(config));
    struct Case {
        const char* Name;
        std::optional<QString> Environment;
        bool UserDirs;
        QString Expected;
    };
    const Case cases[] = {
        {"environment", home.path() + QStringLiteral("/Документы/"), true,
         home.path() + QStringLiteral("/Документы")},
        {"user-dirs.dirs", std::nullopt, true, home.path() + QStringLiteral("/Papers")},
        {"relative in the environment", QStringLiteral("Docs"), true,
         home.path() + QStringLiteral("/Papers")},
        {"empty in the environment", QString(), false, home.path() + QStringLiteral("/Documents")},
        {"nothing", std::nullopt, false, home.path() + QStringLiteral("/Documents")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
        if (c.UserDirs) {
            ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
            dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
            dirs.close();
        } else {
            dirs.remove();
        }
        const ScopedVariable homeVariable("HOME", home.path());
        const ScopedVariable configHome("XDG_CONFIG_HOME", config);
        const ScopedVariable documents("XDG_DOCUMENTS_DIR", c.Environment);
        EXPECT_EQ(DocumentsFolder(), c.Expected);
    }
}

}  // namespace
}  // namespace hokc
