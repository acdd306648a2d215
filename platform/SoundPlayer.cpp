#include "SoundPlayer.h"

#include <QFile>

#ifdef _WIN32
#include "Win32Calls.h"
#else
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSoundEffect>
#include <QThread>

#include <algorithm>
#endif

namespace hokc {

namespace {

// The file behind a qrc: or file: URL; empty for any other.
QString SoundFile(const QUrl& url) {
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    if (url.isLocalFile())
        return url.toLocalFile();
    return {};
}

}  // namespace

SoundPlayer::SoundPlayer(std::function<QUrl(QStringView)> lookup) : m_lookup(std::move(lookup)) {}

#ifdef _WIN32

SoundPlayer::~SoundPlayer() {
    // The sound being played reads from m_waves.
    win32::PlayWave(nullptr);
}

void SoundPlayer::Play(const QString& name) {
    auto found = m_waves.find(name);
    if (found == m_waves.end())
        found = m_waves.insert(name, ReadWave(name));
    if (!found->isEmpty())
        win32::PlayWave(found->constData());
}

QByteArray SoundPlayer::ReadWave(const QString& name) const {
    const QString path = SoundFile(m_lookup ? m_lookup(name) : QUrl());
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

#else

SoundPlayer::~SoundPlayer() {
    // At the end of the process Qt Multimedia's sample cache waits for its loading thread while
    // holding the lock that thread takes when a sound is decoded: a program closed while its
    // start sound was still loading hung there for good. The loading ends first.
    const auto loading = [this] {
        return std::any_of(m_effects.cbegin(), m_effects.cend(), [](const QSoundEffect* effect) {
            return effect->status() == QSoundEffect::Loading;
        });
    };
    const QDeadlineTimer deadline(std::chrono::seconds(10));
    while (QCoreApplication::instance() != nullptr && loading() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    qDeleteAll(m_effects);
}

void SoundPlayer::Play(const QString& name) {
    QSoundEffect* effect = m_effects.value(name);
    if (effect == nullptr) {
        const QUrl url = m_lookup ? m_lookup(name) : QUrl();
        // A missing file is skipped here, not handed to Qt: its loader thread would be started
        // for nothing, and a program ending while that thread still works leaks what it holds.
        const QString file = SoundFile(url);
        if (url.isEmpty() || (!file.isEmpty() && !QFile::exists(file))) {
            return;
        }
        // Kept for the life of the player: an effect stops when it is destroyed.
        effect = new QSoundEffect;
        effect->setSource(url);
        m_effects.insert(name, effect);
    }
    // A sound still loading plays as soon as it is ready.
    effect->play();
}

#endif

}  // namespace hokc
