#include "protocol/rfc2217_client.hpp"

namespace corvel {

rfc2217_client::rfc2217_client(timer_service& timers, rfc2217_carrier& carrier) : timers_(timers), carrier_(carrier) {}

rfc2217_client::~rfc2217_client() { timers_.stop(*this, ANSWER_TIMER); }

void rfc2217_client::start()
{
    timers_.stop(*this, ANSWER_TIMER);
    codec_ = rfc2217_codec{};
    to_server_.clear();
    codec_.start(to_server_);
    send(to_server_);
    after(false);  // nothing waited before the connection was made
}

void rfc2217_client::stop()
{
    timers_.stop(*this, ANSWER_TIMER);
    codec_ = rfc2217_codec{};
}

void rfc2217_client::receive(const std::uint8_t* bytes, std::size_t n, std::vector<std::uint8_t>& data)
{
    const bool was_waiting = codec_.waiting();
    to_server_.clear();
    codec_.receive(bytes, n, data, to_server_);
    send(to_server_);
    after(was_waiting);
}

void rfc2217_client::request_line(const LINE_SETTINGS& line)
{
    const bool was_waiting = codec_.waiting();
    to_server_.clear();
    codec_.request_line(line, to_server_);
    send(to_server_);
    after(was_waiting);
}

void rfc2217_client::on_timer(int id)
{
    if (id != ANSWER_TIMER)
        return;
    timers_.stop(*this, ANSWER_TIMER);
    codec_.give_up_waiting();
    carrier_.wait_over();
}

void rfc2217_client::send(const std::vector<std::uint8_t>& bytes)
{
    if (!bytes.empty())
        carrier_.send_to_server(bytes.data(), bytes.size());
}

void rfc2217_client::after(bool was_waiting)
{
    const bool waiting = codec_.waiting();
    if (waiting && !was_waiting) {
        timers_.arm(*this, ANSWER_TIMER, RFC2217_ANSWER_MS);  // the bound runs from the wait's start
    } else if (!waiting && was_waiting) {
        timers_.stop(*this, ANSWER_TIMER);
        carrier_.wait_over();
    }
}

}  // namespace corvel
