#include "protocol/qt/serial_link.hpp"

#include <algorithm>

#include <QEventLoop>

#include "ports/port_names.hpp"
#include "protocol/line_shortfall.hpp"
#include "protocol/line_time.hpp"
#include "protocol/qt/link_closes.hpp"
#include "protocol/read_cut.hpp"
#include "protocol/serial_failure.hpp"

namespace corvel {

namespace {

// How often a drain looks at what is still queued: the driver's own queue drains without an
// event.
constexpr int DRAIN_POLL_MS = 2;

QSerialPort::Parity parity_of(std::uint8_t code)
{
    switch (code) {
    case 1:
        return QSerialPort::OddParity;
    case 2:
        return QSerialPort::EvenParity;
    default:
        return QSerialPort::NoParity;
    }
}

QSerialPort::StopBits stop_bits_of(std::uint8_t code)
{
    switch (code) {
    case 1:
        return QSerialPort::OneAndHalfStop;
    case 2:
        return QSerialPort::TwoStop;
    default:
        return QSerialPort::OneStop;
    }
}

serial_failure failure_of(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::ResourceError:
        return serial_failure::resource;
    case QSerialPort::ReadError:
        return serial_failure::read;
    case QSerialPort::WriteError:
        return serial_failure::write;
    case QSerialPort::PermissionError:
        return serial_failure::permission;
    case QSerialPort::UnknownError:
        return serial_failure::unknown;
    default:
        return serial_failure::other;
    }
}

}  // namespace

CSerialLink::CSerialLink(QObject* parent) : QObject(parent), cutter_([this] { return port_is_open(); })
{
    drain_timer_.setInterval(DRAIN_POLL_MS);
    connect(&drain_timer_, &QTimer::timeout, this, &CSerialLink::check_drain);
    connect(&port_, &QSerialPort::readyRead, this, &CSerialLink::on_ready_read);
    connect(&port_, &QSerialPort::errorOccurred, this, &CSerialLink::on_error);
    line_clock_.start();
    connect(&port_, &QSerialPort::bytesWritten, this, [this](qint64 bytes) {
        // They take their line time from now, or from when those before them are out; the
        // driver's queue, looked at apart, holds the rest.
        const qint64 now = line_clock_.nsecsElapsed();
        const std::chrono::nanoseconds per_byte = char_time(current_line());
        line_free_at_ns_ = std::min(std::max(line_free_at_ns_, now) + (per_byte * bytes).count(),
                                    now + (per_byte * static_cast<qint64>(DRAIN_IN_FLIGHT)).count());
        emit handed(bytes);
        check_drain();
    });
}

CSerialLink::~CSerialLink()
{
    // Nothing can wait any more: a close that waited for its output ends now.
    end_drain();
    close_now();
}

int CSerialLink::open_port(const QString& name, const QString& at)
{
    end_drain();  // a close still waiting for its output ends now, dropping what is left
    close_port();
    lost_ = false;
    name_ = name;
    at_ = at;
    error_text_.clear();
    outcome_ = {};
    adapter_ = {};
    PORT_DEVICE port = resolve_port((at.isEmpty() ? name : at).toStdString(), ports_dir_);
    if (!at.isEmpty()) {
        // A lasting name is a link: the device is what it names, as for a COMn link.
        std::error_code ec;
        const std::filesystem::path device = std::filesystem::canonical(port.device, ec);
        if (!ec)
            port.device = device.string();
    }
    device_ = QString::fromStdString(port.device);
    if (port.device.empty()) {
        error_text_ = QString::fromStdString(port.error);
        outcome_.open_failed = true;
        return QSerialPort::DeviceNotFoundError;
    }
    if (refuse_foreign_hold(port.device)) {
        outcome_.open_failed = true;
        return QSerialPort::PermissionError;
    }
    port_.setPortName(device_);
    port_.setReadBufferSize(READ_SIZE);
    if (!port_.open(QIODevice::ReadWrite)) {
        const int code = port_.error() == QSerialPort::NoError ? QSerialPort::UnknownError : port_.error();
        error_text_ = device_ + QStringLiteral(": ") + port_.errorString();
        outcome_.open_failed = true;
        outcome_.link_reason = port_.errorString().toStdString();
        return code;
    }
    if (!hold_exclusively()) {
        port_.close();
        error_text_ = device_ + QStringLiteral(": in use by another program (it holds the device locked)");
        outcome_.open_failed = true;
        outcome_.exclusive_lock_refused = true;
        return QSerialPort::PermissionError;
    }
    port_.setFlowControl(QSerialPort::NoFlowControl);
    ask_low_latency();
    adapter_ = adapter_of(port.device);
    opened_at_.start();
    if (line_set_)
        setup(line_);
    emit opened();
    return 0;
}

