// One corvel run of a command on every port given (--port COM33 --port COM34): a session per
// port, all started at once and driven by one event loop, so that a port that is slow or
// silent does not hold the others. With one port the run is exactly the command on that port.
// With several, standard output is one JSON object keyed by port name, messages on standard
// error carry the port's name, and a summary line says which ports failed.
#pragma once

#include <QEventLoop>

#include <memory>
#include <vector>

#include "tools/corvel/cli_session.hpp"
#include "tools/corvel/commands.hpp"
#include "tools/corvel/options.hpp"
#include "tools/corvel/recordings.hpp"

namespace corvel::cli {

class fleet_run {
public:
    fleet_run(const COMMAND& command, const OPTIONS& options);
    ~fleet_run();
    fleet_run(const fleet_run&) = delete;
    fleet_run& operator=(const fleet_run&) = delete;

    // Runs the command on every port until each has ended, prints what they give and gives
    // the worst exit status among them (EXIT_USAGE when the output cannot be written).
    int exec();
    // Signal `number` arrived: every port's command ends with 128 + number.
    void interrupt(int number);

private:
    int refuse_one_device_twice() const;
    void ended();
    int print_output() const;
    void print_summary() const;
    bool several() const { return options_.ports.size() > 1; }

    const COMMAND& command_;
    const OPTIONS options_;
    std::vector<std::unique_ptr<cli_session>> sessions_;
    recordings recordings_;  // after the sessions: ends before them
    std::size_t running_ = 0;
    QEventLoop* loop_ = nullptr;
    int interrupted_ = 0;
};

}  // namespace corvel::cli
