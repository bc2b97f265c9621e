#include "platform/TerminationSignals.h"

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace scrivlet {

namespace {

// How long the main thread has to end the program the way Quit does once a signal came; a main
// thread busy past it (reading a large file, say) is not waited for.
constexpr auto gracePeriod = std::chrono::milliseconds(800);

// The write end of the pipe a signal handler may touch (only write() is safe there), and the
// watchdog's own pipe.
int signalPipe[2] = {-1, -1};
int watchdogPipe[2] = {-1, -1};

void noteSignal(int signal)
{
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    [[maybe_unused]] const ssize_t woken = ::write(watchdogPipe[1], &byte, 1);
}

// Waits for the first signal, gives the main thread its grace period, then ends the process
// whatever it is doing. Every store writes atomically, so nothing is left half written.
void watchOverTheEnd()
{
    char signal = 0;
    while (::read(watchdogPipe[0], &signal, 1) < 0 && errno == EINTR) { }
    std::this_thread::sleep_for(gracePeriod);
    ::_exit(128 + int(signal));
}

} // namespace

void handleTerminationSignals(QObject* context, std::function<void()> handler)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0 || ::pipe2(watchdogPipe, O_CLOEXEC) != 0)
        return;
    std::thread(watchOverTheEnd).detach();
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handler = std::move(handler)] {
        char byte;
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
        handler();
    });
    struct sigaction action
    {
    };
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

} // namespace scrivlet
