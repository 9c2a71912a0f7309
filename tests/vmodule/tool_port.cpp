#include "tool_port.hpp"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace corvel::test {

namespace {

speed_t standard_speed(unsigned baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return B0;
    }
}

}  // namespace

tool_port::tool_port(const std::string& device, LINE line) : device_(device), line_(line) { reopen(); }

tool_port::~tool_port() { close(); }

void tool_port::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void tool_port::reopen()
{
    close();
    fd_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0)
        set_line(line_);
}

void tool_port::set_line(LINE line)
{
    line_ = line;
    termios t{};
    if (fd_ < 0 || tcgetattr(fd_, &t) != 0)
        return;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= line.data_bits == 7 ? CS7 : CS8;
    if (line.parity != 'N')
        t.c_cflag |= PARENB | (line.parity == 'O' ? PARODD : 0);
    if (line.stop_bits == 2)
        t.c_cflag |= CSTOPB;
    const speed_t speed = standard_speed(line.baud);
    if (speed != B0)
        cfsetspeed(&t, speed);
    tcsetattr(fd_, TCSANOW, &t);
    if (speed == B0)
        set_custom_rate(fd_, line.baud);
}

void tool_port::send(const std::uint8_t* data, std::size_t n)
{
    if (fd_ < 0)
        return;
    tcflush(fd_, TCIOFLUSH);
    while (n > 0) {
        const ssize_t w = ::write(fd_, data, n);
        if (w <= 0)
            return;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

std::vector<std::uint8_t> tool_port::receive(std::size_t n, std::chrono::milliseconds limit)
{
    std::vector<PIECE> pieces;
    return receive(n, limit, pieces);
}

std::vector<std::uint8_t> tool_port::receive(std::size_t n, std::chrono::milliseconds limit, std::vector<PIECE>& pieces)
{
    std::vector<std::uint8_t> got;
    const auto end = test_clock::now() + limit;
    while (fd_ >= 0 && got.size() < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - test_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        std::uint8_t buffer[256];
        const ssize_t r = ::read(fd_, buffer, std::min(sizeof buffer, n - got.size()));
        if (r > 0) {
            got.insert(got.end(), buffer, buffer + r);
            pieces.push_back({test_clock::now(), static_cast<std::size_t>(r)});
        }
    }
    return got;
}

}  // namespace corvel::test
