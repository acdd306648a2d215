#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace hokc::test {

// The full path of an executable found on PATH, or empty.
std::string FindExecutable(const std::string& name);

// An Xvfb server of the test's own on a free display.
class XvfbServer final {
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // False with a reason when it could not start.
    bool Start(int width, int height, std::string* error);
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// Runs a program to its end with DISPLAY set; its exit status, or -1.
int RunOnDisplay(const std::string& display, const std::vector<std::string>& arguments);

// The platform probe (X11Probe.cpp) on the xcb platform of `display`, driven line by line.
class ProbeProcess final {
public:
    ProbeProcess() = default;
    ~ProbeProcess();
    ProbeProcess(const ProbeProcess&) = delete;
    ProbeProcess& operator=(const ProbeProcess&) = delete;

    // Starts it and waits for its "ready".
    bool Start(const std::string& display, std::string* error);
    // Sends a command and returns the answer line ("" when none came).
    std::string Ask(const std::string& command);
    std::string ReadLine();
    // Sends the signal and waits for the end; true when the signal ended it (or it exited).
    bool KillAndWait(int signal);

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_pending;
};

}  // namespace hokc::test
