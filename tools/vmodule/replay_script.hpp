// A recording (protocol/pcap_file) seen from the module's side, for --replay: the requests the
// tool sent, in order, each with what the module sent back before the next request and when.
// A request is one write of the tool (a frame, a firmware block, a console send); everything
// received between it and the next write is its reply, in as many pieces as were delivered.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/link_interfaces.hpp"
#include "protocol/traffic_record.hpp"

namespace corvel {

struct REPLAY_REPLY {
    std::chrono::microseconds after{0};  // after the request, or after the reply before it
    std::vector<std::uint8_t> bytes;
};

struct REPLAY_EXCHANGE {
    std::vector<std::uint8_t> request;
    std::optional<LINE_SETTINGS> line;  // the line the request went out at, when the recording says
    std::vector<REPLAY_REPLY> replies;  // none: the module did not answer
};

struct REPLAY_SCRIPT {
    std::vector<REPLAY_EXCHANGE> exchanges;
    std::size_t bytes_before_first_request = 0;  // received before the tool sent anything: not replayed
};

REPLAY_SCRIPT replay_script(const std::vector<TRAFFIC_RECORD>& records);

}  // namespace corvel
