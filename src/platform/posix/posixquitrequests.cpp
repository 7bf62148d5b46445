#include "platform/quitrequests.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kavnir::platform {

namespace {

constexpr std::array quitSignals{SIGTERM, SIGINT, SIGHUP};

// Written by the handler, so it is a plain int that nothing else changes after set-up.
volatile std::sig_atomic_t writeEnd = -1;

void onQuitSignal(int)
{
    const int savedErrno = errno;
    const char byte = 'q';
    // Non-blocking: when the pipe is full, a request is already waiting to be read.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

int install()
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    writeEnd = ends[1];
    struct sigaction action
    {
    };
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : quitSignals)
        ::sigaction(signal, &action, nullptr);
    return ends[0];
}

} // namespace

int quitRequestDescriptor()
{
    static const int readEnd = install();
    return readEnd;
}

bool takeQuitRequests(int descriptor)
{
    bool any = false;
    char bytes[16];
    for (;;) {
        const ssize_t count = ::read(descriptor, bytes, sizeof bytes);
        if (count > 0) {
            any = true;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        return any;
    }
}

} // namespace kavnir::platform
