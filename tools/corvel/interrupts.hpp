// Ctrl-C (SIGINT), SIGTERM and SIGHUP while corvel talks to the module: the signal ends the
// running command through the event loop, so that the port is closed and its lock removed,
// an upgrade can say where it left the module, and the exit status is 128 + the signal's
// number. A second signal of the same kind ends the program at once.
//
// On Windows the console's events stand for the signals (SetConsoleCtrlHandler): Ctrl-C and
// Ctrl-Break are SIGINT (2), closing the console window is SIGHUP (1), logging off and shutting
// down are SIGTERM (15); the exit statuses are the same. The platform's part:
// interrupts_posix.cpp, interrupts_windows.cpp.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <string>

namespace corvel::cli {

class interrupt_watch : public QObject {
    Q_OBJECT
public:
    // `on_signal` runs in the event loop with the signal's number.
    explicit interrupt_watch(std::function<void(int)> on_signal);
    ~interrupt_watch() override;
    interrupt_watch(const interrupt_watch&) = delete;
    interrupt_watch& operator=(const interrupt_watch&) = delete;

private:
    void on_readable();

    std::function<void(int)> on_signal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// How a stop is named in the message that reports it: "SIGINT", "Ctrl-C".
std::string stop_signal_text(int number);

}  // namespace corvel::cli
