#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

#include "X11Display.h"

namespace hokc {

// A small process of its own that maps the hidden dock windows again, and gives the user's keyboard
// configuration back, when this process ends without doing so itself: SIGINT, SIGTERM, SIGKILL,
// a crash. It learns the windows through a
// socket and notices the end of this process by the socket closing. It is this same program,
// started again and turned into the watchdog before main() runs.
class DockWatchdog final {
public:
    DockWatchdog() = default;
    ~DockWatchdog();
    DockWatchdog(const DockWatchdog&) = delete;
    DockWatchdog& operator=(const DockWatchdog&) = delete;

    // Starts the watchdog for the X server `displayName` unless it runs already; false if it
    // cannot be started.
    bool Start(const std::string& displayName);
    // These windows are now hidden by us.
    void Watch(const std::vector<unsigned long>& windows);
    // The hidden windows are back: forget them.
    void Release();
    // The keyboard configuration is changed by us; `names` is the user's own.
    void WatchKeyboard(const KeyboardNames& names);
    // The user's keyboard configuration is back: forget it.
    void ReleaseKeyboard();

private:
    void Send(const std::string& text);

    int m_socket = -1;
    pid_t m_pid = -1;
};

}  // namespace hokc
