// Why a network port could not be opened or went away, and what its server does with the
// line, as texts in both languages (lang/network_texts.hpp). The network link records the
// plain facts; the words are made here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lang/added_texts.hpp"
#include "ports/network_port.hpp"

namespace corvel {

enum class network_failure {
    none,
    bad_name,        // the name is no network port
    resolve_failed,  // the host name has no address
    refused,         // nothing listens on the port
    no_answer,       // no connection within NETWORK_CONNECT_TIMEOUT_MS
    connect_failed,  // any other reason the connection could not be made
    closed_at_once,  // the server closed it within NETWORK_CLOSED_AT_ONCE_MS (another client holds the port)
    lost,            // an established connection ended: the server closed it, or the network failed
};

// What the server does with the line.
enum class network_line {
    set_by_tool,     // RFC 2217: the server sets the line the tool asks for
    option_refused,  // a telnet server that refused the COM port option: the server's line
    no_telnet,       // rfc2217:// to a server that does not answer telnet: taken as raw TCP
    raw,             // tcp://: the server's line
};

// The failure `kind` of the port `name` (`port` as parsed) in both languages. `detail` is what
// the server said for closed_at_once (server_words), the system's reason for connect_failed and
// for a lost connection the network failed, and empty for one the server closed.
BILINGUAL_TEXT network_failure_text(const std::string& name, const NETWORK_PORT& port, network_failure kind,
                                    const std::string& detail);

// What the server does with the line of `name`, in both languages.
BILINGUAL_TEXT network_line_text(const std::string& name, network_line line);

// The words a server sent before it closed the connection ("Port already in use"): the first
// line of printable text among the bytes, at most 80 characters; empty when the bytes are not
// text (a module's frames).
std::string server_words(const std::uint8_t* data, std::size_t n);

}  // namespace corvel
