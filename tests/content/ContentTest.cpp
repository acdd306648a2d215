/*
 * Checks the content the program embeds: task and example pictures, the answer key, the two
 * sounds, the icon and the item bank edition. Pictures are checked twice, once byte by byte
 * against the GIF layout and once after Qt decodes them, and some resources are compared with the
 * files under HOKC_RES_DIR. The answer key tests start from the committed key text, break it one
 * way per case and require ParseAnswerKey to refuse it with an exact message. Le and Shaded are
 * helpers that several tests share.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <functional>
#include <map>
#include <set>

#include "content/Content.h"

namespace hokc {
namespace {

// Reads an unsigned little-endian integer of `bytes` bytes starting at `at`, shifting in from the
// highest byte down. For example, the bytes 0x14 0x03 give 0x0314, which is 788. Callers must make
// sure the array holds at + bytes bytes.
std::uint32_t Le(const QByteArray& b, int at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    }
    return v;
}

// Tasks 24 and 25 are the only ones whose pictures use the 128-entry grey palette and the 793x562
// size. Every other task uses the 4-entry black and white format at 788x556.
bool Shaded(int task) {
    return task == 24 || task == 25;
}

// The byte layout the program's pictures must have, read straight from the file.
TEST(ContentPictures, EveryTaskHasItsExactGifFormat) {
    // Offsets follow the GIF layout: 6 signature bytes, then width, height, flags, background and
    // aspect, so the global colour table starts at byte 13.
    for (int task = 1; task <= TaskCount; ++task) {
        SCOPED_TRACE(task);
        const QByteArray gif = Content::TaskPictureBytes(task);
        ASSERT_GT(gif.size(), 800);
        EXPECT_LT(gif.size(), 30 * 1024);
        const int entries = Shaded(task) ? 128 : 4;
        EXPECT_EQ(gif.left(6), Shaded(task) ? QByteArray("GIF87a") : QByteArray("GIF89a"));
        EXPECT_EQ(Le(gif, 6, 2), Shaded(task) ? 793u : 788u);
        EXPECT_EQ(Le(gif, 8, 2), Shaded(task) ? 562u : 556u);
        // global table flag, colour resolution (2 or 5 bits), table size
        EXPECT_EQ(static_cast<std::uint8_t>(gif[10]), Shaded(task) ? 0xC6 : 0x91);
        EXPECT_EQ(gif[11], 0);  // background index
        EXPECT_EQ(gif[12], 0);  // aspect ratio
        const int table = 13;
        // Grey entry i has all three channels equal to 2*i, so the 128 entries run 0, 2, ... 254.
        if (Shaded(task)) {
            for (int i = 0; i < entries; ++i) {
                const auto grey = static_cast<std::uint8_t>(gif[table + 3 * i]);
                EXPECT_EQ(grey, 2 * i);
                EXPECT_EQ(gif[table + 3 * i + 1], gif[table + 3 * i]);
                EXPECT_EQ(gif[table + 3 * i + 2], gif[table + 3 * i]);
            }
        } else {
            EXPECT_EQ(gif.mid(table, 12), QByteArray::fromHex("000000ffffffffffff000000"));
        }
        // The next block starts after the table, at 13 + 3*4 = 25 for the plain pictures and at 13
        // + 3*128 = 397 for the shaded ones.
        int at = table + 3 * entries;
        if (!Shaded(task)) {
            // one graphic control extension: transparent flag, delay 0, transparent index 2
            EXPECT_EQ(gif.mid(at, 8), QByteArray::fromHex("21f90401000002"
                                                          "00"));
            at += 8;
        }
        ASSERT_EQ(gif[at], ',');  // the one image, at 0,0, full size, no local table
        // The left and top offsets are read together as one four-byte zero. Width and height must
        // repeat the screen size from bytes 6 and 8.
        EXPECT_EQ(Le(gif, at + 1, 4), 0u);
        EXPECT_EQ(Le(gif, at + 5, 2), Le(gif, 6, 2));
        EXPECT_EQ(Le(gif, at + 7, 2), Le(gif, 8, 2));
        EXPECT_EQ(gif[at + 9], 0);
        EXPECT_EQ(gif[at + 10], Shaded(task) ? 7 : 2);  // LZW minimum code size
        // The file must end with the trailer byte, so nothing may follow the image data.
        EXPECT_EQ(gif.back(), ';');
    }
}

// Decoding must give the header's size, an opaque near-white top-left corner and only opaque
// greys, so the transparency declared for the plain pictures never shows in a decoded pixel.
TEST(ContentPictures, EveryTaskDecodesAtItsSizeWithAnOpaqueWhiteBackground) {
    for (int task = 1; task <= TaskCount; ++task) {
        SCOPED_TRACE(task);
        const QImage image = Content::TaskPicture(task);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), Shaded(task) ? QSize(793, 562) : QSize(788, 556));
        const QRgb corner = image.pixel(0, 0);
        EXPECT_EQ(qAlpha(corner), 255);
        EXPECT_GE(qRed(corner), 250);
        // Palette kind: pure black and white, or several grey levels; never transparent.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        std::set<QRgb> colours;
        for (int y = 0; y < argb.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            colours.insert(line, line + argb.width());
        }
        for (QRgb c : colours) {
            EXPECT_EQ(qAlpha(c), 255);
            EXPECT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c));
        }
        EXPECT_TRUE(colours.count(qRgb(0, 0, 0)));
        if (Shaded(task)) {
            EXPECT_GE(colours.size(), 4u);
        } else {
            // The plain pictures must use exactly two colours after decoding.
            EXPECT_EQ(colours, (std::set<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}));
        }
    }
}

TEST(ContentPictures, EmbeddedFilesAreTheCommittedOnes) {
    // Proves the resources of the static library reached this executable without any
    // initialisation call, and that they are the files under res/.
    for (int task : {1, 24, 25, 60}) {
        // File names are the task number padded to two digits, so task 1 reads 01.gif.
        QFile file(QStringLiteral(HOKC_RES_DIR "/tasks/%1.gif").arg(task, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(Content::TaskPictureBytes(task), file.readAll());
    }
}

TEST(ContentPictures, TaskOutsideTheRangeIsAProgrammingError) {
    for (int task : {0, 61, -1}) {
        // In debug builds the call must abort with a message matching the text. In release builds
        // the block runs instead and the call must return an empty array.
        EXPECT_DEBUG_DEATH(
            {
                const QByteArray b = Content::TaskPictureBytes(task);
                EXPECT_TRUE(b.isEmpty());
            },
            "task out of 1..60");
    }
}

// The example picture shares the plain task format, so its extension also starts at byte 25, but
// it declares a different transparent index and has its own size.
TEST(ContentPictures, ExampleIsTheWorkedExampleFormat) {
    const QByteArray gif = Content::ExamplePictureBytes();
    ASSERT_GT(gif.size(), 100);
    EXPECT_EQ(gif.left(6), QByteArray("GIF89a"));
    EXPECT_EQ(static_cast<std::uint8_t>(gif[10]), 0x91);
    EXPECT_EQ(gif.mid(13, 12), QByteArray::fromHex("000000ffffffffffff000000"));
    EXPECT_EQ(gif.mid(25, 8), QByteArray::fromHex("21f9040100000100"));  // transparent index 1
    const QImage image = Content::ExamplePicture();
    EXPECT_EQ(image.size(), QSize(385, 280));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
}

// Tasks 1-24 offer six options and tasks 25-60 offer eight. In the first part each of the six
// options must be the answer exactly four times (6 x 4 = 24). In the second part each of the eight
// options must be the answer four or five times, covering 36 tasks. No option may be the answer to
// three tasks in a row.
TEST(ContentKey, EmbeddedKeyIsBalancedAndComplete) {
    const auto result = Content::LoadAnswerKey();
    ASSERT_TRUE(result.Key.has_value()) << result.Error.toStdString();
    EXPECT_TRUE(result.Error.isEmpty());
    std::map<int, int> first, second;
    for (int task = 1; task <= TaskCount; ++task) {
        const int e = result.Key->Entry(task);
        ASSERT_GE(e, 1);
        ASSERT_LE(e, OptionCount(task));
        (task <= 24 ? first : second)[e]++;
        if (task >= 3) {
            EXPECT_FALSE(e == result.Key->Entry(task - 1) && e == result.Key->Entry(task - 2))
                << "three in a row ending at task " << task;
        }
    }
    EXPECT_EQ(first.size(), 6u);
    for (const auto& [option, n] : first)
        EXPECT_EQ(n, 4) << option;
    EXPECT_EQ(second.size(), 8u);
    for (const auto& [option, n] : second) {
        EXPECT_GE(n, 4) << option;
        EXPECT_LE(n, 5) << option;
    }
}

// Returns the committed key as tokens. simplified() collapses every run of whitespace to one space
// and trims the ends, so split gives one entry per task.
QList<QByteArray> GoodEntries() {
    QFile file(QStringLiteral(HOKC_RES_DIR "/key.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().simplified().split(' ');
}

// Each case starts from the good key and changes it so that one rule fails. It then expects
// ParseAnswerKey to return no key together with that rule's exact message. Task and entry numbers
// in the messages count from 1, so e[2] is task 3.
TEST(ContentKey, BrokenKeysAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        std::function<void(QList<QByteArray>&)> breakIt;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"59 entries", [](auto& e) { e.removeLast(); }, "answer key: 59 entries, 60 expected"},
        {"61 entries", [](auto& e) { e.append("1"); }, "answer key: 61 entries, 60 expected"},
        {"empty", [](auto& e) { e.clear(); }, "answer key: 0 entries, 60 expected"},
        {"7 on task 3", [](auto& e) { e[2] = "7"; },
         "answer key: task 3 has option 7, but only 1..6 exist"},
        {"9 on task 30", [](auto& e) { e[29] = "9"; },
         "answer key: task 30 has option 9, but only 1..8 exist"},
        {"0 on task 1", [](auto& e) { e[0] = "0"; },
         "answer key: task 1 has option 0, but only 1..6 exist"},
        {"not a number", [](auto& e) { e[11] = "x"; },
         "answer key: entry 12 (\"x\") is not a number"},
        {"option 6 missing in 1-24",
         [](auto& e) {
             // Turning every 6 in tasks 1-24 into 1 keeps the entry count and the ranges valid, so
             // only the check that every option occurs can fire.
             for (int i = 0; i < 24; ++i) {
                 if (e[i] == "6")
                     e[i] = "1";
             }
         },
         "answer key: option 6 is never the answer in tasks 1-24"},
        {"option 8 missing in 25-60",
         [](auto& e) {
             for (int i = 24; i < 60; ++i) {
                 if (e[i] == "8")
                     e[i] = "2";
             }
         },
         "answer key: option 8 is never the answer in tasks 25-60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QByteArray> entries = GoodEntries();
        c.breakIt(entries);
        const auto result = Content::ParseAnswerKey(entries.join('\n'));
        EXPECT_FALSE(result.Key.has_value());
        EXPECT_EQ(result.Error.toStdString(), c.error);
    }
}

// Leading CR LF and spaces, and a tab, space, CR and LF after each entry, must all act as
// separators, and the last entry must still land on task 60.
TEST(ContentKey, AnyWhitespaceSeparatesEntries) {
    const QList<QByteArray> entries = GoodEntries();
    QByteArray text = "\r\n  ";
    for (const QByteArray& e : entries)
        text += e + "\t \r\n";
    const auto result = Content::ParseAnswerKey(text);
    ASSERT_TRUE(result.Key.has_value()) << result.Error.toStdString();
    EXPECT_EQ(result.Key->Entry(60), entries[59].toInt());
}

// Sound names are matched without regard to case. Each match yields a qrc URL whose path, prefixed
// with ':', names an existing resource.
TEST(ContentSounds, NamesMatchWithoutRegardToCase) {
    for (const char* name : {"ID_start", "ID_START", "id_Start", "ID_Finish", "id_finish"}) {
        SCOPED_TRACE(name);
        const QUrl url = Content::SoundUrl(QString::fromLatin1(name));
        ASSERT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), QStringLiteral("qrc"));
        EXPECT_TRUE(QFile::exists(QLatin1Char(':') + url.path()));
        EXPECT_FALSE(Content::SoundBytes(QString::fromLatin1(name)).isEmpty());
    }
    // A bare prefix, an extra character, a word without the prefix, another suffix or an empty
    // name is not a match, and each gives an empty URL and empty bytes.
    for (const char* name : {"", "ID_", "ID_STARTX", "start", "ID_other"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Content::SoundUrl(QString::fromLatin1(name)).isEmpty());
        EXPECT_TRUE(Content::SoundBytes(QString::fromLatin1(name)).isEmpty());
    }
    // The two names must select different sound data.
    EXPECT_NE(Content::SoundBytes(u"ID_start"), Content::SoundBytes(u"ID_Finish"));
}

// Reads the 44-byte WAV header at fixed offsets, so the data chunk must follow the fmt chunk
// directly.
TEST(ContentSounds, BothArePlainPcmWaveOfAboutTwoSeconds) {
    for (const char* name : {"ID_start", "ID_Finish"}) {
        SCOPED_TRACE(name);
        const QByteArray wav = Content::SoundBytes(QString::fromLatin1(name));
        ASSERT_GE(wav.size(), 44);
        EXPECT_EQ(wav.left(4), QByteArray("RIFF"));
        // The RIFF size counts every byte after the first 8.
        EXPECT_EQ(Le(wav, 4, 4), static_cast<std::uint32_t>(wav.size() - 8));
        EXPECT_EQ(wav.mid(8, 8), QByteArray("WAVEfmt "));
        EXPECT_EQ(Le(wav, 20, 2), 1u);      // PCM
        EXPECT_EQ(Le(wav, 22, 2), 1u);      // mono
        EXPECT_EQ(Le(wav, 24, 4), 22050u);  // samples per second
        const std::uint32_t bits = Le(wav, 34, 2);
        EXPECT_TRUE(bits == 8 || bits == 16);
        EXPECT_EQ(wav.mid(36, 4), QByteArray("data"));
        // Duration is data bytes divided by bytes per second. For example, a 16-bit sound of 2 s
        // holds 22050 * 2 * 2 = 88200 bytes.
        const double seconds = Le(wav, 40, 4) / (22050.0 * bits / 8);
        EXPECT_GT(seconds, 1.5);
        EXPECT_LT(seconds, 2.5);
    }
}

// The icon must list every size from 32 to 256, and asking for 256x256 must return a pixmap of
// exactly that size.
TEST(ContentIcon, IconComesInEverySize) {
    const QImage small = Content::IconImage();
    EXPECT_EQ(small.size(), QSize(32, 32));
    const QIcon icon = Content::ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (int s : {32, 48, 64, 128, 256}) {
        EXPECT_TRUE(sizes.contains(QSize(s, s))) << s;
    }
    EXPECT_EQ(icon.pixmap(QSize(256, 256)).size(), QSize(256, 256));
}

TEST(ContentBank, EditionIsTheOneItemsJsonNames) {
    QFile file(QStringLiteral(HOKC_RES_DIR "/items.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject bank = QJsonDocument::fromJson(file.readAll()).object();
    // A missing or non-integer edition field reads as 1, so BankEdition must then be 1 as well.
    EXPECT_EQ(Content::BankEdition(), bank.value(QLatin1String("edition")).toInt(1));
    EXPECT_GE(Content::BankEdition(), 1);
}

}  // namespace
}  // namespace hokc
