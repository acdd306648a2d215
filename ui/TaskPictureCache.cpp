#include "ui/TaskPictureCache.h"

#include <QPainter>
#include <algorithm>

namespace hokc {

TaskPictureCache::TaskPictureCache(Source source, QSize size)
    : m_source(std::move(source)), m_size(size) {}

bool TaskPictureCache::IsPrepared(int task) const {
    return task >= 1 && task <= kTasks && m_prepared[std::size_t(task - 1)];
}

const QImage& TaskPictureCache::Compact(int task) {
    const std::size_t i = std::size_t(task - 1);
    if (!m_prepared[i]) {
        ++m_sourceCalls;
        m_compact[i] = MakeCompact(m_source ? m_source(task) : QImage());
        m_prepared[i] = true;
    }
    return m_compact[i];
}

QImage TaskPictureCache::MakeCompact(const QImage& picture) const {
    QImage opaque(m_size, QImage::Format_RGB32);
    opaque.fill(Qt::white);
    if (!picture.isNull()) {
        // Nearest-neighbour stretching keeps a two-colour picture two-coloured and is fast.
        QPainter p(&opaque);
        p.drawImage(QRect(QPoint(0, 0), m_size), picture);
    }

    bool twoColours = true;
    bool grey = true;
    for (int y = 0; y < opaque.height() && grey; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(opaque.constScanLine(y));
        for (int x = 0; x < opaque.width(); ++x) {
            const QRgb c = line[x] | 0xff000000u;
            if (c != 0xff000000u && c != 0xffffffffu) {
                twoColours = false;
                if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) {
                    grey = false;
                    break;
                }
            }
        }
    }
    if (twoColours)
        return opaque.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    if (grey)
        return opaque.convertToFormat(QImage::Format_Grayscale8);
    return opaque;
}

QImage TaskPictureCache::Display(int task) {
    if (task < 1 || task > kTasks)
        return {};
    auto hit = std::find_if(m_ready.begin(), m_ready.end(),
                            [task](const Ready& r) { return r.Task == task; });
    if (hit == m_ready.end()) {
        hit = m_ready.end() - 1;
        const QImage& compact = Compact(task);
        hit->Task = task;
        hit->Image = compact.format() == QImage::Format_RGB32
                         ? compact
                         : compact.convertToFormat(QImage::Format_RGB32);
    }
    std::rotate(m_ready.begin(), hit, hit + 1);
    return m_ready.front().Image;
}

void TaskPictureCache::Prefetch(int task) {
    if (task < 1 || task > kTasks)
        return;
    const bool ready = std::any_of(m_ready.begin(), m_ready.end(),
                                   [task](const Ready& r) { return r.Task == task; });
    if (ready)
        return;
    // Into the least recent slot, without pushing the shown picture out of the front.
    Ready& slot = m_ready.back();
    const QImage& compact = Compact(task);
    slot.Task = task;
    slot.Image = compact.format() == QImage::Format_RGB32
                     ? compact
                     : compact.convertToFormat(QImage::Format_RGB32);
    std::rotate(m_ready.begin() + 1, m_ready.end() - 1, m_ready.end());
}

bool TaskPictureCache::PrepareNext() {
    for (int task = 1; task <= kTasks; ++task) {
        if (!IsPrepared(task)) {
            Compact(task);
            return true;
        }
    }
    return false;
}

}  // namespace hokc
