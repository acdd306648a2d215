#pragma once

#include <QImage>
#include <QSize>
#include <array>
#include <functional>

namespace hokc {

// The task pictures as the test screen shows them: stretched to the picture area, opaque on
// white. Each task's picture is asked of the source once and kept compact (one bit a pixel for a
// two-colour picture, one byte for a grey one); the few last shown are also kept ready to draw.
class TaskPictureCache final {
public:
    using Source = std::function<QImage(int task)>;
    static constexpr int kTasks = 60;

    TaskPictureCache(Source source, QSize size);
    TaskPictureCache(const TaskPictureCache&) = delete;
    TaskPictureCache& operator=(const TaskPictureCache&) = delete;

    // Task 1..60, ready to draw (32-bit, the area's size).
    QImage Display(int task);
    // Makes the task's picture ready to draw ahead of its showing.
    void Prefetch(int task);
    // Prepares the compact form of the next task not yet prepared; false once all are.
    bool PrepareNext();
    bool IsPrepared(int task) const;
    int SourceCalls() const { return m_sourceCalls; }

private:
    struct Ready {
        int Task = 0;
        QImage Image;
    };
    const QImage& Compact(int task);
    QImage MakeCompact(const QImage& picture) const;
    void MakeReady(Ready& slot, int task);
    // The same pixels as QImage::convertToFormat(Format_RGB32), faster for the compact formats.
    static void ExpandToRgb32(const QImage& compact, QImage& out);

    Source m_source;
    QSize m_size;
    std::array<QImage, kTasks> m_compact{};
    std::array<bool, kTasks> m_prepared{};
    std::array<Ready, 3> m_ready{};  // most recent first
    int m_sourceCalls = 0;
};

}  // namespace hokc
