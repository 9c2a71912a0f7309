// Stop signals on Windows: the console's events (SetConsoleCtrlHandler). The system calls the
// handler on a thread of its own; the event goes to the event loop as the signal it stands for.
// After a console's closing, logging off or a shutdown the system ends the process as soon as
// the handler returns, so the handler waits (at most 4.5 s of the 5 s the system grants) until
// the program has closed its ports and written what it had to.
#include "tools/corvel/interrupts.hpp"

#include <QMetaObject>

#include <windows.h>

#include <atomic>

namespace corvel::cli {

namespace {

constexpr int STOP_INTERRUPT = 2;   // SIGINT: Ctrl-C, Ctrl-Break
constexpr int STOP_HANGUP = 1;      // SIGHUP: the console window was closed
constexpr int STOP_TERMINATE = 15;  // SIGTERM: logging off, shutting down
constexpr DWORD ENDING_WAIT_MS = 4500;

std::function<void(int)> post_stop;  // hands a stop to the event loop
std::atomic<bool> stopping{false};
HANDLE finished = nullptr;           // set when the program has ended its work

BOOL WINAPI on_console_event(DWORD event)
{
    const int number = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? STOP_INTERRUPT
                       : event == CTRL_CLOSE_EVENT                          ? STOP_HANGUP
                                                                            : STOP_TERMINATE;
    if (stopping.exchange(true))
        return FALSE;  // the second stop: the system's own handling ends the program at once
    post_stop(number);
    if (number != STOP_INTERRUPT && finished != nullptr)
        ::WaitForSingleObject(finished, ENDING_WAIT_MS);
    return TRUE;
}

}  // namespace

interrupt_watch::interrupt_watch(std::function<void(int)> on_signal) : on_signal_(std::move(on_signal))
{
    finished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    post_stop = [this](int number) {
        QMetaObject::invokeMethod(
            this, [this, number] {
                if (on_signal_)
                    on_signal_(number);
            },
            Qt::QueuedConnection);
    };
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

interrupt_watch::~interrupt_watch()
{
    ::SetConsoleCtrlHandler(on_console_event, FALSE);
    if (finished != nullptr)
        ::SetEvent(finished);  // a handler waiting for the end may return: the work is done
}

void interrupt_watch::on_readable() {}

std::string stop_signal_text(int number)
{
    switch (number) {
    case STOP_INTERRUPT: return "Ctrl-C";
    case STOP_HANGUP: return "the console's closing";
    default: return "the end of the session";
    }
}

}  // namespace corvel::cli
