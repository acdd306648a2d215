#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// A near miss shows the answer's own pattern, neither another variant nor turned nor scaled, from
// another place: only its phase (or its place in a gradient) gives it away. The opening texture
// items must have none, and they come in slowly after that.
TEST(ItemBank, NearMissPatchesComeInSlowlyOverTheTextureItems) {
    QFile file(QStringLiteral(HOKC_RES_DIR "/items.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray items = QJsonDocument::fromJson(file.readAll()).object()[u"items"].toArray();
    ASSERT_EQ(items.size(), 60);
    const int limit[12] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 5, 5, 5};
    for (int task = 1; task <= 12; ++task) {
        SCOPED_TRACE(task);
        const QJsonObject item = items[task - 1].toObject();
        ASSERT_EQ(item[u"series"].toString(), QStringLiteral("texture"));
        const QJsonArray options = item[u"options"].toArray();
        const int answer = item[u"answer"].toInt();
        int near = 0;
        for (int i = 1; i <= options.size(); ++i) {
            const QJsonObject o = options[i - 1].toObject();
            const bool plain =
                o[u"var"].toInt() == 0 && o[u"tf"].toInt() == 0 && o[u"sc"].toInt(100) == 100;
            if (i != answer && plain)
                ++near;
        }
        EXPECT_LE(near, limit[task - 1]);
    }
}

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
