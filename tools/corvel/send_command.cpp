#include "tools/corvel/send_command.hpp"

#include <QTimer>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

#include "protocol/qt/module_connection.hpp"
#include "tools/corvel/cli_session.hpp"
#include "tools/corvel/commands.hpp"
#include "tools/corvel/frame_meaning.hpp"
#include "tools/corvel/options.hpp"
#include "tools/corvel/run_result.hpp"
#include "window/console_text.hpp"
#include "window/send_repeat.hpp"

namespace corvel::cli {

namespace {

using clock = std::chrono::steady_clock;

// The sends of one run and what came back: the repeat's sender (through the session's console
// send, as the window's console sends) and an observer of the traffic from the first send on.
class send_run : public send_repeat::sender, public traffic_observer {
public:
    send_run(cli_session& session, unsigned listen_ms) : session_(session), listen_ms_(listen_ms)
    {
        listen_.setSingleShot(true);
        QObject::connect(&listen_, &QTimer::timeout, [this] { session_.finish(EXIT_DONE); });
        session_.connection().add_traffic_observer(this);
    }
    ~send_run() override { session_.connection().remove_traffic_observer(this); }
    send_run(const send_run&) = delete;
    send_run& operator=(const send_run&) = delete;

    struct DELIVERY {
        double ms;  // after the first send
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<DELIVERY>& deliveries() const { return deliveries_; }
    repeat_end end() const { return end_; }
    unsigned sent() const { return sent_; }

    // send_repeat::sender
    main_session::console_send send_repeated(const std::uint8_t* data, std::size_t length) override
    {
        if (!session_.connection().port_is_open())
            return main_session::console_send::port_not_open;
        if (!first_)
            first_ = clock::now();
        return session_.session().send_console_bytes(data, length);
    }
    void repeat_ended(repeat_end why, unsigned sent) override
    {
        end_ = why;
        sent_ = sent;
        if (why == repeat_end::done)
            listen_.start(static_cast<int>(listen_ms_));  // then the run is over
        else
            session_.finish(why == repeat_end::line_full ? EXIT_NOT_COMPLETED : EXIT_USAGE);
    }

    // traffic_observer
    void received(const std::uint8_t* data, std::size_t length) override
    {
        if (first_)
            deliveries_.push_back({std::chrono::duration<double, std::milli>(clock::now() - *first_).count(),
                                   std::vector<std::uint8_t>(data, data + length)});
    }
    void sent(const std::uint8_t*, std::size_t) override {}
    void not_sent(const std::uint8_t*, std::size_t) override {}
    void line_set(const LINE_SETTINGS&) override {}
    void closed() override {}
    void reopened(int) override {}

private:
    cli_session& session_;
    const unsigned listen_ms_;
    QTimer listen_;
    std::optional<clock::time_point> first_;
    std::vector<DELIVERY> deliveries_;
    repeat_end end_ = repeat_end::stopped;
    unsigned sent_ = 0;
};

std::string milliseconds_text(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ms);
    return text;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> send_bytes(const OPTIONS& o, std::string& error)
{
    const bool hex = !o.text.has_value();
    const std::string& input = hex ? o.arguments.front() : *o.text;
    std::array<std::uint8_t, SEND_BUFFER_SIZE> buffer{};
    const CONSOLE_SEND send = prepare_send(input, hex, buffer, o.checksum);
    if (send.refused)
        error = "\"" + input + "\" is not hexadecimal bytes (such as \"01 03 00 00 00 01\" or 010300000001)";
    else if (send.cut)
        error = "one send takes at most " + std::to_string(SEND_BUFFER_SIZE) + " bytes, checksum included; these are " +
                std::to_string(send.wanted);
    else if (send.length == 0)
        error = hex ? "no bytes to send: HEX holds none" : "no bytes to send: --text is empty";
    else
        return std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(send.length));
    return std::nullopt;
}

int prepare_send_command(const OPTIONS& options)
{
    std::string error;
    if (send_bytes(options, error))
        return EXIT_DONE;
    cli_session::note(error + "; nothing was sent");
    return EXIT_USAGE;
}

job_task run_send(cli_session& s, const OPTIONS& o)
{
    std::string error;
    std::optional<std::vector<std::uint8_t>> bytes = send_bytes(o, error);
    if (!bytes) {  // checked by prepare_send_command already
        s.say(error);
        co_return EXIT_USAGE;
    }
    if (const int status = co_await s.connect(); status != EXIT_DONE)
        co_return status;
    const std::string sent_text = hex_bytes(bytes->data(), bytes->size());
    s.show_received(false);  // it goes to standard output, below
    send_run run(s, o.listen_ms);
    send_repeat repeat(s.timers(), run);
    // One send is a repeat of one.
    repeat.start(std::move(*bytes), o.repeat_ms != 0 ? o.repeat_ms : REPEAT_MIN_MS, o.count != 0 ? o.count : 1);
    int status = co_await s.wait();
    repeat.stop();

    nlohmann::ordered_json received = nlohmann::ordered_json::array();
    std::string text;
    for (const auto& [ms, delivery] : run.deliveries()) {
        received.push_back({{"ms", std::round(ms * 1000.0) / 1000.0}, {"bytes", hex_bytes(delivery.data(), delivery.size())}});
        text += milliseconds_text(ms) + "\t" + hex_bytes(delivery.data(), delivery.size()) + "\n";
    }
    s.set_output({{"sent", sent_text}, {"sends", run.sent()}, {"received", std::move(received)}}, text);
    const std::string sends = std::to_string(run.sent()) + (run.sent() == 1 ? " send" : " sends");
    if (run.end() == repeat_end::line_full) {
        s.set_reason(REASON_LINE_FULL);
        s.say("the line took nothing for long and its queue is full: stopped after " + sends +
              "; is the port's flow control holding it (a converter that is not ready)?");
    } else if (status == EXIT_DONE && run.deliveries().empty()) {
        status = EXIT_NOT_COMPLETED;
        s.set_reason(REASON_NO_ANSWER);
        s.say("nothing came back within " + std::to_string(o.listen_ms) + " ms of the last of " + sends);
    } else if (status == EXIT_DONE) {
        const std::size_t back = run.deliveries().size();
        s.inform(sends + " of " + sent_text + "; " + std::to_string(back) + (back == 1 ? " delivery" : " deliveries") +
                 " came back");
    }
    co_return status;
}

}  // namespace corvel::cli
