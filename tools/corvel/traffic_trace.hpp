// What corvel sees of a connection's traffic: every frame sent (once the driver has taken it;
// one that was dropped before is said so) and every delivery received (the connection's
// traffic observer). With --verbose each one is written to standard error
// with the milliseconds since the start, its meaning and its bytes in hexadecimal, after the
// port's name when corvel talks to several. The trace also remembers what the exchange has done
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
#include "protocol/qt/module_connection.hpp"

namespace corvel::cli {

struct SENT_FRAME {
    std::uint8_t cmd = 0;
    std::uint8_t sub = 0;
};

class traffic_trace : public traffic_observer {
public:
    // `label` goes before every line ("COM7: "), empty for none.
    traffic_trace(const module_connection& port, bool verbose, std::string label = {});

    // traffic_observer
    void sent(const std::uint8_t* data, std::size_t length) override;
    void not_sent(const std::uint8_t* data, std::size_t length) override;
    void received(const std::uint8_t* data, std::size_t length) override;
    void line_set(const LINE_SETTINGS& line) override;
    void closed() override;
    void reopened(int status) override;

    // The command and sub-code of the last frame sent, whether a frame with this sub-code
    // has been sent, and whether a valid reply with it has arrived, since forget().
    std::optional<SENT_FRAME> last_sent() const { return last_sent_; }
    bool sent(std::uint8_t sub) const { return sent_.contains(sub); }
    bool reply_seen(std::uint8_t sub) const { return replies_.contains(sub); }
    void forget();

private:
    void log(const std::string& text) const;

    const module_connection& port_;
    const bool verbose_;
    const std::string label_;
    const std::chrono::steady_clock::time_point start_;
    std::optional<SENT_FRAME> last_sent_;
    std::set<std::uint8_t> sent_;
    std::set<std::uint8_t> replies_;
};

}  // namespace corvel::cli
