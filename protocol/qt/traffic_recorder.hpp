// A recording of one connection's traffic, as a pcap file of the serial link type
// (protocol/pcap_file): a traffic observer of the module connection that writes every write
// the driver took and every delivery as a record with its time in microseconds, and each
// change of the line as a status record (the port opened, the line set, closed, opened again,
// lost), so that a reader knows at which line each byte travelled. Each record is in the file
// as soon as it happens.
#pragma once

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "protocol/pcap_file.hpp"
#include "protocol/qt/module_connection.hpp"

namespace corvel {

class traffic_recorder : public QObject, public traffic_observer {
public:
    // Starts recording `connection` into the file `path` (pcap_writer::open says which files
    // it takes). When the port is open already, the first records name it and its line.
    // Nothing, with `reason` set (without the path), when the file cannot be made.
    static std::unique_ptr<traffic_recorder> start(module_connection& connection, const std::filesystem::path& path,
                                                   BILINGUAL_TEXT& reason);
    // Stops (below).
    ~traffic_recorder() override;
    traffic_recorder(const traffic_recorder&) = delete;
    traffic_recorder& operator=(const traffic_recorder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Stops observing and closes the file; nothing more is recorded.
    void stop();
    // Why the recording stopped before its end (the file could not be written, without the
    // path); empty while it is whole.
    const BILINGUAL_TEXT& problem() const { return problem_; }
    // `call` runs once, from the event loop, when a write has failed and the recording has
    // stopped (problem() says why): a window says so at once.
    void when_failed(std::function<void()> call) { when_failed_ = std::move(call); }

    // traffic_observer
    void sent(const std::uint8_t* data, std::size_t length) override;
    // A write dropped before it reached the line is no traffic: nothing is recorded.
    void not_sent(const std::uint8_t*, std::size_t) override {}
    void received(const std::uint8_t* data, std::size_t length) override;
    void line_set(const LINE_SETTINGS& line) override;
    void closed() override;
    void reopened(int status) override;

private:
    traffic_recorder(module_connection& connection, std::filesystem::path path);
    void record(traffic_event event, const std::uint8_t* data, std::size_t length);
    void record(std::string_view status);

    module_connection& connection_;
    const std::filesystem::path path_;
    pcap_writer writer_;
    BILINGUAL_TEXT problem_;
    std::function<void()> when_failed_;
};

}  // namespace corvel
