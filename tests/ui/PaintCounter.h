#pragma once

#include <QEvent>
#include <QObject>
#include <QString>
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
    std::map<QString, int> counts;
};

}  // namespace hokc::test
