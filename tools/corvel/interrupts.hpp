// Ctrl-C (SIGINT), SIGTERM and SIGHUP while corvel talks to the module: the signal ends the
// running command through the event loop, so that the port is closed and its lock removed,
// an upgrade can say where it left the module, and the exit status is 128 + the signal's
// number. A second signal of the same kind ends the program at once.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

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

}  // namespace corvel::cli
