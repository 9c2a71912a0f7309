// The port doctor for network ports: why a module behind a serial device server cannot be
// reached, or what its server does with the line, with the one next step, in both languages.
// Made from a snapshot of plain facts that the network link keeps (the failure, what the
// server or the system said, what the server does with the line, what it did not
// acknowledge); nothing here touches the network.
#pragma once

#include <string>
#include <vector>

#include "lang/added_texts.hpp"
#include "protocol/link_interfaces.hpp"
#include "ports/network_failure.hpp"
#include "ports/port_doctor.hpp"

namespace corvel {

struct NETWORK_SNAPSHOT {
    std::string name;     // as the user named the port: "COM40", "rfc2217://cab3:7003"
    std::string address;  // the network port's name: "rfc2217://cab3:7003"
    network_failure failure = network_failure::none;  // why the opening failed or the connection ended
    std::string detail;   // what the server said (closed at once), or the system's reason
    bool connected = false;  // the connection was made (the line facts below count)
    network_line line = network_line::set_by_tool;
    LINE_SETTINGS asked{};      // the line the last setup asked for
    unsigned unacknowledged = 0;  // LINE_PART_... bits of it the server did not acknowledge
};

// The findings, the cause first; never empty (no_problem when nothing is in the way).
std::vector<FINDING> diagnose_network(const NETWORK_SNAPSHOT& snapshot);

}  // namespace corvel
