// The module's end of the serial line: a pseudo-terminal pair. The tool opens the slave
// device; the module reads and writes the master. The module keeps a slave descriptor of its
// own open for its whole life, so the tool may close and reopen the port (as the start of a
// firmware upgrade does) without the master ever seeing a hang-up.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/link_interfaces.hpp"

namespace corvel {

class pty_port {
public:
    using clock = std::chrono::steady_clock;

    // Creates the pair in raw mode; on failure gives nothing and sets `error`.
    static std::optional<pty_port> open(std::string& error);

    pty_port(pty_port&& other) noexcept;
    pty_port& operator=(pty_port&&) = delete;
    pty_port(const pty_port&) = delete;
    ~pty_port();

    int master() const { return master_; }
    const std::string& slave_path() const { return slave_path_; }

    // The line format the tool has set on the slave.
    LINE_SETTINGS tool_line() const;

    // Writes the bytes as a line at `line` would carry them: a slice of bytes becomes readable
    // only when its last stop bit has ended (absolute deadlines from the start), so slow lines
    // deliver a frame in pieces. Without pacing the bytes are written at once. Bytes the
    // terminal cannot take within a short wait are dropped (no reader).
    void send(const std::uint8_t* data, std::size_t n, const LINE_SETTINGS& line, bool pace);

    // Writes what the terminal takes at once and gives how many bytes that was; the rest is
    // the caller's to drop (a line does not wait for a slow reader).
    std::size_t write_available(const std::uint8_t* data, std::size_t n);

    // Waits until the tool has sent something or `deadline` has come (without one, until
    // something comes), with `wait_mask` in force so that a stop signal ends the wait, and
    // reads what came into `buffer`. Gives the number of bytes read: 0 when none came (the
    // deadline, a signal, or no tool on the other side, which it waits out for a moment), -1
    // when the terminal failed.
    long wait_and_read(std::optional<clock::time_point> deadline, const sigset_t& wait_mask, std::uint8_t* buffer,
                       std::size_t size);

private:
    pty_port(int master, int slave, std::string path);
    void write_now(const std::uint8_t* data, std::size_t n);

    int master_ = -1;
    int slave_ = -1;
    std::string slave_path_;
};

// Sleeps until the absolute time on the steady clock, to the nanosecond where the system can.
void sleep_until(std::chrono::steady_clock::time_point when);

}  // namespace corvel
