// port_holder (tests/e2e/port_holder.cpp) run as another program that holds a serial device:
// started at construction with its arguments (the device first), holding once it has said
// so, stopped with SIGTERM (it removes its lock file) at stop() or destruction.
#pragma once

#include <string>
#include <vector>

namespace corvel::test {

class port_holder_process {
public:
    port_holder_process(const char* program, const std::vector<std::string>& args);
    ~port_holder_process() { stop(); }
    port_holder_process(const port_holder_process&) = delete;
    port_holder_process& operator=(const port_holder_process&) = delete;

    // Stops it and waits for it to end; its exit status.
    int stop();
    bool holding() const { return holding_; }
    long pid() const { return pid_; }

private:
    int pid_ = -1;
    bool holding_ = false;
};

}  // namespace corvel::test
