#include "protocol/qt/traffic_recorder.hpp"

#include <QTimer>

#include <chrono>
#include <utility>

namespace corvel {

namespace {

std::int64_t now_us()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::unique_ptr<traffic_recorder> traffic_recorder::start(module_connection& connection,
                                                          const std::filesystem::path& path, BILINGUAL_TEXT& reason)
{
    std::unique_ptr<traffic_recorder> recorder(new traffic_recorder(connection, path));
    if (!recorder->writer_.open(path, reason))
        return nullptr;
    if (connection.port_is_open()) {
        recorder->record(open_status(connection.device().toStdString()));
        if (connection.line().baud > 0)
            recorder->record(line_status(connection.line()));
    }
    connection.add_traffic_observer(recorder.get());
    return recorder;
}

traffic_recorder::traffic_recorder(module_connection& connection, std::filesystem::path path)
    : connection_(connection), path_(std::move(path))
{
    connect(&connection_, &module_connection::opened, this,
            [this] { record(open_status(connection_.device().toStdString())); });
    connect(&connection_, &module_connection::port_lost, this,
            [this](const QString& reason) { record(lost_status(reason.toStdString())); });
}

traffic_recorder::~traffic_recorder() { stop(); }

void traffic_recorder::stop()
{
    connection_.remove_traffic_observer(this);
    QObject::disconnect(&connection_, nullptr, this, nullptr);
    if (!writer_.close() && problem_.empty())
        problem_ = writer_.error();
}

void traffic_recorder::record(traffic_event event, const std::uint8_t* data, std::size_t length)
{
    if (!writer_.is_open() || writer_.write(now_us(), event, data, length))
        return;
    problem_ = writer_.error();
    // Told from the event loop: this runs inside the link's or the session's handlers.
    if (when_failed_)
        QTimer::singleShot(0, this, [this] {
            if (when_failed_)
                std::exchange(when_failed_, {})();
        });
}

void traffic_recorder::record(std::string_view status)
{
    record(traffic_event::status, reinterpret_cast<const std::uint8_t*>(status.data()), status.size());
}

void traffic_recorder::sent(const std::uint8_t* data, std::size_t length) { record(traffic_event::sent, data, length); }

void traffic_recorder::received(const std::uint8_t* data, std::size_t length)
{
    record(traffic_event::received, data, length);
}

void traffic_recorder::line_set(const LINE_SETTINGS& line) { record(line_status(line)); }

void traffic_recorder::closed() { record(CLOSE_STATUS); }

void traffic_recorder::reopened(int status) { record(reopen_status(status)); }

}  // namespace corvel
