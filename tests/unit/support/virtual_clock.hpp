// A virtual clock for the core's state machines: timers fire in time order as the test
// advances the clock, without sleeping. A fake link records every write with its time.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "protocol/link_interfaces.hpp"

namespace corvel::test {

class virtual_clock : public timer_service {
public:
    std::uint64_t now() const { return now_; }

    void arm(timer_client& client, int id, unsigned period_ms) override
    {
        timers_[{&client, id}] = {period_ms, now_ + period_ms};
    }
    void stop(timer_client& client, int id) override { timers_.erase({&client, id}); }

    bool running(timer_client& client, int id) const { return timers_.count({&client, id}) != 0; }
    unsigned period(timer_client& client, int id) const
    {
        auto it = timers_.find({&client, id});
        return it == timers_.end() ? 0 : it->second.period;
    }

    // Moves the clock forward by ms, firing every expiry on the way in time order.
    void advance(std::uint64_t ms) { advance_to(now_ + ms); }
    void advance_to(std::uint64_t t)
    {
        for (;;) {
            auto next = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it)
                if (it->second.due <= t && (next == timers_.end() || it->second.due < next->second.due))
                    next = it;
            if (next == timers_.end())
                break;
            if (next->second.due > now_)
                now_ = next->second.due;
            next->second.due = now_ + next->second.period;
            auto [client, id] = next->first;
            client->on_timer(id);
        }
        if (t > now_)
            now_ = t;
    }

private:
    struct entry {
        unsigned period = 0;
        std::uint64_t due = 0;
    };
    std::map<std::pair<timer_client*, int>, entry> timers_;
    std::uint64_t now_ = 0;
};

class fake_link : public link {
public:
    explicit fake_link(const virtual_clock& clock) : clock_(clock) {}

    struct write {
        std::uint64_t at;
        std::vector<std::uint8_t> bytes;
        LINE_SETTINGS line;
    };

    bool open = true;
    LINE_SETTINGS line{};
    std::vector<write> writes;
    std::vector<std::pair<std::uint64_t, LINE_SETTINGS>> setups;
    std::vector<std::uint64_t> closes;   // times of close_port
    std::vector<std::uint64_t> reopens;  // times of reopen
    int reopen_result = 0;
    bool line_settable = true;  // false: the line is a server's (raw TCP)
    unsigned missing = 0;       // LINE_PART_... bits of every setup not in force

    bool port_is_open() const override { return open; }
    bool sets_line() const override { return line_settable; }
    unsigned setup_missing() const override { return line_settable ? missing : 0xF; }
    bool write_bytes(const std::uint8_t* data, std::size_t length) override
    {
        writes.push_back({clock_.now(), std::vector<std::uint8_t>(data, data + length), line});
        return true;
    }
    void setup(const LINE_SETTINGS& l) override
    {
        line = l;
        setups.push_back({clock_.now(), l});
    }
    void close_port() override
    {
        open = false;
        closes.push_back(clock_.now());
    }
    int reopen() override
    {
        reopens.push_back(clock_.now());
        open = reopen_result == 0;
        return reopen_result;
    }

private:
    const virtual_clock& clock_;
};

}  // namespace corvel::test
