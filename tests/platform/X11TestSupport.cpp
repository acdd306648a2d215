/*
 * Starts and stops the child processes the X11 tests need: an Xvfb server on a display number it
 * picks itself, a one-off tool run against that display, and the probe program driven over pipes.
 * XvfbServer forks Xvfb with -displayfd and reads the number back from a pipe. ProbeProcess spawns
 * the probe with its standard input and output on pipes and waits for its "ready" line. After
 * that, Ask writes one command and ReadLine returns one reply line, keeping any surplus bytes for
 * the next call. Each child's environment is the test's own, rebuilt by EnvironmentWith, and each
 * destructor kills and reaps its child.
 */
#include "X11TestSupport.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX headers do not declare environ. It is the parent environment that EnvironmentWith copies
// for every child.
extern char** environ;

namespace hokc::test {

namespace {

// Generous: the machine may be busy with other builds; a healthy run answers at once.
// ctest's own timeout: a busy machine only takes longer.
constexpr int kAnswerTimeoutMs = 600000;

// Copies the parent environment, dropping every HOKC_DOCK_WATCHDOG entry and every entry whose
// "NAME=" prefix matches a setting, then appends the settings. For example, with {"DISPLAY=:5"},
// "DISPLAY=:0" is dropped but "DISPLAYX=1" is kept, because the prefix includes '='. A setting
// without '=' yields an empty prefix, which matches every entry.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& settings) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = text.rfind("HOKC_DOCK_WATCHDOG", 0) == 0;
        for (const std::string& setting : settings) {
            const std::string name = setting.substr(0, setting.find('=') + 1);
            replaced = replaced || text.rfind(name, 0) == 0;
        }
        if (!replaced) {
            result.push_back(text);
        }
    }
    result.insert(result.end(), settings.begin(), settings.end());
    return result;
}

// The pointers point into texts, so texts must outlive them and must not be resized. The trailing
// null is the terminator exec and spawn expect.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Retries only on EINTR; any other error ends the wait.
void WaitFor(pid_t pid, int* status) {
    while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

// An empty PATH component means the current directory. If PATH is unset, /usr/bin and /bin are
// searched. The result is the first executable candidate, or empty if none is found.
std::string FindExecutable(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// m_pid is positive only after a successful fork. Reaping after SIGTERM leaves no zombie behind.
XvfbServer::~XvfbServer() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        WaitFor(m_pid, nullptr);
    }
}

