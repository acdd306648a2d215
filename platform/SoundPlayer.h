#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <functional>

class QSoundEffect;

namespace hokc {

// Plays the program's sounds by name: through Qt Multimedia, and on Windows through PlaySound from
// the WAVE data in memory. A name that cannot be found or a sound that cannot be played is skipped
// without a word.
class SoundPlayer final {
public:
    explicit SoundPlayer(std::function<QUrl(QStringView)> lookup);
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    void Play(const QString& name);

private:
    std::function<QUrl(QStringView)> m_lookup;
#ifdef _WIN32
    QByteArray ReadWave(const QString& name) const;
    QHash<QString, QByteArray> m_waves;  // PlaySound reads a sound while it plays
#else
    QHash<QString, QSoundEffect*> m_effects;
#endif
};

}  // namespace hokc