void CSerialLink::close_port()
{
    cutter_.clear();
    if (!port_.isOpen() || closing_)
        return;
    if (lost_ || !output_on_its_way()) {
        close_now();
        return;
    }
    // What was queued goes out first; the port is closed for the core from now on.
    closing_ = true;
    link_closes::begun();
    when_drained([this] { close_now(); });
}

void CSerialLink::close_now()
{
    const bool waited = closing_;
    closing_ = false;
    if (port_.isOpen()) {
        if (!lost_ && output_waiting() > 0) {
            port_.clear(QSerialPort::Output);  // what has not gone out goes nowhere now
            emit output_dropped();
        }
        give_back_low_latency();
        port_.close();
        emit closed();
    }
    if (waited)
        link_closes::ended();
}

std::size_t CSerialLink::output_waiting() const
{
    if (!port_.isOpen() || lost_)
        return 0;
    return static_cast<std::size_t>(port_.bytesToWrite()) + driver_output_waiting();
}

bool CSerialLink::output_on_its_way() const
{
    if (!port_.isOpen() || lost_)
        return false;
    const qint64 settled = line_free_at_ns_ + std::chrono::nanoseconds(DRAIN_SETTLE).count();
    return output_waiting() > 0 || line_clock_.nsecsElapsed() < settled;
}

LINE_SETTINGS CSerialLink::current_line() const
{
    return line_set_ ? line_ : LINE_SETTINGS{static_cast<std::int32_t>(port_.baudRate()), 8, 0, 0};
}

void CSerialLink::when_drained(std::function<void()> then)
{
    drain_waiters_.push_back(std::move(then));
    // The bound covers what waits now and what is still on the line; a later waiter may
    // extend it, never shorten it.
    const qint64 on_line_ms = std::max<qint64>(0, (line_free_at_ns_ - line_clock_.nsecsElapsed()) / 1'000'000);
    const qint64 bound = drain_bound(output_waiting(), current_line()).count() + on_line_ms;
    if (!drain_timer_.isActive()) {
        drain_clock_.start();
        drain_bound_ms_ = bound;
        drain_timer_.start();
    } else {
        drain_bound_ms_ = std::max(drain_bound_ms_, drain_clock_.elapsed() + bound);
    }
}

void CSerialLink::check_drain()
{
    if (!drain_timer_.isActive())
        return;
    if (!output_on_its_way() || drain_clock_.elapsed() >= drain_bound_ms_)
        end_drain();
}

void CSerialLink::end_drain()
{
    drain_timer_.stop();
    // A waiter may wait again (or close): it finds the list empty.
    std::vector<std::function<void()>> waiters;
    waiters.swap(drain_waiters_);
    for (const std::function<void()>& then : waiters)
        then();
}

void CSerialLink::finish_closes() { link_closes::finish(); }

PORT_SNAPSHOT CSerialLink::diagnosis_snapshot() const
{
    if (!outcome_.lost_after_s || device_.isEmpty())
        return gather_snapshot(name_.toStdString(), ports_dir_, outcome_);
    // A link goes with its device, and COMn alone would then name the fixed numbering's
    // device: what went away is the device that was open.
    PORT_SNAPSHOT s = gather_snapshot(device_.toStdString(), ports_dir_, outcome_);
    s.port = name_.toStdString();
    s.com = com_number(s.port);
    return s;
}

