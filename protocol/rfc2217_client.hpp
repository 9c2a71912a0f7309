// The RFC 2217 client of a network link: the codec (protocol/rfc2217_codec) with the bound
// on the server's answers. The link hands it what the server sends and the line formats the
// core asks for; the client sends its telnet commands through the link at once, ahead of any
// data, and tells the link when data may flow again.
//
// Data waits while the server has not yet answered the COM port option or a line change:
// the next frame must go out on the line the core asked for. No wait lasts longer than
// RFC2217_ANSWER_MS from its start: then the codec gives up waiting (an unanswered option is
// refused, unanswered values count as not set) and data flows on the line as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/link_interfaces.hpp"
#include "protocol/rfc2217_codec.hpp"

namespace corvel {

inline constexpr unsigned RFC2217_ANSWER_MS = 2000;

// What the client needs of its link.
class rfc2217_carrier {
public:
    virtual ~rfc2217_carrier() = default;
    // Sends telnet commands to the server now, ahead of data that waits.
    virtual void send_to_server(const std::uint8_t* data, std::size_t n) = 0;
    // The wait for the server is over: data may flow.
    virtual void wait_over() = 0;
};

class rfc2217_client : public timer_client {
public:
    rfc2217_client(timer_service& timers, rfc2217_carrier& carrier);
    ~rfc2217_client() override;
    rfc2217_client(const rfc2217_client&) = delete;
    rfc2217_client& operator=(const rfc2217_client&) = delete;

    // The connection has been made: the client starts afresh, its opening offers go out and
    // the wait for the answer begins.
    void start();
    // The connection has ended: the wait ends quietly.
    void stop();
    // Bytes from the server; the data in them is appended to `data`.
    void receive(const std::uint8_t* bytes, std::size_t n, std::vector<std::uint8_t>& data);
    // A new line format; data waits until the server has answered it.
    void request_line(const LINE_SETTINGS& line);
    // Data to send, as it goes to the server.
    void encode_data(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out) const
    {
        codec_.encode_data(data, n, out);
    }
    bool waiting() const { return codec_.waiting(); }
    const rfc2217_codec& codec() const { return codec_; }

    void on_timer(int id) override;

private:
    static constexpr int ANSWER_TIMER = 1;

    void send(const std::vector<std::uint8_t>& bytes);
    void after(bool was_waiting);

    timer_service& timers_;
    rfc2217_carrier& carrier_;
    rfc2217_codec codec_;
    std::vector<std::uint8_t> to_server_;
};

}  // namespace corvel
