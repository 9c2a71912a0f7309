// Network ports: a module wired to a serial device server (ser2net, a device server in a
// cabinet) that puts its serial line on the network. Two kinds of name:
//
//   rfc2217://HOST:PORT   telnet with the COM port option (RFC 2217): the tool sets the remote
//                         line's format, as on a local port
//   tcp://HOST:PORT       raw bytes: the line's format is the server's, the tool cannot set it
//
// HOST is a host name, an IPv4 address or an IPv6 address in brackets ([::1], [fe80::1%eth0]);
// PORT is 1..65535. The kind is matched without regard to case; nothing may follow the port.
// Any name with "://" in it is meant as a network port, so a mistyped one is refused with the
// reason instead of being taken for a device path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lang/added_texts.hpp"

namespace corvel {

enum class network_kind { rfc2217, raw_tcp };

struct NETWORK_PORT {
    network_kind kind = network_kind::rfc2217;
    std::string host;  // as written, IPv6 without its brackets
    std::uint16_t port = 0;
    friend bool operator==(const NETWORK_PORT&, const NETWORK_PORT&) = default;
};

// How long a connection may take to be made (the host name's resolution included) before it
// counts as "no answer".
inline constexpr unsigned NETWORK_CONNECT_TIMEOUT_MS = 5000;
// A server that closes the connection within this time after it was made has refused it (a
// device server whose port another client holds says so and closes at once).
inline constexpr unsigned NETWORK_CLOSED_AT_ONCE_MS = 1000;

// Whether `name` is meant as a network port (it holds "://").
bool is_network_port_name(std::string_view name);

// The network port `name` names; nullopt with `error` set when it names none.
std::optional<NETWORK_PORT> parse_network_port(std::string_view name, BILINGUAL_TEXT& error);

// "rfc2217" or "tcp".
std::string_view network_kind_word(network_kind kind);

// The port's name in its plain form: "rfc2217://cab3:7003", "tcp://[::1]:4001".
std::string network_port_name(const NETWORK_PORT& port);

// The port list's item of a network port: "COM40  rfc2217 · cab3:7003" where the COMn `com`
// names it, else its plain name.
std::string network_item_text(const std::string& com, const NETWORK_PORT& port);

}  // namespace corvel
