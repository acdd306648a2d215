#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

#ifdef HOKC_ITEMGEN
QString RunItemgen(const QStringList& args, int* exitCode) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(HOKC_ITEMGEN), args);
    p.waitForFinished(240000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

QStringList FilesUnder(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

TEST(ItemBank, CommittedBankPassesEveryGate) {
    int code = 0;
    const QString out =
        RunItemgen({QStringLiteral("validate"), QStringLiteral(HOKC_RES_DIR)}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("60 of 60 items pass"))) << out.toStdString();
}

TEST(ItemBank, RegeneratingReproducesTheCommittedFilesByteForByte) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int code = 0;
    const QString out = RunItemgen({QStringLiteral("generate"), dir.path()}, &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    const QStringList made = FilesUnder(dir.path());
    EXPECT_EQ(made, FilesUnder(QStringLiteral(HOKC_RES_DIR)));
    for (const QString& name : made) {
        SCOPED_TRACE(name.toStdString());
        QFile a(dir.filePath(name));
        QFile b(QStringLiteral(HOKC_RES_DIR "/") + name);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly));
        ASSERT_TRUE(b.open(QIODevice::ReadOnly));
        EXPECT_TRUE(a.readAll() == b.readAll());
    }
}
#else
TEST(ItemBank, NeedsTheGenerator) {
    GTEST_SKIP() << "built without tools/itemgen";
}
#endif

}  // namespace
