#include "protocol/rfc2217_codec.hpp"

#include <algorithm>

#include "protocol/line_shortfall.hpp"

namespace corvel {

namespace {

// Telnet commands without an argument (NOP, data mark, break, go ahead, ...) are taken and
// ignored; these are the ones that start something.
bool is_verb(std::uint8_t b) { return b >= TELNET_WILL && b <= TELNET_DONT; }

// The option's values of parity and of stop bits, each at the place of the line format's code
// (LINE_SETTINGS). Mark and space parity have no code: a server that reports them reports a
// line the tool did not ask for.
constexpr std::uint8_t PARITY_VALUES[] = {1, 2, 3};  // none, odd, even
constexpr std::uint8_t STOP_VALUES[] = {1, 3, 2};    // one, one and a half, two
constexpr std::uint8_t NO_CODE = 0xFF;

template <std::size_t N>
std::uint8_t value_of(const std::uint8_t (&values)[N], std::uint8_t code)
{
    return code < N ? values[code] : values[0];
}

template <std::size_t N>
std::uint8_t code_of(const std::uint8_t (&values)[N], std::uint8_t value)
{
    const auto at = std::find(std::begin(values), std::end(values), value);
    return at == std::end(values) ? NO_CODE : static_cast<std::uint8_t>(at - std::begin(values));
}

void put_command(std::vector<std::uint8_t>& out, std::uint8_t verb, std::uint8_t option)
{
    out.insert(out.end(), {TELNET_IAC, verb, option});
}

}  // namespace

void telnet_escape(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out)
{
    out.reserve(out.size() + n);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(data[i]);
        if (data[i] == TELNET_IAC)
            out.push_back(TELNET_IAC);
    }
}

void rfc2217_codec::start(std::vector<std::uint8_t>& to_server)
{
    ours_[COM_PORT].asked = true;
    ours_[BINARY].asked = true;
    theirs_[BINARY].asked = true;
    put_command(to_server, TELNET_WILL, OPTION_COM_PORT);
    put_command(to_server, TELNET_WILL, OPTION_BINARY);
    put_command(to_server, TELNET_DO, OPTION_BINARY);
}

void rfc2217_codec::receive(const std::uint8_t* bytes, std::size_t n, std::vector<std::uint8_t>& data,
                            std::vector<std::uint8_t>& to_server)
{
    if (!telnet_) {
        data.insert(data.end(), bytes, bytes + n);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = bytes[i];
        switch (state_) {
        case state::data:
            if (b == TELNET_IAC)
                state_ = state::command;
            else
                data.push_back(b);
            break;
        case state::command:
            if (b == TELNET_IAC) {
                data.push_back(b);
                state_ = state::data;
            } else {
                on_command(b);
            }
            break;
        case state::verb:
            on_verb(verb_, b, to_server);
            state_ = state::data;
            break;
        case state::sub_option:
            sub_option_ = b;
            sub_.clear();
            sub_too_long_ = false;
            state_ = state::sub_data;
            break;
        case state::sub_data:
            if (b == TELNET_IAC) {
                state_ = state::sub_command;
            } else if (sub_.size() < SUBNEGOTIATION_LIMIT) {
                sub_.push_back(b);
            } else {
                sub_too_long_ = true;
            }
            break;
        case state::sub_command:
            if (b == TELNET_SE) {
                state_ = state::data;
                if (!sub_too_long_)
                    on_subnegotiation();
            } else if (b == TELNET_IAC) {
                if (sub_.size() < SUBNEGOTIATION_LIMIT)
                    sub_.push_back(b);
                else
                    sub_too_long_ = true;
                state_ = state::sub_data;
            } else {
                // A command inside a subnegotiation ends it unfinished; the command counts.
                on_command(b);
            }
            break;
        }
    }
}

void rfc2217_codec::on_command(std::uint8_t command)
{
    server_spoke_telnet_ = true;
    if (is_verb(command)) {
        verb_ = command;
        state_ = state::verb;
    } else if (command == TELNET_SB) {
        state_ = state::sub_option;
    } else {
        state_ = state::data;  // NOP, data mark, go ahead, a stray SE: nothing to do
    }
}

