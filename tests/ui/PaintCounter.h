#pragma once

#include <QEvent>
#include <QObject>
#include <QString>
#include <QTest>
#include <QWidget>
#include <map>

namespace hokc::test {

// Counts the paint events of every widget below a root.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* root) {
        for (QWidget* w : root->findChildren<QWidget*>())
            w->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++counts[watched->objectName()];
        return false;
    }
    int Count(const QString& name) const {
        const auto it = counts.find(name);
        return it == counts.end() ? 0 : it->second;
    }
    // Waits until the widget has been painted: a repaint comes when the event loop gets to it,
    // however long a busy machine makes that.
    bool WaitForPaint(const QString& name) const {
        return QTest::qWaitFor([&] { return Count(name) > 0; }, 600000);
    }
    std::map<QString, int> counts;
};

}  // namespace hokc::test