bool CSerialLink::port_is_open() const { return port_.isOpen() && !lost_ && !closing_; }

bool CSerialLink::write_bytes(const std::uint8_t* data, std::size_t length)
{
    if (!port_is_open())
        return false;
    // Unread input belongs to no request made from now on. Output queued earlier stays: it
    // was sent by the user or an exchange and goes out first, in its order.
    port_.clear(QSerialPort::Input);
    if (static_cast<std::size_t>(port_.bytesToWrite()) + length > OUTPUT_QUEUE_LIMIT)
        return false;  // whole or not at all: a cut frame would be worse than a lost one
    // QSerialPort keeps the bytes and writes them from the event loop as the driver takes
    // them; nothing here waits, and no read is handed on inside the sender's call.
    port_.write(reinterpret_cast<const char*>(data), static_cast<qint64>(length));
    return true;
}

void CSerialLink::setup(const LINE_SETTINGS& line)
{
    const bool same_line = line_set_ && line == line_;
    line_ = line;
    line_set_ = true;
    missing_ = 0;
    if (!port_is_open())
        return;
    // Output still waiting was meant for the line as it was; in a new format the far end
    // would read it as garbage (a probe's frame at the previous rate), so it goes nowhere. In
    // the same format it goes out as meant (the last frame of an exchange that gave up, as
    // the line is set back to what it was).
    if (!same_line && output_waiting() > 0) {
        port_.clear(QSerialPort::Output);
        emit output_dropped();
    }
    // Each value is set on its own, so that one the platform refuses leaves the others set.
    if (!port_.setBaudRate(line.baud))
        missing_ |= LINE_PART_BAUD;
    if (!port_.setDataBits(line.data_bits == 7 ? QSerialPort::Data7 : QSerialPort::Data8))
        missing_ |= LINE_PART_DATA_BITS;
    if (!port_.setParity(parity_of(line.parity)))
        missing_ |= LINE_PART_PARITY;
    // Only Windows sets one and a half stop bits; elsewhere QSerialPort quietly sets one.
    [[maybe_unused]] const bool half_stop = line.stop_bits == 1;
#ifdef Q_OS_WIN
    const bool stop_settable = true;
#else
    const bool stop_settable = !half_stop;
#endif
    if (!port_.setStopBits(stop_bits_of(line.stop_bits)) || !stop_settable)
        missing_ |= LINE_PART_STOP_BITS;
}

QString CSerialLink::setup_shortfall() const { return QString::fromStdString(line_parts_text(line_, missing_, interface_language::english)); }

int CSerialLink::reopen()
{
    const QString name = name_;
    const QString at = at_;  // a port opened where its adapter came back stays there
    close_port();
    return open_port(name, at);
}

void CSerialLink::on_ready_read()
{
    const QByteArray data = port_.readAll();
    if (closing_)
        return;  // closed for the core: nothing more is read
    cutter_.take(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size()));
}

void CSerialLink::on_error(QSerialPort::SerialPortError error)
{
    // Which failures mean a device that has gone is the platform's rule.
    if (!failure_means_gone(failure_of(error)) || lost_ || !port_.isOpen())
        return;
    if (closing_) {
        // Gone while its output drained: the close ends at once, from the drain's next look.
        lost_ = true;
        return;
    }
    // The device is gone. Behave as closed from now on; the port object itself is closed
    // once control is back in the event loop, outside QSerialPort's own notification.
    lost_ = true;
    cutter_.clear();
    outcome_ = {};
    outcome_.lost_after_s = static_cast<double>(opened_at_.elapsed()) / 1000.0;
    outcome_.adapter = adapter_;
    const QString reason = device_ + QStringLiteral(": the port has gone (") + port_.errorString() + QStringLiteral(")");
    QTimer::singleShot(0, this, [this] {
        if (lost_)
            port_.close();
    });
    if (port_.bytesToWrite() > 0)
        emit output_dropped();
    emit port_lost(reason);
}

}  // namespace corvel