void rfc2217_codec::on_verb(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& to_server)
{
    const bool from_us = verb == TELNET_DO || verb == TELNET_DONT;  // about an option we perform
    const bool enable = verb == TELNET_DO || verb == TELNET_WILL;
    int slot = -1;
    if (option == OPTION_BINARY)
        slot = BINARY;
    else if (option == OPTION_SUPPRESS_GO_AHEAD)
        slot = SUPPRESS_GO_AHEAD;
    else if (option == OPTION_COM_PORT && from_us)
        slot = COM_PORT;  // the server performing the option would make it the client

    const std::uint8_t yes = from_us ? TELNET_WILL : TELNET_DO;
    const std::uint8_t no = from_us ? TELNET_WONT : TELNET_DONT;
    if (slot < 0) {
        if (enable)
            put_command(to_server, no, option);  // not offered and not wanted: refused each time asked
        return;
    }
    OPTION& o = (from_us ? ours_ : theirs_)[slot];
    if (enable) {
        if (!o.enabled) {
            if (!o.asked)
                put_command(to_server, yes, option);
            o.enabled = true;
        }
    } else if (o.enabled || o.asked) {
        if (o.enabled && !o.asked)
            put_command(to_server, no, option);
        o.enabled = false;
    }
    o.asked = false;

    if (slot == COM_PORT) {
        const com_port_answer before = com_port_;
        com_port_ = enable ? com_port_answer::accepted : com_port_answer::refused;
        if (com_port_ == com_port_answer::accepted && before != com_port_answer::accepted && line_kept_)
            send_line(to_server);
        if (com_port_ == com_port_answer::refused) {
            line_kept_ = false;
            std::fill(std::begin(unanswered_), std::end(unanswered_), 0u);
        }
    }
}

void rfc2217_codec::on_subnegotiation()
{
    if (sub_option_ != OPTION_COM_PORT || sub_.empty() || sub_[0] < CPO_SERVER_OFFSET)
        return;  // another option's, or the client's own command reflected: nothing to take
    on_acknowledgement(static_cast<std::uint8_t>(sub_[0] - CPO_SERVER_OFFSET), sub_.data() + 1, sub_.size() - 1);
}

void rfc2217_codec::on_acknowledgement(std::uint8_t command, const std::uint8_t* value, std::size_t n)
{
    unsigned part = 0;
    if (command == CPO_SET_BAUDRATE) {
        if (n < 4)
            return;
        acknowledged_.baud = static_cast<std::int32_t>((std::uint32_t{value[0]} << 24) | (std::uint32_t{value[1]} << 16) |
                                                       (std::uint32_t{value[2]} << 8) | value[3]);
        part = LINE_PART_BAUD;
    } else if (command == CPO_SET_DATASIZE || command == CPO_SET_PARITY || command == CPO_SET_STOPSIZE) {
        if (n < 1)
            return;
        if (command == CPO_SET_DATASIZE) {
            acknowledged_.data_bits = value[0];
            part = LINE_PART_DATA_BITS;
        } else if (command == CPO_SET_PARITY) {
            acknowledged_.parity = code_of(PARITY_VALUES, value[0]);
            part = LINE_PART_PARITY;
        } else {
            acknowledged_.stop_bits = code_of(STOP_VALUES, value[0]);
            part = LINE_PART_STOP_BITS;
        }
    } else if (command != CPO_PURGE_DATA) {
        return;  // notices of the line and the modem state, signature, flow control, set-control
    }
    acknowledged_parts_ |= part;
    answered_since_request_ |= part;
    if (unanswered_[command] > 0)
        --unanswered_[command];
}

void rfc2217_codec::request_line(const LINE_SETTINGS& line, std::vector<std::uint8_t>& to_server)
{
    requested_ = line;
    answered_since_request_ = 0;
    if (!telnet_ || com_port_ == com_port_answer::refused)
        return;
    if (com_port_ == com_port_answer::pending) {
        line_kept_ = true;
        return;
    }
    send_line(to_server);
}