bool XvfbServer::Start(int width, int height, std::string* error) {
    const std::string xvfb = FindExecutable("Xvfb");
    if (xvfb.empty()) {
        *error = "Xvfb is not installed";
        return false;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        *error = "no pipe";
        return false;
    }
    // Xvfb writes the display number it chose to this descriptor.
    constexpr int kDisplayFd = 3;
    std::vector<std::string> arguments = {
        "Xvfb",      "-displayfd", std::to_string(kDisplayFd),
        "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
        "-nolisten", "tcp",        "-noreset"};
    std::vector<char*> argv = Pointers(arguments);
    // Forked by hand: the server must not outlive a test that dies (Xlib ends a process whose
    // server went away, and a crash skips every destructor). Only system calls after fork().
    m_pid = fork();
    if (m_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // When the write end already is descriptor 3, dup2 would do nothing and leave
        // close-on-exec set, so the flag is cleared by hand. Otherwise dup2 gives descriptor 3
        // without the flag.
        if (ends[1] == kDisplayFd) {
            fcntl(kDisplayFd, F_SETFD, 0);
        } else {
            dup2(ends[1], kDisplayFd);
        }
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(xvfb.c_str(), argv.data());
        // _exit skips atexit handlers and destructors in the forked copy.
        _exit(127);
    }
    const bool failed = m_pid < 0;
    // The parent drops its write end so that the read below sees end-of-file if Xvfb exits without
    // writing.
    close(ends[1]);
    if (failed) {
        close(ends[0]);
        m_pid = -1;
        *error = "Xvfb could not be started";
        return false;
    }
    std::string number;
    pollfd wait{ends[0], POLLIN, 0};
    // Reading stops at a newline, at end-of-file, or when poll times out or fails. Each poll waits
    // up to kAnswerTimeoutMs.
    while (number.find('\n') == std::string::npos && poll(&wait, 1, kAnswerTimeoutMs) > 0) {
        char chunk[16];
        const ssize_t got = read(ends[0], chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        number.append(chunk, static_cast<std::size_t>(got));
    }
    close(ends[0]);
    if (number.find('\n') == std::string::npos) {
        *error = "Xvfb gave no display number";
        return false;
    }
    // Appended: GCC 12 takes `":" + std::string&&` for an overlapping copy (-Wrestrict).
    m_display = ':';
    // For example, "5\n" becomes ":5".
    m_display += number.substr(0, number.find('\n'));
    return true;
}

// Searches PATH for argv[0]. Returns the exit code, or -1 when spawning fails or the tool was
// ended by a signal.
int RunOnDisplay(const std::string& display, const std::vector<std::string>& arguments) {
    std::vector<std::string> environment = EnvironmentWith({"DISPLAY=" + display});
    std::vector<char*> envp = Pointers(environment);
    // The copy exists because Pointers needs mutable strings.
    std::vector<std::string> copy = arguments;
    std::vector<char*> argv = Pointers(copy);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return -1;
    }
    int status = 0;
    WaitFor(pid, &status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The pipes are closed first, so a probe reading its input sees end-of-file. It is then killed
// regardless and reaped.
ProbeProcess::~ProbeProcess() {
    if (m_input >= 0) {
        close(m_input);
    }
    if (m_output >= 0) {
        close(m_output);
    }
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        WaitFor(m_pid, nullptr);
    }
}

bool ProbeProcess::Start(const std::string& display, std::string* error) {
    int toProbe[2];
    int fromProbe[2];
    if (pipe2(toProbe, O_CLOEXEC) != 0 || pipe2(fromProbe, O_CLOEXEC) != 0) {
        *error = "no pipe";
        return false;
    }
    std::vector<std::string> environment =
        EnvironmentWith({"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"});
    std::vector<char*> envp = Pointers(environment);
    std::vector<std::string> arguments = {HOKC_X11_PROBE};
    std::vector<char*> argv = Pointers(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicated descriptors 0 and 1 lose close-on-exec, so the probe keeps them, while the
    // original pipe ends close at exec.
    posix_spawn_file_actions_adddup2(&actions, toProbe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromProbe[1], 1);
    const int failed =
        posix_spawn(&m_pid, HOKC_X11_PROBE, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends so that ReadLine sees end-of-file when the probe exits.
    close(toProbe[0]);
    close(fromProbe[1]);
    m_input = toProbe[1];
    m_output = fromProbe[0];
    // The pipe descriptors stay stored even on failure; the destructor closes them.
    if (failed != 0) {
        m_pid = -1;
        *error = "the probe could not be started";
        return false;
    }
    const std::string greeting = ReadLine();
    if (greeting != "ready") {
        *error = "the probe said \"" + greeting + "\" instead of ready";
        return false;
    }
    return true;
}

// A short or failed write returns an empty answer, which callers compare against the reply they
// expect.
std::string ProbeProcess::Ask(const std::string& command) {
    const std::string line = command + "\n";
    if (write(m_input, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        return {};
    }
    return ReadLine();
}

// A single deadline bounds the whole wait across all polls. Bytes after the first newline stay in
// m_pending for the next call.
std::string ProbeProcess::ReadLine() {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    while (m_pending.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{m_output, POLLIN, 0};
        if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
            return {};
        }
        char chunk[256];
        const ssize_t got = read(m_output, chunk, sizeof chunk);
        if (got <= 0) {
            return {};
        }
        m_pending.append(chunk, static_cast<std::size_t>(got));
    }
    const std::size_t end = m_pending.find('\n');
    std::string line = m_pending.substr(0, end);
    m_pending.erase(0, end + 1);
    return line;
}

// Clearing m_pid keeps the destructor from signalling the reaped process. The result is true
// whether the probe died of the signal or handled it and exited.
bool ProbeProcess::KillAndWait(int signal) {
    if (m_pid <= 0 || kill(m_pid, signal) != 0) {
        return false;
    }
    int status = 0;
    WaitFor(m_pid, &status);
    m_pid = -1;
    return WIFSIGNALED(status) || WIFEXITED(status);
}

}  // namespace hokc::test
