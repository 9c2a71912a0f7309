// Stop signals on Linux and other POSIX systems: a handler that writes the number into a pipe
// the event loop watches.
#include "tools/corvel/interrupts.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvel::cli {

namespace {

int signal_pipe[2] = {-1, -1};
const int WATCHED[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void on_stop_signal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t ignored = ::write(signal_pipe[1], &byte, 1);
    // The next signal of this kind ends the program, should the loop never get to it.
    ::signal(number, SIG_DFL);
    errno = saved;
}

}  // namespace

interrupt_watch::interrupt_watch(std::function<void(int)> on_signal) : on_signal_(std::move(on_signal))
{
    if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(signal_pipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &interrupt_watch::on_readable);
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : WATCHED)
        ::sigaction(number, &action, nullptr);
}

interrupt_watch::~interrupt_watch()
{
    for (const int number : WATCHED)
        ::signal(number, SIG_DFL);
    notifier_.reset();
    for (int& fd : signal_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void interrupt_watch::on_readable()
{
    unsigned char byte = 0;
    while (::read(signal_pipe[0], &byte, 1) == 1)
        if (on_signal_)
            on_signal_(byte);
}

std::string stop_signal_text(int number)
{
    const char* name = sigabbrev_np(number);
    return name != nullptr ? "SIG" + std::string(name) : "a signal";
}

}  // namespace corvel::cli
