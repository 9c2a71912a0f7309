// Runs the real corvel-vmodule program for a test: starts it with the given options and
// environment, reads the device path it prints first, keeps what it writes to standard
// error, and stops it with SIGTERM.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace corvel::test {

class module_process {
public:
    explicit module_process(const std::vector<std::string>& options,
                            const std::vector<std::pair<std::string, std::string>>& environment = {});
    ~module_process();
    module_process(const module_process&) = delete;
    module_process& operator=(const module_process&) = delete;

    // The pseudo-terminal the module answers on; empty when it did not start.
    const std::string& device() const { return device_; }

    // Sends SIGTERM (or SIGKILL, which leaves its link behind) and waits; gives the exit
    // status, or -1 when it did not exit normally.
    int stop();
    void kill_now();

    // What it has written to standard error so far.
    std::string errors() const;

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string device_;
    std::string errors_path_;
};

}  // namespace corvel::test
