#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

#include "core/AnswerKey.h"

namespace hokc {

// The test material embedded in the program: the 60 task pictures, the answer key, the example
// picture of the instruction, the two sounds and the icon. Everything is read-only.
class Content final {
public:
    // task 1..60; anything else is a programming error (asserts in debug, empty in release)
    static QByteArray TaskPictureBytes(int task);
    static QImage TaskPicture(int task);
    static QByteArray ExamplePictureBytes();
    static QImage ExamplePicture();

    // "ID_start" and "ID_Finish", matched without regard to case; empty when unknown.
    static QUrl SoundUrl(QStringView name);
    static QByteArray SoundBytes(QStringView name);

    static QIcon ProgramIcon();
    static QImage IconImage();  // 32 x 32

    struct KeyResult {
        std::optional<AnswerKey> Key;
        QString Error;
    };
    // 60 whitespace-separated numbers, entry n within 1..OptionCount(n), and every option number
    // of each range the answer somewhere; otherwise Error says what is wrong.
    static KeyResult ParseAnswerKey(const QByteArray& text);
    static KeyResult LoadAnswerKey();

    // The edition of the item bank ("edition" in items.json; 1 where the file names none), so
    // that results can say which pictures and key an examination used.
    static int BankEdition();
};

}  // namespace hokc
