#include "tools/corvel/traffic_trace.hpp"

#include <cstdio>
#include <iostream>
#include <utility>

#include "protocol/code_tables.hpp"
#include "protocol/frame.hpp"
#include "ports/network_failure.hpp"
#include "tools/corvel/frame_meaning.hpp"

namespace corvel::cli {

namespace {

std::string line_text(const LINE_SETTINGS& line)
{
    const CODE_ROW* parity_row = row_of_line(UART_PARITY_CODES, line.parity);
    const std::string parity = line.parity != 0 && parity_row != nullptr ? word_of(*parity_row) + " parity" : "no parity";
    const std::string stop = line_item(UART_STOP_CODES, line.stop_bits, interface_language::english);
    return std::to_string(line.baud) + " bit/s, " + std::to_string(line.data_bits) + " data bits, " + parity +
           ", " + stop + " stop bit" + (line.stop_bits == 0 ? "" : "s");
}

}  // namespace

traffic_trace::traffic_trace(const module_connection& port, bool verbose, std::string label)
    : port_(port), verbose_(verbose), label_(std::move(label)), start_(std::chrono::steady_clock::now())
{
    QObject::connect(&port_, &module_connection::opened, [this] {
        const std::string device = port_.device().toStdString();
        if (port_.is_network()) {
            // What the server does with the line, in words.
            const network_line line = port_.network_link().line_kind();
            log("connected to " + device + "; " + network_line_text(device, line).english.substr(device.size() + 2));
            return;
        }
        switch (port_.serial_link().low_latency_state()) {
        case CSerialLink::low_latency::set:
            log("port " + device + " opened; low latency set (given back on closing)");
            break;
        case CSerialLink::low_latency::already_set:
            log("port " + device + " opened; low latency was set already");
            break;
        case CSerialLink::low_latency::not_offered:
            log("port " + device + " opened; its driver offers no low latency (left as it was)");
            break;
        }
    });
}

void traffic_trace::log(const std::string& text) const
{
    if (!verbose_)
        return;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%8lld ms] ", static_cast<long long>(ms));
    std::cerr << label_ << stamp << text << std::endl;
}

void traffic_trace::sent(const std::uint8_t* data, std::size_t length)
{
    if (length >= 4 && data[0] == FRAME_HEAD0 && data[1] == FRAME_HEAD1) {
        last_sent_ = SENT_FRAME{data[2], data[3]};
        sent_.insert(data[3]);
    }
    log("sent " + frame_meaning(data, length) + ": " + hex_bytes(data, length));
}

void traffic_trace::not_sent(const std::uint8_t* data, std::size_t length)
{
    log("not sent (dropped before it went out) " + frame_meaning(data, length) + ": " + hex_bytes(data, length));
}

void traffic_trace::line_set(const LINE_SETTINGS& line) { log("line " + line_text(line)); }

void traffic_trace::closed() { log("port closed"); }

void traffic_trace::reopened(int status)
{
    log(status == 0 ? "port opened again" : "port could not be opened again: " + port_.error_text().toStdString());
}

void traffic_trace::received(const std::uint8_t* data, std::size_t length)
{
    if (length >= COMMAND_FRAME::SIZE && COMMAND_FRAME::verify(data, length) && data[2] == CMD_REPLY)
        replies_.insert(data[3]);
    log("received " + frame_meaning(data, length) + ": " + hex_bytes(data, length));
}

void traffic_trace::forget()
{
    last_sent_.reset();
    sent_.clear();
    replies_.clear();
}

}  // namespace corvel::cli
