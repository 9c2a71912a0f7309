#include "protocol/qt/serial_link.hpp"

#include <algorithm>
#include <array>

#include "protocol/line_shortfall.hpp"
#include "protocol/port_names.hpp"

namespace corvel {

namespace {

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

}  // namespace

CSerialLink::CSerialLink(QObject* parent) : QObject(parent)
{
    quiet_timer_.setSingleShot(true);
    quiet_timer_.setTimerType(Qt::PreciseTimer);
    connect(&quiet_timer_, &QTimer::timeout, this, &CSerialLink::on_quiet);
    connect(&port_, &QSerialPort::readyRead, this, &CSerialLink::on_ready_read);
    connect(&port_, &QSerialPort::errorOccurred, this, &CSerialLink::on_error);
}

CSerialLink::~CSerialLink() { close_port(); }

int CSerialLink::open_port(const QString& name)
{
    close_port();
    lost_ = false;
    name_ = name;
    error_text_.clear();
    outcome_ = {};
    adapter_ = {};
    PORT_DEVICE port = resolve_port(name.toStdString(), ports_dir_);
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
    quiet_timer_.stop();
    gathered_.clear();
    if (port_.isOpen()) {
        if (!lost_)
            port_.clear(QSerialPort::Output);  // what has not gone out goes nowhere now
        give_back_low_latency();
        port_.close();
    }
}

PORT_SNAPSHOT CSerialLink::diagnosis_snapshot() const
{
    return gather_snapshot(name_.toStdString(), ports_dir_, outcome_);
}

bool CSerialLink::port_is_open() const { return port_.isOpen() && !lost_; }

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
    line_ = line;
    line_set_ = true;
    missing_ = 0;
    if (!port_is_open())
        return;
    // Output still waiting was meant for the line as it was; in the new format the far end
    // would read it as garbage (a probe's frame at the previous rate), so it goes nowhere.
    port_.clear(QSerialPort::Output);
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
    close_port();
    return open_port(name);
}

void CSerialLink::on_ready_read()
{
    const QByteArray data = port_.readAll();
    gathered_.insert(gathered_.end(), data.begin(), data.end());
    if (gathered_.empty())
        return;
    quiet_timer_.start(READ_QUIET_MS);
    deliver_ready_reads();
}

void CSerialLink::on_quiet()
{
    deliver_ready_reads();
    if (!gathered_.empty() && port_is_open())
        deliver(gathered_.size());
}

std::size_t CSerialLink::ready_read_length() const
{
    return read_ending_now(gathered_.data(), gathered_.size());
}

void CSerialLink::deliver_ready_reads()
{
    // A whole frame goes on as soon as its last byte is in: the module sends nothing unasked
    // after its reply, so the quiet line would only delay the next request (see read_cut).
    // The handler may send, close or reopen; each turn looks at what is gathered then.
    while (port_is_open()) {
        const std::size_t length = ready_read_length();
        if (length == 0)
            break;
        deliver(length);
    }
    if (gathered_.empty())
        quiet_timer_.stop();
}

void CSerialLink::deliver(std::size_t length)
{
    // The handler may send, close or reopen; the read it gets is its own copy.
    std::array<std::uint8_t, READ_SIZE> read;
    length = std::min(length, std::min(READ_SIZE, gathered_.size()));
    std::copy_n(gathered_.begin(), length, read.begin());
    gathered_.erase(gathered_.begin(), gathered_.begin() + static_cast<std::ptrdiff_t>(length));
    if (on_read_)
        on_read_(read.data(), length);
}

void CSerialLink::on_error(QSerialPort::SerialPortError error)
{
    // A read that fails is a device that has gone: an unplugged adapter gives a resource
    // error, the closed far end of a pseudo-terminal a read error (EIO) on every attempt.
    if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) || lost_ || !port_.isOpen())
        return;
    // The device is gone. Behave as closed from now on; the port object itself is closed
    // once control is back in the event loop, outside QSerialPort's own notification.
    lost_ = true;
    quiet_timer_.stop();
    gathered_.clear();
    outcome_ = {};
    outcome_.lost_after_s = static_cast<double>(opened_at_.elapsed()) / 1000.0;
    outcome_.adapter = adapter_;
    const QString reason = device_ + QStringLiteral(": the port has gone (") + port_.errorString() + QStringLiteral(")");
    QTimer::singleShot(0, this, [this] {
        if (lost_)
            port_.close();
    });
    emit port_lost(reason);
}

}  // namespace corvel
