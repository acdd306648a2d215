#pragma once

#include <QObject>

#include <functional>

namespace hokc {

// Ends the program the way closing its window does when the system asks it to end: SIGTERM, SIGHUP
// and SIGINT on POSIX (a logout, a shutdown, Ctrl+C), and on every system the session's end as Qt
// reports it (the commit-data request, then the quit). `close` closes the window: the writer
// drains, a running examination keeps its journal, the desktop is given back. A second signal of
// the same kind ends the program at once.
class ShutdownSignals final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShutdownSignals)

public:
    explicit ShutdownSignals(std::function<void()> close, QObject* parent = nullptr);
    ~ShutdownSignals() override;

private:
    std::function<void()> m_close;
};

}  // namespace hokc
