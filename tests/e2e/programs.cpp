#include "programs.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace corvel::test {

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// fork + exec with XDG_CONFIG_HOME set and the given descriptors as 0, 1 and 2.
pid_t spawn(const std::string& program, const std::vector<std::string>& args, const temp_home& home, int in,
            int out, int err)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
        for (const auto& [name, value] : home.variables())
            ::setenv(name.c_str(), value.c_str(), 1);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

int open_file(const fs::path& p, int flags) { return ::open(p.c_str(), flags | O_CLOEXEC, 0600); }

}  // namespace

temp_home::temp_home()
{
    static std::atomic<int> count{0};
    path_ = fs::temp_directory_path() /
            ("corvel-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

temp_home::~temp_home()
{
    std::error_code ec;
    fs::remove_all(path_, ec);
}

vmodule::vmodule(const temp_home& home, const std::vector<std::string>& options)
{
    static std::atomic<int> count{0};
    log_ = home.path() / ("vmodule-" + std::to_string(count++) + ".log");
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
        return;
    const int null_in = open_file("/dev/null", O_RDONLY);
    const int err = open_file(log_, O_WRONLY | O_CREAT | O_TRUNC);
    pid_ = spawn(CORVEL_VMODULE_PROGRAM, options, home, null_in, pipe_fds[1], err);
    ::close(pipe_fds[1]);
    ::close(null_in);
    ::close(err);
    // The first line of its output is the device.
    std::string line;
    for (;;) {
        pollfd p{pipe_fds[0], POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            break;
        char c;
        if (::read(pipe_fds[0], &c, 1) != 1 || c == '\n')
            break;
        line += c;
    }
    ::close(pipe_fds[0]);
    device_ = line;
}

vmodule::~vmodule()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::string vmodule::log() const { return slurp(log_); }

namespace {

// Waits (at most 30 s) until the file holds `text`.
bool wait_for_text(const std::filesystem::path& file, const std::string& text)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (slurp(file).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace

bool vmodule::wait_for_log(const std::string& text) const { return wait_for_text(log_, text); }

corvel_process::corvel_process(const temp_home& home, const std::vector<std::string>& args, const std::string& input)
    : corvel_process(home, args, STREAMS{input, {}, {}})
{
}

corvel_process::corvel_process(const temp_home& home, const std::vector<std::string>& args, const STREAMS& streams)
    : corvel_process(home, args, streams, {})
{
}

corvel_process::corvel_process(const temp_home& home, const std::vector<std::string>& args, const STREAMS& streams,
                               const std::vector<std::string>& wrapper)
{
    static std::atomic<int> count{0};
    const std::string n = std::to_string(count++);
    out_ = home.path() / ("corvel-" + n + ".out");
    err_ = home.path() / ("corvel-" + n + ".err");
    in_ = home.path() / ("corvel-" + n + ".in");
    std::ofstream(in_, std::ios::binary) << streams.input;
    const int in = open_file(streams.input_path.empty() ? in_ : std::filesystem::path(streams.input_path), O_RDONLY);
    const int out = streams.output_path.empty() ? open_file(out_, O_WRONLY | O_CREAT | O_TRUNC)
                                                : open_file(streams.output_path, O_WRONLY);
    const int err = open_file(err_, O_WRONLY | O_CREAT | O_TRUNC);
    if (wrapper.empty()) {
        pid_ = spawn(CORVEL_PROGRAM, args, home, in, out, err);
    } else {
        std::vector<std::string> wrapped(wrapper.begin() + 1, wrapper.end());
        wrapped.push_back(CORVEL_PROGRAM);
        wrapped.insert(wrapped.end(), args.begin(), args.end());
        pid_ = spawn(wrapper.front(), wrapped, home, in, out, err);
    }
    ::close(in);
    ::close(out);
    ::close(err);
}

corvel_process::~corvel_process()
{
    if (!done_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void corvel_process::send_signal(int number)
{
    if (!done_ && pid_ > 0)
        ::kill(pid_, number);
}

RUN corvel_process::wait()
{
    if (done_)
        return result_;
    done_ = true;
    int status = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pid_t r = 0;
    while ((r = ::waitpid(pid_, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() > give_up) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result_.status = (r == pid_ && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    result_.out = slurp(out_);
    result_.err = slurp(err_);
    return result_;
}

bool corvel_process::wait_for_stderr(const std::string& text) const { return wait_for_text(err_, text); }

RUN run_corvel(const temp_home& home, const std::vector<std::string>& args, const std::string& input)
{
    return corvel_process(home, args, input).wait();
}

RUN run_corvel(const temp_home& home, const std::vector<std::string>& args, const STREAMS& streams)
{
    return corvel_process(home, args, streams).wait();
}

}  // namespace corvel::test