void rfc2217_codec::send_line(std::vector<std::uint8_t>& to_server)
{
    line_kept_ = false;
    const LINE_SETTINGS& line = requested_;
    const std::uint32_t baud = static_cast<std::uint32_t>(line.baud);
    const std::uint8_t baud_bytes[] = {static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
                                       static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)};
    const std::uint8_t purge = CPO_PURGE_BOTH;
    const std::uint8_t data_bits = line.data_bits;
    const std::uint8_t parity = value_of(PARITY_VALUES, line.parity);
    const std::uint8_t stop = value_of(STOP_VALUES, line.stop_bits);
    // The purge first: what waits in the server for the old line must not go out on the new.
    send_request(CPO_PURGE_DATA, &purge, 1, purge, to_server);
    send_request(CPO_SET_BAUDRATE, baud_bytes, 4, baud, to_server);
    send_request(CPO_SET_DATASIZE, &data_bits, 1, data_bits, to_server);
    send_request(CPO_SET_PARITY, &parity, 1, parity, to_server);
    send_request(CPO_SET_STOPSIZE, &stop, 1, stop, to_server);
}

void rfc2217_codec::send_request(std::uint8_t command, const std::uint8_t* value, std::size_t n, std::uint32_t key,
                                 std::vector<std::uint8_t>& to_server)
{
    to_server.insert(to_server.end(), {TELNET_IAC, TELNET_SB, OPTION_COM_PORT, command});
    telnet_escape(value, n, to_server);
    to_server.insert(to_server.end(), {TELNET_IAC, TELNET_SE});
    // A value this server left unanswered once is not waited for again: it would hold every
    // frame for the whole bound each time.
    const auto request = std::make_pair(command, key);
    if (std::find(never_answered_.begin(), never_answered_.end(), request) == never_answered_.end())
        ++unanswered_[command];
}

void rfc2217_codec::encode_data(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out) const
{
    if (telnet_)
        telnet_escape(data, n, out);
    else
        out.insert(out.end(), data, data + n);
}

bool rfc2217_codec::waiting() const
{
    if (!telnet_)
        return false;
    if (com_port_ == com_port_answer::pending)
        return true;
    return std::any_of(std::begin(unanswered_), std::end(unanswered_), [](unsigned n) { return n > 0; });
}

void rfc2217_codec::give_up_waiting()
{
    if (com_port_ == com_port_answer::pending) {
        com_port_ = com_port_answer::refused;
        line_kept_ = false;
        ours_[COM_PORT] = {};
        if (!server_spoke_telnet_)
            telnet_ = false;
    }
    // What is still unanswered now: its latest value is the one that was never answered.
    const std::pair<std::uint8_t, std::uint32_t> latest[] = {
        {CPO_PURGE_DATA, CPO_PURGE_BOTH},
        {CPO_SET_BAUDRATE, static_cast<std::uint32_t>(requested_.baud)},
        {CPO_SET_DATASIZE, requested_.data_bits},
        {CPO_SET_PARITY, value_of(PARITY_VALUES, requested_.parity)},
        {CPO_SET_STOPSIZE, value_of(STOP_VALUES, requested_.stop_bits)},
    };
    for (const auto& request : latest)
        if (unanswered_[request.first] > 0 &&
            std::find(never_answered_.begin(), never_answered_.end(), request) == never_answered_.end())
            never_answered_.push_back(request);
    std::fill(std::begin(unanswered_), std::end(unanswered_), 0u);
}

unsigned rfc2217_codec::missing() const
{
    constexpr unsigned all = LINE_PART_BAUD | LINE_PART_DATA_BITS | LINE_PART_PARITY | LINE_PART_STOP_BITS;
    if (!telnet_ || com_port_ != com_port_answer::accepted)
        return all;
    unsigned missing = all & ~answered_since_request_;
    if (acknowledged_.baud != requested_.baud)
        missing |= LINE_PART_BAUD;
    if (acknowledged_.data_bits != requested_.data_bits)
        missing |= LINE_PART_DATA_BITS;
    if (acknowledged_.parity != requested_.parity)
        missing |= LINE_PART_PARITY;
    if (acknowledged_.stop_bits != requested_.stop_bits)
        missing |= LINE_PART_STOP_BITS;
    return missing;
}

}  // namespace corvel
