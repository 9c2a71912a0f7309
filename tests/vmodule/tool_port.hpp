// The tool's end of the line in the tests: opens the module's pseudo-terminal like a serial
// port (raw, no flow control), sets the line format, sends frames and collects what comes back.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvel::test {

using test_clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Sets a rate outside the termios speed table (BOTHER), as Qt does for 14400 or 1024000.
bool set_custom_rate(int fd, unsigned baud);

struct LINE {
    unsigned baud = 9600;
    int data_bits = 8;
    char parity = 'N';   // 'N', 'O', 'E'
    int stop_bits = 1;
};

struct PIECE {
    test_clock::time_point at;
    std::size_t size;
};

class tool_port {
public:
    explicit tool_port(const std::string& device, LINE line = {});
    ~tool_port();
    tool_port(const tool_port&) = delete;
    tool_port& operator=(const tool_port&) = delete;

    bool is_open() const { return fd_ >= 0; }
    void set_line(LINE line);
    void close();
    void reopen();

    // Discards unread input and pending output, then writes (the tool's send path).
    void send(const std::uint8_t* data, std::size_t n);
    template <typename Bytes>
    void send(const Bytes& bytes) { send(bytes.data(), bytes.size()); }

    // Reads until n bytes have come or the time limit has passed since the call.
    std::vector<std::uint8_t> receive(std::size_t n, std::chrono::milliseconds limit = 3000ms);
    // The same, recording when each read returned and how many bytes it held.
    std::vector<std::uint8_t> receive(std::size_t n, std::chrono::milliseconds limit, std::vector<PIECE>& pieces);

private:
    std::string device_;
    LINE line_;
    int fd_ = -1;
};

}  // namespace corvel::test
