#include "module_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace corvel::test {

module_process::module_process(const std::vector<std::string>& options,
                               const std::vector<std::pair<std::string, std::string>>& environment)
{
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
        return;
    char errors_name[] = "/tmp/vmodule-stderr-XXXXXX";
    const int errors_fd = mkstemp(errors_name);
    errors_path_ = errors_fd >= 0 ? errors_name : "";
    std::vector<std::string> args{CORVEL_VMODULE_PROGRAM};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a crashed test
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        dup2(pipe_fds[1], STDOUT_FILENO);
        if (errors_fd >= 0)
            dup2(errors_fd, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipe_fds[1]);
    if (errors_fd >= 0)
        close(errors_fd);
    out_ = pipe_fds[0];
    if (pid_ < 0)
        return;

    // The first line of its output is the device path.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string line;
    while (std::chrono::steady_clock::now() < limit) {
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c = 0;
        if (read(out_, &c, 1) != 1)
            break;
        if (c == '\n') {
            device_ = line;
            break;
        }
        line += c;
    }
}

int module_process::stop()
{
    if (pid_ <= 0)
        return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    const pid_t done = waitpid(pid_, &status, 0);
    pid_ = -1;
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void module_process::kill_now()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string module_process::errors() const
{
    std::ifstream in(errors_path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

module_process::~module_process()
{
    stop();
    if (out_ >= 0)
        close(out_);
    if (!errors_path_.empty())
        unlink(errors_path_.c_str());
}

}  // namespace corvel::test
