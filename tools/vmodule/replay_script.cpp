#include "tools/vmodule/replay_script.hpp"

#include <string_view>

namespace corvel {

REPLAY_SCRIPT replay_script(const std::vector<TRAFFIC_RECORD>& records)
{
    REPLAY_SCRIPT script;
    std::optional<LINE_SETTINGS> line;
    std::int64_t previous_us = 0;  // time of the last request or reply
    for (const TRAFFIC_RECORD& record : records) {
        if (record.is(traffic_event::status)) {
            const TRAFFIC_STATUS status = parse_status(
                std::string_view(reinterpret_cast<const char*>(record.data.data()), record.data.size()));
            if (status.what == TRAFFIC_STATUS::kind::line)
                line = status.line;
        } else if (record.is(traffic_event::sent)) {
            script.exchanges.push_back({record.data, line, {}});
            previous_us = record.time_us;
        } else if (record.is(traffic_event::received)) {
            if (script.exchanges.empty()) {
                script.bytes_before_first_request += record.data.size();
                continue;
            }
            // A clock set back while recording gives no negative wait.
            const std::int64_t gap = record.time_us > previous_us ? record.time_us - previous_us : 0;
            script.exchanges.back().replies.push_back({std::chrono::microseconds(gap), record.data});
            previous_us = record.time_us;
        }
    }
    return script;
}

}  // namespace corvel
