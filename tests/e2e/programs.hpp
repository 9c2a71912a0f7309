// Running the real programs for end-to-end tests: the virtual module in the background and
// corvel to completion, each with its own configuration folder (XDG_CONFIG_HOME).
#pragma once

#include <sys/types.h>

#include <csignal>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace corvel::test {

// A program's arguments; `with` gives them followed by more.
using ARGS = std::vector<std::string>;
inline ARGS with(ARGS first, const ARGS& more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}
// Whether `text` holds `part` (what a program printed, a file).
inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A temporary folder for one test, used as XDG_CONFIG_HOME; removed afterwards. Programs
// started for it also get the variables set with set_variable.
class temp_home {
public:
    temp_home();
    ~temp_home();
    temp_home(const temp_home&) = delete;
    temp_home& operator=(const temp_home&) = delete;
    const std::filesystem::path& path() const { return path_; }

    void set_variable(const std::string& name, const std::string& value) { variables_.emplace_back(name, value); }
    const std::vector<std::pair<std::string, std::string>>& variables() const { return variables_; }

private:
    std::filesystem::path path_;
    std::vector<std::pair<std::string, std::string>> variables_;
};

// corvel-vmodule with the given options, started at construction and stopped (SIGTERM) at
// destruction. Its standard error (the --verbose log) is kept in a file.
class vmodule {
public:
    vmodule(const temp_home& home, const std::vector<std::string>& options);
    ~vmodule();
    vmodule(const vmodule&) = delete;
    vmodule& operator=(const vmodule&) = delete;

    // The pseudo-terminal it answers on; empty when it did not start.
    const std::string& device() const { return device_; }
    // What it has written to standard error so far.
    std::string log() const;
    // Waits (at most 30 s) until its log holds `text`; false if it never does.
    bool wait_for_log(const std::string& text) const;

private:
    pid_t pid_ = -1;
    std::string device_;
    std::filesystem::path log_;
};

struct RUN {
    int status = -1;  // exit status, -1 when killed or not run
    std::string out;
    std::string err;
};

// Where corvel's standard input comes from and its standard output goes.
struct STREAMS {
    std::string input;        // the content of standard input (a regular file), unless
    std::string input_path;   // this file is opened as standard input instead (a device, a pipe)
    std::string output_path;  // standard output goes here instead of RUN::out
};

// Starts corvel with the arguments; run_corvel waits for it (killing it after 60 s).
class corvel_process {
public:
    corvel_process(const temp_home& home, const std::vector<std::string>& args, const std::string& input = {});
    corvel_process(const temp_home& home, const std::vector<std::string>& args, const STREAMS& streams);
    // corvel run by `wrapper`, a program with its options that runs the command it is given
    // (setpriv --reuid=... to run it as another user).
    corvel_process(const temp_home& home, const std::vector<std::string>& args, const STREAMS& streams,
                   const std::vector<std::string>& wrapper);
    ~corvel_process();
    corvel_process(const corvel_process&) = delete;
    corvel_process& operator=(const corvel_process&) = delete;
    RUN wait();
    void terminate() { send_signal(SIGTERM); }
    void send_signal(int number);
    pid_t pid() const { return pid_; }
    // Waits (at most 30 s) until its standard error holds `text`; false if it never does.
    bool wait_for_stderr(const std::string& text) const;

private:
    pid_t pid_ = -1;
    std::filesystem::path out_, err_, in_;
    bool done_ = false;
    RUN result_;
};

RUN run_corvel(const temp_home& home, const std::vector<std::string>& args, const std::string& input = {});
RUN run_corvel(const temp_home& home, const std::vector<std::string>& args, const STREAMS& streams);

}  // namespace corvel::test
