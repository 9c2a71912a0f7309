#include "protocol/qt/serial_link.hpp"

#include "protocol/line_shortfall.hpp"
#include "protocol/port_names.hpp"
#include "protocol/read_cut.hpp"

#ifndef _WIN32
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#endif
#ifdef __linux__
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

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

CSerialLink::CSerialLink(QObject* parent) : QObject(parent), cutter_([this] { return port_is_open(); })
{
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

bool CSerialLink::refuse_foreign_hold(const std::string& device)
{
#ifndef _WIN32
    // QSerialPort would take a lock file without a program name (minicom's, lockdev's) or one
    // it cannot read (the binary form) for stale and remove it, and as root it opens a device
    // that another program holds exclusively: so every hold is looked at here first.
    if (is_terminal_device(device) == false)
        return false;  // no serial port: the opening fails on its own and the doctor says why
    const std::vector<LOCK_FILE> locks = lock_files_of(device);
    const long own_pid = ::getpid();
    if (const auto hold = port_hold(locks, openers_of(device), own_pid)) {
        error_text_ = device_ + QStringLiteral(": in use by another program (process %1, %2%3)")
                                    .arg(hold->holder.pid)
                                    .arg(QString::fromStdString(hold->holder.name))
                                    .arg(hold->lock_file.empty()
                                             ? QString()
                                             : QStringLiteral(", lock file ") + QString::fromStdString(hold->lock_file));
        return true;
    }
    for (const LOCK_FILE& lock : locks)
        if (lock_is_stale(lock, own_pid) && !lock_is_own_leftover(lock)) {
            error_text_ = device_ + QStringLiteral(": locked by %1, which another program left behind")
                                        .arg(QString::fromStdString(lock.path));
            return true;
        }
#else
    (void)device;
#endif
    return false;
}

bool CSerialLink::hold_exclusively()
{
#ifndef _WIN32
    // The advisory lock that picocom and others take; ours lets them see the port is taken.
    if (::flock(static_cast<int>(port_.handle()), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return false;
#endif
    return true;
}

void CSerialLink::ask_low_latency()
{
    low_latency_ = low_latency::not_offered;
#ifdef __linux__
    const int fd = static_cast<int>(port_.handle());
    serial_struct info{};
    if (::ioctl(fd, TIOCGSERIAL, &info) != 0)
        return;  // a pseudo-terminal, or a driver without it: nothing changes
    if ((info.flags & ASYNC_LOW_LATENCY) != 0) {
        low_latency_ = low_latency::already_set;
        return;
    }
    info.flags |= ASYNC_LOW_LATENCY;
    if (::ioctl(fd, TIOCSSERIAL, &info) == 0)
        low_latency_ = low_latency::set;
#endif
}

void CSerialLink::give_back_low_latency()
{
#ifdef __linux__
    if (low_latency_ == low_latency::set && !lost_) {
        const int fd = static_cast<int>(port_.handle());
        serial_struct info{};
        if (::ioctl(fd, TIOCGSERIAL, &info) == 0) {
            info.flags &= ~ASYNC_LOW_LATENCY;
            ::ioctl(fd, TIOCSSERIAL, &info);
        }
    }
#endif
    low_latency_ = low_latency::not_offered;
}

void CSerialLink::close_port()
{
    cutter_.clear();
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
    const bool half_stop = line.stop_bits == 1;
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
    cutter_.take(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size()));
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
    cutter_.clear();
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
