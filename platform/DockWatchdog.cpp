/*
 * Keeps a helper process that restores docked windows and the user's keyboard once the main
 * process goes away. Start re-runs the same executable with a socket end and a display name in its
 * environment; in that child the static WatchdogEntry constructor sees the variable and runs
 * RunWatchdog before main, then exits. The parent sends newline-ended lines: hex window ids,
 * "release", or keyboard lines. When the socket closes, because the destructor ran or the parent
 * died, the watchdog maps the windows still listed and loads the keyboard again.
 */
#include "DockWatchdog.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace hokc {

namespace {

constexpr const char* kSocketVariable = "HOKC_DOCK_WATCHDOG_FD";
constexpr const char* kDisplayVariable = "HOKC_DOCK_WATCHDOG_DISPLAY";

constexpr const char* kKeyboardLine = "keyboard\t";
constexpr const char* kKeyboardRelease = "keyboard-release";

// E.g. "a\tb" gives {"a", "b"}, an empty text gives {""}, and a trailing tab gives an empty last
// field.
std::vector<std::string> SplitTabs(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab = text.find('\t'); tab != std::string::npos;
         tab = text.find('\t', start)) {
        fields.push_back(text.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(text.substr(start));
    return fields;
}

// Reads lines until the other end closes: a window id in hex, or "release" to forget them all;
// "keyboard" with the user's keyboard names, or "keyboard-release" to forget them. Then maps what
// is still listed and loads the user's keyboard again.
int RunWatchdog(int socket, const char* displayName) {
    // Ignoring these signals keeps the watchdog alive through a terminal's interrupt or hangup, so
    // it can still restore after the parent is gone.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        std::signal(signal, SIG_IGN);
    }
    std::vector<unsigned long> windows;
    std::optional<KeyboardNames> keyboard;
    std::string pending;
    char chunk[512];
    for (;;) {
        const ssize_t got = read(socket, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the other end closed; any other error also ends the loop and goes on to
        // restore.
        if (got <= 0) {
            break;
        }
        pending.append(chunk, static_cast<std::size_t>(got));
        // An unfinished last line stays in `pending` until the next chunk completes it.
        for (std::size_t end = pending.find('\n'); end != std::string::npos;
             end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line == "release") {
                windows.clear();
            } else if (line == kKeyboardRelease) {
                keyboard.reset();
            } else if (line.rfind(kKeyboardLine, 0) == 0) {
                const std::vector<std::string> fields =
                    SplitTabs(line.substr(std::strlen(kKeyboardLine)));
                // A keyboard line with any field count other than five is ignored.
                if (fields.size() == 5) {
                    keyboard = KeyboardNames{fields[0], fields[1], fields[2], fields[3], fields[4]};
                }
            } else if (!line.empty()) {
                // Ids are hex, e.g. "3a00007" becomes 0x3a00007; duplicates are kept.
                windows.push_back(std::strtoul(line.c_str(), nullptr, 16));
            }
        }
    }
    // With nothing left to restore, no display connection is opened.
    if (!windows.empty() || keyboard) {
        const X11Display display(displayName != nullptr ? displayName : "");
        display.MapDocks(windows);
        if (keyboard) {
            display.LoadKeyboard(*keyboard);
        }
    }
    return 0;
}

// Turns a process started by DockWatchdog::Start into the watchdog before anything else runs.
struct WatchdogEntry {
    WatchdogEntry() {
        const char* socket = std::getenv(kSocketVariable);
        if (socket == nullptr) {
            return;
        }
        // _exit ends the child here, so main never runs in it.
        _exit(RunWatchdog(std::atoi(socket), std::getenv(kDisplayVariable)));
    }
};
const WatchdogEntry gWatchdogEntry;

}  // namespace

// Closing the socket gives the watchdog end of file; waitpid then waits for it to restore and
// exit, retrying when interrupted.
DockWatchdog::~DockWatchdog() {
    if (m_socket >= 0) {
        close(m_socket);
    }
    if (m_pid > 0) {
        // It ends at once now that the socket is closed.
        while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

bool DockWatchdog::Start(const std::string& displayName) {
    // Once started, further calls do nothing.
    if (m_pid > 0) {
        return true;
    }
    int ends[2];
    // Close-on-exec keeps both ends out of any other program this process runs; the dup2 below
    // gives the child a copy without that flag.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return false;
    }
    // A descriptor dup2'd onto itself keeps its close-on-exec flag, so the child's number is
    // chosen to differ from ends[1].
    const int childEnd = ends[1] == 3 ? 4 : 3;

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // Inherited watchdog variables (the 18-character prefix) are dropped so only the fresh
        // values below reach the child.
        if (std::strncmp(*entry, "HOKC_DOCK_WATCHDOG", 18) != 0) {
            environment.emplace_back(*entry);
        }
    }
    environment.push_back(std::string(kSocketVariable) + "=" + std::to_string(childEnd));
    environment.push_back(std::string(kDisplayVariable) + "=" + displayName);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    char name[] = "hokc-dock-watchdog";
    char* argv[] = {name, nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], childEnd);
    // The child's standard input, output and error go to /dev/null.
    for (const int fd : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so that Ctrl+C in a terminal does not end it with us.
    posix_spawnattr_setpgroup(&attributes, 0);
    // The child starts with no signals blocked, whatever this process had blocked.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    // /proc/self/exe names this process's own executable on Linux.
    const int failed =
        posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent keeps only ends[0]; the child has its own copy at childEnd.
    close(ends[1]);
    if (failed != 0) {
        close(ends[0]);
        return false;
    }
    m_socket = ends[0];
    m_pid = pid;
    return true;
}

void DockWatchdog::Watch(const std::vector<unsigned long>& windows) {
    std::string text;
    // One hex line per id, e.g. 0x3a00007 becomes "3a00007\n"; the watchdog adds each to its list.
    for (const unsigned long window : windows) {
        char line[32];
        std::snprintf(line, sizeof line, "%lx\n", window);
        text += line;
    }
    Send(text);
}

void DockWatchdog::Release() {
    Send("release\n");
}

void DockWatchdog::WatchKeyboard(const KeyboardNames& names) {
    // Tab-separated; a tab inside a name changes the field count and the watchdog drops the line.
    Send(std::string(kKeyboardLine) + names.Rules + '\t' + names.Model + '\t' + names.Layout +
         '\t' + names.Variant + '\t' + names.Options + '\n');
}

void DockWatchdog::ReleaseKeyboard() {
    Send(std::string(kKeyboardRelease) + '\n');
}

// Does nothing before Start; loops over partial sends and gives up silently on error. MSG_NOSIGNAL
// keeps a vanished watchdog from raising SIGPIPE here.
void DockWatchdog::Send(const std::string& text) {
    if (m_socket < 0) {
        return;
    }
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = send(m_socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace hokc
