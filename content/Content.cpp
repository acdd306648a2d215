/*
 * Loads the program's bundled Qt resources (task and example GIF pictures, two named sounds, the
 * icon set) and reads and checks the answer key. Every resource read goes through one helper that
 * yields empty data when a file cannot be opened, so callers get empty or null values rather than
 * errors. The answer key is parsed from whitespace-separated numbers and rejected with a message
 * on a wrong entry count, a non-number, an option outside the task's range, or an option never
 * used within a task range.
 */
#include "content/Content.h"

#include <QFile>
#include <QList>

#include <array>

namespace hokc {

namespace {

// Returns an empty array when the resource cannot be opened, so callers pass emptiness on instead
// of failing.
QByteArray ReadResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// Decodes as GIF only; empty or undecodable bytes give a null QImage.
QImage Decode(const QByteArray& bytes) {
    QImage image;
    image.loadFromData(bytes, "GIF");
    return image;
}

struct Sound {
    QStringView name;
    QStringView file;
};

constexpr std::array<Sound, 2> kSounds = {{
    {u"ID_START", u"start.wav"},
    {u"ID_FINISH", u"finish.wav"},
}};

// Linear, case-insensitive lookup, so "id_start" matches ID_START; unknown names give nullptr,
// which SoundUrl and SoundBytes turn into empty values.
const Sound* FindSound(QStringView name) {
    for (const Sound& s : kSounds) {
        if (name.compare(s.name, Qt::CaseInsensitive) == 0) {
            return &s;
        }
    }
    return nullptr;
}

constexpr int kIconSizes[] = {32, 48, 64, 128, 256};

// Each range of tasks offers its own option numbers: 1..6 on tasks 1-24, 1..8 on 25-60.
struct Range {
    int first;
    int last;
};
// The option check below reads each range's option count from its first task only.
constexpr std::array<Range, 2> kRanges = {{{1, 24}, {25, TaskCount}}};

}  // namespace

QByteArray Content::TaskPictureBytes(int task) {
    // The assert only fires in debug builds; release builds reach the check below and return an
    // empty array.
    Q_ASSERT_X(task >= 1 && task <= TaskCount, "Content::TaskPictureBytes", "task out of 1..60");
    if (task < 1 || task > TaskCount) {
        return {};
    }
    // The task number is zero-padded to two digits, e.g. task 7 reads ":/hokc/tasks/07.gif".
    return ReadResource(QStringLiteral(":/hokc/tasks/%1.gif").arg(task, 2, 10, QLatin1Char('0')));
}

QImage Content::TaskPicture(int task) {
    return Decode(TaskPictureBytes(task));
}

QByteArray Content::ExamplePictureBytes() {
    return ReadResource(QStringLiteral(":/hokc/example.gif"));
}

QImage Content::ExamplePicture() {
    return Decode(ExamplePictureBytes());
}

QUrl Content::SoundUrl(QStringView name) {
    const Sound* s = FindSound(name);
    // The qrc: URL names the same resource that SoundBytes reads by path.
    return s ? QUrl(QStringLiteral("qrc:/hokc/") + s->file.toString()) : QUrl();
}

QByteArray Content::SoundBytes(QStringView name) {
    const Sound* s = FindSound(name);
    return s ? ReadResource(QStringLiteral(":/hokc/") + s->file.toString()) : QByteArray();
}

QIcon Content::ProgramIcon() {
    QIcon icon;
    for (int size : kIconSizes) {
        icon.addFile(QStringLiteral(":/hokc/icon/icon-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

QImage Content::IconImage() {
    // Loads only the 32-pixel file, not the full set used by ProgramIcon.
    return QImage(QStringLiteral(":/hokc/icon/icon-32.png"));
}

Content::KeyResult Content::ParseAnswerKey(const QByteArray& text) {
    // simplified() trims the ends and turns every run of whitespace, newlines included, into one
    // space, so the key may be spread over any number of lines.
    const QList<QByteArray> entries = text.simplified().split(' ');
    // Splitting an empty string still yields one empty entry, so blank text is counted as 0
    // entries rather than 1.
    const qsizetype count = text.simplified().isEmpty() ? 0 : entries.size();
    if (count != TaskCount) {
        return {std::nullopt,
                QStringLiteral("answer key: %1 entries, %2 expected").arg(count).arg(TaskCount)};
    }
    std::array<std::uint8_t, TaskCount> values{};
    for (int task = 1; task <= TaskCount; ++task) {
        const QByteArray& entry = entries[task - 1];
        bool ok = false;
        const int option = entry.toInt(&ok);
        if (!ok) {
            return {std::nullopt, QStringLiteral("answer key: entry %1 (\"%2\") is not a number")
                                      .arg(task)
                                      .arg(QString::fromLatin1(entry.left(20)))};
        }
        // The allowed maximum comes from OptionCount for this task, so tasks in different ranges
        // accept different maxima.
        if (option < 1 || option > OptionCount(task)) {
            return {std::nullopt,
                    QStringLiteral("answer key: task %1 has option %2, but only 1..%3 exist")
                        .arg(task)
                        .arg(option)
                        .arg(OptionCount(task))};
        }
        values[static_cast<std::size_t>(task - 1)] = static_cast<std::uint8_t>(option);
    }
    // Each option of a range must be the answer to at least one task in that range; if no task in
    // the first range has answer 3, the key is rejected.
    for (const Range& r : kRanges) {
        for (int option = 1; option <= OptionCount(r.first); ++option) {
            bool used = false;
            for (int task = r.first; task <= r.last; ++task) {
                used = used || values[static_cast<std::size_t>(task - 1)] == option;
            }
            if (!used) {
                return {std::nullopt,
                        QStringLiteral("answer key: option %1 is never the answer in tasks %2-%3")
                            .arg(option)
                            .arg(r.first)
                            .arg(r.last)};
            }
        }
    }
    // On success the message is empty; every failure above returns an empty optional with a
    // message.
    return {AnswerKey(values), QString()};
}

Content::KeyResult Content::LoadAnswerKey() {
    // A missing key resource yields empty text, which fails as 0 entries.
    return ParseAnswerKey(ReadResource(QStringLiteral(":/hokc/key.txt")));
}

int Content::BankEdition() {
    return HOKC_BANK_EDITION;
}

}  // namespace hokc
