#include "SoundPlayer.h"

#include <QSoundEffect>

namespace hokc {

SoundPlayer::SoundPlayer(std::function<QUrl(QStringView)> lookup) : m_lookup(std::move(lookup)) {}

SoundPlayer::~SoundPlayer() {
    qDeleteAll(m_effects);
}

void SoundPlayer::Play(const QString& name) {
    QSoundEffect* effect = m_effects.value(name);
    if (effect == nullptr) {
        const QUrl url = m_lookup ? m_lookup(name) : QUrl();
        if (url.isEmpty()) {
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

}  // namespace hokc
