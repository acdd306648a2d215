/*
 * Prepares each task's picture once, stretched onto white at the cache's size, and stores it
 * compact. Compact holds the pictures, and MakeCompact picks for each one-bit, grey-byte or full
 * 32-bit storage. Display and Prefetch keep three 32-bit Ready slots ordered most recent first and
 * refill the least recent on a miss. MakeReady and ExpandToRgb32 turn a compact picture back into
 * 32-bit pixels for drawing. PrepareNext lets an idle loop fill the compact forms one task per
 * call.
 */
#include "ui/TaskPictureCache.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

namespace hokc {

TaskPictureCache::TaskPictureCache(Source source, QSize size)
    : m_source(std::move(source)), m_size(size) {}

bool TaskPictureCache::IsPrepared(int task) const {
    return task >= 1 && task <= kTasks && m_prepared[std::size_t(task - 1)];
}

// Takes tasks 1..kTasks with no range check; Display, Prefetch and PrepareNext check first. The
// count and the prepared flag rise even when there is no source, and then the task's picture is
// plain white.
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

    // Once a pixel is not grey it is not black or white either, so the loop stops as soon as grey
    // is false.
    bool twoColours = true;
    bool grey = true;
    for (int y = 0; y < opaque.height() && grey; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(opaque.constScanLine(y));
        for (int x = 0; x < opaque.width(); ++x) {
            // Forcing the alpha byte to full means only the colour decides, e.g. a pixel
            // 0xff808080 is grey but not two-coloured.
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
    if (grey) {
        // Every pixel has red = green = blue: the grey level is any one of them. Qt's own
        // conversion weighs the three channels through a colour transform, several times slower.
        QImage levels(opaque.size(), QImage::Format_Grayscale8);
        for (int y = 0; y < opaque.height(); ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(opaque.constScanLine(y));
            uchar* out = levels.scanLine(y);
            for (int x = 0; x < opaque.width(); ++x)
                out[x] = static_cast<uchar>(qRed(in[x]));
        }
        return levels;
    }
    return opaque;
}

QImage TaskPictureCache::Display(int task) {
    if (task < 1 || task > kTasks)
        return {};
    auto hit = std::find_if(m_ready.begin(), m_ready.end(),
                            [task](const Ready& r) { return r.Task == task; });
    // On a miss the least recent slot is overwritten.
    if (hit == m_ready.end()) {
        hit = m_ready.end() - 1;
        MakeReady(*hit, task);
    }
    // Moves the hit slot to the front and keeps the others in order, e.g. slots [A, B, C] with C
    // hit become [C, A, B].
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
    MakeReady(m_ready.back(), task);
    // The refilled back slot moves to second place, e.g. [A, B, C] with C refilled as D becomes
    // [A, D, B].
    std::rotate(m_ready.begin() + 1, m_ready.end() - 1, m_ready.end());
}

void TaskPictureCache::MakeReady(Ready& slot, int task) {
    const QImage& compact = Compact(task);
    slot.Task = task;
    // A 32-bit or empty compact picture is shared with the slot as it is, with no conversion.
    if (compact.format() == QImage::Format_RGB32 || compact.isNull()) {
        slot.Image = compact;
        return;
    }
    // The slot's own buffer is reused when nobody else holds it: no new 1.8 MB to fault in.
    if (slot.Image.size() != compact.size() || slot.Image.format() != QImage::Format_RGB32 ||
        !slot.Image.isDetached()) {
        // A fresh buffer is made when the slot's image is shared with another QImage, such as the
        // copy Display handed out, so that copy keeps its pixels.
        slot.Image = QImage(compact.size(), QImage::Format_RGB32);
    }
    ExpandToRgb32(compact, slot.Image);
}

void TaskPictureCache::ExpandToRgb32(const QImage& compact, QImage& out) {
    const int width = compact.width();
    if (compact.format() == QImage::Format_Mono) {
        // Eight pixels at a time, from a table of every byte's eight colours.
        const QList<QRgb> colours = compact.colorTable();
        // A missing table entry falls back to black for bit 0 and white for bit 1, and alpha is
        // forced to full in both.
        const QRgb zero = 0xff000000u | (colours.size() > 0 ? colours[0] : 0u);
        const QRgb one = 0xff000000u | (colours.size() > 1 ? colours[1] : 0xffffffu);
        std::array<std::array<QRgb, 8>, 256> expand{};
        for (int byte = 0; byte < 256; ++byte) {
            for (int bit = 0; bit < 8; ++bit)
                expand[std::size_t(byte)][std::size_t(bit)] = (byte >> (7 - bit)) & 1 ? one : zero;
        }
        for (int y = 0; y < compact.height(); ++y) {
            const uchar* in = compact.constScanLine(y);
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            int x = 0;
            for (; x + 8 <= width; x += 8)
                std::memcpy(line + x, expand[in[x / 8]].data(), sizeof(QRgb) * 8);
            // Finishes a width that is not a multiple of eight, e.g. a width of 793 leaves one
            // pixel, bit 0 of byte 99.
            for (; x < width; ++x)
                line[x] = expand[in[x / 8]][std::size_t(x % 8)];
        }
    } else if (compact.format() == QImage::Format_Grayscale8) {
        for (int y = 0; y < compact.height(); ++y) {
            const uchar* in = compact.constScanLine(y);
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = 0xff000000u | 0x010101u * in[x];
        }
    } else {
        out = compact.convertToFormat(QImage::Format_RGB32);
    }
}

bool TaskPictureCache::PrepareNext() {
    // Scans from task 1 on every call and prepares at most one task, so an idle loop spreads the
    // work over 60 turns.
    for (int task = 1; task <= kTasks; ++task) {
        if (!IsPrepared(task)) {
            Compact(task);
            return true;
        }
    }
    return false;
}

}  // namespace hokc
