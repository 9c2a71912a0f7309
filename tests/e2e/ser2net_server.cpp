#include "ser2net_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace corvel::test {

namespace fs = std::filesystem;

namespace {

// A socket bound to a free port of 127.0.0.1 (kept open while more ports are chosen, so that
// they differ); -1 on failure.
int bind_free_port(std::uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Whether 127.0.0.1:port is listening, as /proc/net/tcp says (no connection is made: a
// connection would open the device behind it).
bool listening(std::uint16_t port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", unsigned{port});
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (local == wanted && state == "0A")
            return true;
    }
    return false;
}

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::uint16_t free_local_port()
{
    std::uint16_t port = 0;
    const int fd = bind_free_port(port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

ser2net_server::ser2net_server(const temp_home& home, const std::string& device, const std::string& line,
                               bool prompt)
    : home_(home.path()), line_(line), prompt_(prompt)
{
    static std::atomic<int> count{0};
    const std::string n = std::to_string(count++);
    config_ = home.path() / ("ser2net-" + n + ".yaml");
    log_ = home.path() / ("ser2net-" + n + ".log");
    // Another program may take a chosen port before ser2net binds it: then again with others.
    for (int attempt = 0; attempt < 3 && !start(device, true); ++attempt)
        stop();
}

bool ser2net_server::start_again(const std::string& device)
{
    stop();
    return start(device, false);
}

ser2net_server::~ser2net_server() { stop(); }

bool ser2net_server::start(const std::string& device, bool new_ports)
{
    if (new_ports) {
        int fds[3];
        for (int i = 0; i < 3; ++i)
            fds[i] = bind_free_port(ports_[i]);
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
        if (fds[0] < 0 || fds[1] < 0 || fds[2] < 0) {
            problem_ = "no free port on 127.0.0.1";
            return false;
        }
    }
    const std::string connector = "serialdev," + device + "," + line_ + ",local" +
                                  (prompt_ ? "\n  options:\n    chardelay-scale: 2\n    chardelay-min: 100" : "");
    std::ofstream(config_) << "connection: &rfc2217\n"
                           << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << ports_[0] << "\n"
                           << "  connector: " << connector << "\n"
                           << "connection: &raw\n"
                           << "  accepter: tcp,127.0.0.1," << ports_[1] << "\n"
                           << "  connector: " << connector << "\n"
                           << "connection: &telnet\n"
                           << "  accepter: telnet,tcp,127.0.0.1," << ports_[2] << "\n"
                           << "  connector: " << connector << "\n";
    const int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
        ::dup2(null_in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        // -n: in the foreground; -u: no UUCP lock files (the device is a test's pseudo-terminal).
        ::execl(SER2NET_PROGRAM, SER2NET_PROGRAM, "-n", "-u", "-c", config_.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(null_in);
    ::close(out);
    if (pid < 0) {
        problem_ = "cannot start " SER2NET_PROGRAM;
        return false;
    }
    pid_ = pid;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(listening(ports_[0]) && listening(ports_[1]) && listening(ports_[2]))) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            problem_ = SER2NET_PROGRAM " ended at once (is the package ser2net installed? scripts/deps installs it): " +
                       log();
            return false;
        }
        if (std::chrono::steady_clock::now() > give_up) {
            problem_ = "ser2net does not listen on its ports: " + log();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    problem_.clear();
    return true;
}

void ser2net_server::stop()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string ser2net_server::log() const { return slurp(log_); }

}  // namespace corvel::test
