/*
 * Turns SIGTERM, SIGHUP and SIGINT on POSIX, and Qt's commit-data request and aboutToQuit on every
 * system, into calls of the stored close function. The signal handler only writes the signal
 * number as one byte into a non-blocking pipe. A QSocketNotifier on the pipe's read end then wakes
 * the Qt thread, which empties the pipe and calls close, so no Qt code runs inside the handler.
 */
#include "ShutdownSignals.h"

#include <QGuiApplication>

#include <cerrno>
#include <csignal>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#ifndef _WIN32
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace hokc {

#ifndef _WIN32
namespace {

// The signal handler only writes to this pipe; the window's thread reads it.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int signal) {
    const char byte = char(signal);
    // write() may change errno, and the code the signal interrupted may be about to read errno, so
    // the handler puts it back.
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace
#endif

ShutdownSignals::ShutdownSignals(std::function<void()> close, QObject* parent)
    : QObject(parent), m_close(std::move(close)) {
#ifndef _WIN32
    // Only an instance that finds no pipe yet creates it and installs the handlers. O_NONBLOCK
    // keeps a full pipe from blocking the handler, and keeps the drain loop below from blocking
    // the window's thread.
    if (g_signalPipe[0] < 0 && pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            char bytes[16];
            while (read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
            }
            m_close();
        });
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        // Once: a second signal ends the program at once, as a person pressing Ctrl+C twice means.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        for (const int signal : {SIGTERM, SIGHUP, SIGINT})
            sigaction(signal, &action, nullptr);
    }
#endif
#if QT_CONFIG(sessionmanager)
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { m_close(); });
#endif
    connect(qGuiApp, &QCoreApplication::aboutToQuit, this, [this] { m_close(); });
}

ShutdownSignals::~ShutdownSignals() {
#ifndef _WIN32
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        std::signal(signal, SIG_DFL);
#endif
}

}  // namespace hokc
