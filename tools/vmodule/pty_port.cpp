#include "tools/vmodule/pty_port.hpp"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "tools/vmodule/line_model.hpp"

namespace corvel {

void sleep_until(std::chrono::steady_clock::time_point when)
{
    // steady_clock is CLOCK_MONOTONIC on this platform.
    const auto since = when.time_since_epoch();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(secs.count());
    ts.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs).count());
    if (ts.tv_sec < 0)
        return;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

std::optional<pty_port> pty_port::open(std::string& error)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0) {
        error = std::string("posix_openpt: ") + std::strerror(errno);
        return std::nullopt;
    }
    char name[128] = {};
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        error = std::string("pseudo-terminal set-up: ") + std::strerror(errno);
        ::close(master);
        return std::nullopt;
    }
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        error = std::string("open ") + name + ": " + std::strerror(errno);
        ::close(master);
        return std::nullopt;
    }
    termios t{};
    if (tcgetattr(slave, &t) == 0) {
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        tcsetattr(slave, TCSANOW, &t);
    }
    return pty_port(master, slave, name);
}

pty_port::pty_port(int master, int slave, std::string path) : master_(master), slave_(slave), slave_path_(std::move(path))
{
}

pty_port::pty_port(pty_port&& other) noexcept
    : master_(std::exchange(other.master_, -1)), slave_(std::exchange(other.slave_, -1)),
      slave_path_(std::move(other.slave_path_))
{
}

pty_port::~pty_port()
{
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

LINE_SETTINGS pty_port::tool_line() const { return read_line_settings(master_); }

void pty_port::write_now(const std::uint8_t* data, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(master_, data, n);
        if (w > 0) {
            data += w;
            n -= static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && errno == EAGAIN) {
            pollfd p{master_, POLLOUT, 0};
            if (poll(&p, 1, 50) > 0)
                continue;
        }
        return;  // nobody reads the line: the rest is lost
    }
}

std::size_t pty_port::write_available(const std::uint8_t* data, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(master_, data + done, n - done);
        if (w > 0)
            done += static_cast<std::size_t>(w);
        else if (!(w < 0 && errno == EINTR))
            break;
    }
    return done;
}

long pty_port::wait_and_read(std::optional<clock::time_point> deadline, const sigset_t& wait_mask,
                             std::uint8_t* buffer, std::size_t size)
{
    timespec wait{};
    timespec* timeout = nullptr;
    if (deadline) {
        const auto left = std::max(clock::duration::zero(), *deadline - clock::now());
        const auto secs = std::chrono::duration_cast<std::chrono::seconds>(left);
        wait.tv_sec = static_cast<time_t>(secs.count());
        wait.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(left - secs).count());
        timeout = &wait;
    }
    pollfd p{master_, POLLIN, 0};
    const int ready = ppoll(&p, 1, timeout, &wait_mask);
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    if (ready > 0 && (p.revents & POLLIN) != 0) {
        const ssize_t n = ::read(master_, buffer, size);
        if (n > 0)
            return n;
        if (n < 0 && errno == EIO)
            usleep(10'000);  // no slave side open: wait for the tool to come back
    } else if (ready > 0) {
        usleep(10'000);  // hang-up or error without data: the tool is away
    }
    return 0;
}

void pty_port::send(const std::uint8_t* data, std::size_t n, const LINE_SETTINGS& line, bool pace)
{
    const auto per_char = char_time(line);
    if (!pace || per_char.count() <= 0) {
        write_now(data, n);
        return;
    }
    // Slices of at least half a millisecond of line time keep the number of wake-ups modest
    // at high rates; at low rates every byte is its own slice.
    const auto slice_time = std::chrono::microseconds(500);
    const std::size_t slice = std::max<std::size_t>(1, static_cast<std::size_t>((slice_time + per_char - std::chrono::nanoseconds(1)) / per_char));
    const auto start = clock::now();
    for (std::size_t done = 0; done < n;) {
        const std::size_t end = std::min(n, done + slice);
        sleep_until(start + per_char * static_cast<long long>(end));
        write_now(data + done, end - done);
        done = end;
    }
}

}  // namespace corvel
