// The link as corvel gives it to the core: every call goes on to the serial link, and
// every frame sent and every delivery received passes through here on its way. With
// --verbose each one is written to standard error with the milliseconds since the start, its
// meaning and its bytes in hexadecimal. The trace also remembers what the exchange has done
// (the last frame sent, the replies received), so that a failure can say what the module may
// have done already: applied a commit whose acknowledgement was lost, entered upgrade mode.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "protocol/link_interfaces.hpp"
#include "protocol/qt/serial_link.hpp"

namespace corvel::cli {

struct SENT_FRAME {
    std::uint8_t cmd = 0;
    std::uint8_t sub = 0;
};

class traffic_trace : public link {
public:
    traffic_trace(CSerialLink& port, bool verbose);

    // link
    bool port_is_open() const override { return port_.port_is_open(); }
    void write_bytes(const std::uint8_t* data, std::size_t length) override;
    void setup(const LINE_SETTINGS& line) override;
    void close_port() override;
    int reopen() override;

    // A delivery of the receive router, before its receiver gets it.
    void received(const std::uint8_t* data, std::size_t length);

    // The command and sub-code of the last frame sent, whether a frame with this sub-code
    // has been sent, and whether a valid reply with it has arrived, since forget().
    std::optional<SENT_FRAME> last_sent() const { return last_sent_; }
    bool sent(std::uint8_t sub) const { return sent_.contains(sub); }
    bool reply_seen(std::uint8_t sub) const { return replies_.contains(sub); }
    void forget();

private:
    void log(const std::string& text) const;

    CSerialLink& port_;
    const bool verbose_;
    const std::chrono::steady_clock::time_point start_;
    std::optional<SENT_FRAME> last_sent_;
    std::set<std::uint8_t> sent_;
    std::set<std::uint8_t> replies_;
};

// A receiver in front of another: each delivery goes through the trace, then on.
class traced_receiver : public frame_receiver {
public:
    explicit traced_receiver(traffic_trace& trace) : trace_(trace) {}
    void set_target(frame_receiver* target) { target_ = target; }
    void on_delivery(const std::uint8_t* data, std::size_t length) override;

private:
    traffic_trace& trace_;
    frame_receiver* target_ = nullptr;
};

}  // namespace corvel::cli
