// The client side of RFC 2217 (telnet's COM port option) as plain bytes in and bytes out: no
// socket, no clock. The network link feeds it what the server sends and sends what it gives.
//
// Telnet (RFC 854, 855, 856):
//   - data: 0xFF (IAC) is doubled in both directions (telnet_escape; receive undoes it);
//   - negotiation: the client offers WILL COM-PORT-OPTION and WILL / DO BINARY at the start
//     and agrees to BINARY and SUPPRESS-GO-AHEAD either way; every other option is refused
//     (ECHO included: the server must not echo our frames). An answer is sent only when an
//     option's state changes, so no two parties loop;
//   - commands and subnegotiations may be cut anywhere between two receives; IAC SE ends a
//     subnegotiation, IAC IAC inside it is 0xFF, and any other command inside it abandons it;
//     a subnegotiation longer than SUBNEGOTIATION_LIMIT is dropped whole.
// The COM port option (RFC 2217), once the server answers DO COM-PORT-OPTION:
//   - request_line sends PURGE-DATA (both buffers: what waits for the old line goes nowhere),
//     SET-BAUDRATE, SET-DATASIZE, SET-PARITY and SET-STOPSIZE; the server answers each with
//     the command code + 100 and the value it has set, and those values are the line
//     (acknowledged). Until every request has been answered the codec is waiting(), and data
//     should wait with it: the next frame must go out on the new line;
//   - a request made while the option is still being negotiated is kept and sent when the
//     server agrees; once refused, the line is the server's and requests send nothing;
//   - NOTIFY-LINESTATE, NOTIFY-MODEMSTATE, SIGNATURE and flow-control notices are taken and
//     ignored; SET-CONTROL (DTR / RTS) is never sent, since some servers never answer it.
// When an answer does not come (the client's bound, give_up_waiting): an undecided option is
// refused, and a server that has sent no telnet command at all is no telnet server: from then
// on bytes pass both ways as they are (raw TCP). Requests left unanswered count as not set,
// and the same value is not waited for again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "protocol/link_interfaces.hpp"

namespace corvel {

// Telnet commands and options.
inline constexpr std::uint8_t TELNET_IAC = 255;
inline constexpr std::uint8_t TELNET_DONT = 254;
inline constexpr std::uint8_t TELNET_DO = 253;
inline constexpr std::uint8_t TELNET_WONT = 252;
inline constexpr std::uint8_t TELNET_WILL = 251;
inline constexpr std::uint8_t TELNET_SB = 250;
inline constexpr std::uint8_t TELNET_SE = 240;
inline constexpr std::uint8_t OPTION_BINARY = 0;
inline constexpr std::uint8_t OPTION_ECHO = 1;
inline constexpr std::uint8_t OPTION_SUPPRESS_GO_AHEAD = 3;
inline constexpr std::uint8_t OPTION_COM_PORT = 44;

// COM port option commands of the client; the server answers with the code + SERVER_OFFSET.
inline constexpr std::uint8_t CPO_SIGNATURE = 0;
inline constexpr std::uint8_t CPO_SET_BAUDRATE = 1;
inline constexpr std::uint8_t CPO_SET_DATASIZE = 2;
inline constexpr std::uint8_t CPO_SET_PARITY = 3;
inline constexpr std::uint8_t CPO_SET_STOPSIZE = 4;
inline constexpr std::uint8_t CPO_SET_CONTROL = 5;
inline constexpr std::uint8_t CPO_NOTIFY_LINESTATE = 6;
inline constexpr std::uint8_t CPO_NOTIFY_MODEMSTATE = 7;
inline constexpr std::uint8_t CPO_PURGE_DATA = 12;
inline constexpr std::uint8_t CPO_SERVER_OFFSET = 100;
inline constexpr std::uint8_t CPO_PURGE_BOTH = 3;  // the server's receive and transmit buffers

// Appends data to out with every 0xFF doubled.
void telnet_escape(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out);

enum class com_port_answer { pending, accepted, refused };

class rfc2217_codec {
public:
    static constexpr std::size_t SUBNEGOTIATION_LIMIT = 64;

    // The client's opening offers, to be sent as the connection is made.
    void start(std::vector<std::uint8_t>& to_server);

    // Takes bytes from the server: the data in them is appended to `data`, answers to the
    // server's negotiation (and requests kept until the option was agreed) to `to_server`.
    void receive(const std::uint8_t* bytes, std::size_t n, std::vector<std::uint8_t>& data,
                 std::vector<std::uint8_t>& to_server);

    // Asks the server for a line format (see above); appends what to send to `to_server`.
    void request_line(const LINE_SETTINGS& line, std::vector<std::uint8_t>& to_server);

    // Appends data to send to the server: escaped, unless the server is no telnet server.
    void encode_data(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out) const;

    // Whether data should wait for the server: the option undecided, or requests unanswered.
    bool waiting() const;
    // The answer has not come in time (see above).
    void give_up_waiting();

    com_port_answer com_port() const { return com_port_; }
    // False once the server has been taken for no telnet server (bytes then pass as they are).
    bool telnet() const { return telnet_; }
    // Whether the server has sent any telnet command.
    bool server_spoke_telnet() const { return server_spoke_telnet_; }
    // BINARY agreed for what the client sends and for what the server sends.
    bool binary_to_server() const { return ours_[BINARY].enabled; }
    bool binary_from_server() const { return theirs_[BINARY].enabled; }

    // The line format the last request asked for, the server's line as it last reported it
    // (the parts in acknowledged_parts(), LINE_PART_... bits), and the parts of the last
    // request that the server has not acknowledged with the value asked for.
    const LINE_SETTINGS& requested() const { return requested_; }
    const LINE_SETTINGS& acknowledged() const { return acknowledged_; }
    unsigned acknowledged_parts() const { return acknowledged_parts_; }
    unsigned missing() const;

private:
    enum class state { data, command, verb, sub_option, sub_data, sub_command };
    enum option_slot { BINARY, SUPPRESS_GO_AHEAD, COM_PORT, SLOTS };
    struct OPTION {
        bool enabled = false;
        bool asked = false;  // offered or asked for, no answer yet
    };

    void on_command(std::uint8_t command);
    void on_verb(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& to_server);
    void on_subnegotiation();
    void on_acknowledgement(std::uint8_t command, const std::uint8_t* value, std::size_t n);
    void send_request(std::uint8_t command, const std::uint8_t* value, std::size_t n, std::uint32_t key,
                      std::vector<std::uint8_t>& to_server);
    void send_line(std::vector<std::uint8_t>& to_server);

    state state_ = state::data;
    std::uint8_t verb_ = 0;
    std::uint8_t sub_option_ = 0;
    std::vector<std::uint8_t> sub_;
    bool sub_too_long_ = false;

    OPTION ours_[SLOTS];    // options the client performs
    OPTION theirs_[SLOTS];  // options the server performs
    com_port_answer com_port_ = com_port_answer::pending;
    bool telnet_ = true;
    bool server_spoke_telnet_ = false;

    bool line_kept_ = false;  // a request waits for the option to be agreed
    LINE_SETTINGS requested_{};
    LINE_SETTINGS acknowledged_{};
    unsigned acknowledged_parts_ = 0;
    unsigned answered_since_request_ = 0;      // LINE_PART_... bits answered since the last request
    unsigned unanswered_[CPO_PURGE_DATA + 1] = {};  // requests of each command not yet answered
    std::vector<std::pair<std::uint8_t, std::uint32_t>> never_answered_;  // (command, value)
};

}  // namespace corvel
