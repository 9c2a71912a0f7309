#include "protocol/qt/network_link.hpp"

#include <algorithm>

#ifdef __linux__
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include "protocol/line_shortfall.hpp"
#include "protocol/line_time.hpp"
#include "protocol/qt/link_closes.hpp"

namespace corvel {

namespace {

constexpr unsigned ALL_PARTS = LINE_PART_BAUD | LINE_PART_DATA_BITS | LINE_PART_PARITY | LINE_PART_STOP_BITS;
// What is kept of the data of a connection's first moments: enough for a server's refusal.
constexpr std::size_t FIRST_WORDS_SIZE = 256;

}  // namespace

CNetworkLink::CNetworkLink(QObject* parent)
    : QObject(parent), client_(timers_, *this), cutter_([this] { return state_ == state::connected; })
{
    connect_timer_.setSingleShot(true);
    connect(&connect_timer_, &QTimer::timeout, this, &CNetworkLink::on_connect_timeout);
    close_timer_.setSingleShot(true);
    connect(&close_timer_, &QTimer::timeout, this, &CNetworkLink::end_close);
    drain_timer_.setSingleShot(true);
    connect(&drain_timer_, &QTimer::timeout, this, &CNetworkLink::end_drain);
}

CNetworkLink::~CNetworkLink()
{
    // Nothing can wait any more.
    drop_pending();
    drop_socket(true);
    end_close();
    end_drain();
    timers_.forget(client_);
}

int CNetworkLink::open_port(const QString& address, const QString& name)
{
    // Another connection ends at once, what it still had to send dropped: the server sees
    // the port free before the new connection asks for it.
    end_close();
    drop_pending();
    drop_socket(true);
    connect_timer_.stop();
    cutter_.clear();
    client_.stop();
    address_ = address;
    name_ = name.isEmpty() ? address : name;
    failure_ = network_failure::none;
    failure_detail_.clear();
    error_ = {};
    announced_ = false;
    const std::optional<NETWORK_PORT> port = parse_network_port(address.toStdString(), error_);
    if (!port) {
        port_ = {};
        failure_ = network_failure::bad_name;
        state_ = state::failed;
        return BAD_NAME;
    }
    port_ = *port;
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, this, &CNetworkLink::on_connected);
    connect(socket_, &QTcpSocket::readyRead, this, &CNetworkLink::on_ready_read);
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
        feed();
        check_drain();
    });
    connect(socket_, &QTcpSocket::errorOccurred, this, &CNetworkLink::on_socket_error);
    connect(socket_, &QTcpSocket::disconnected, this, &CNetworkLink::on_disconnected);
    state_ = state::connecting;
    connect_timer_.start(static_cast<int>(NETWORK_CONNECT_TIMEOUT_MS));
    // A host name is looked up by Qt in the background; an address is used as it is.
    socket_->connectToHost(QString::fromStdString(port_.host), port_.port);
    return 0;
}

void CNetworkLink::close_port()
{
    connect_timer_.stop();
    cutter_.clear();
    const bool was_open = port_is_open();
    if (state_ == state::connected && socket_ && !(rfc2217() && client_.waiting())) {
        // What was written goes out first, all of it now (the core sees the port closed).
        while (!pending_.empty()) {
            const std::size_t n = pending_.size();
            encoded_.clear();
            if (rfc2217())
                client_.encode_data(pending_.data(), n, encoded_);
            else
                encoded_.assign(pending_.begin(), pending_.end());
            pending_.clear();
            socket_->write(reinterpret_cast<const char*>(encoded_.data()), static_cast<qint64>(encoded_.size()));
            emit handed(static_cast<qint64>(n));
        }
    }
    drop_pending();  // what waits for the server's answer to a line change cannot go now
    client_.stop();
    if (state_ == state::connected && socket_ && socket_->bytesToWrite() > 0) {
        end_close();  // one close waits at a time
        closing_socket_ = socket_;
        socket_ = nullptr;
        closing_socket_->disconnect(this);
        connect(closing_socket_, &QTcpSocket::disconnected, this, &CNetworkLink::end_close);
        connect(closing_socket_, &QTcpSocket::errorOccurred, this, &CNetworkLink::end_close);
        connect(closing_socket_, &QTcpSocket::bytesWritten, this, &CNetworkLink::check_drain);
        link_closes::begun();
        const LINE_SETTINGS line = line_.baud > 0 ? line_ : LINE_SETTINGS{9600, 8, 0, 0};
        close_timer_.start(static_cast<int>(drain_bound(output_waiting(), line).count()));
        state_ = state::closed;
        closing_socket_->disconnectFromHost();  // writes what it holds, then closes
        return;
    }
    drop_socket(true);
    if (state_ == state::connecting || state_ == state::connected)
        state_ = state::closed;
    if (was_open)
        emit closed();
    check_drain();
}

void CNetworkLink::end_close()
{
    if (!closing_socket_)
        return;
    QTcpSocket* socket = closing_socket_;
    closing_socket_ = nullptr;
    close_timer_.stop();
    socket->disconnect(this);
    if (socket->bytesToWrite() > 0)
        emit output_dropped();  // the bound ran out: what is left goes nowhere
    socket->abort();
    socket->deleteLater();
    emit closed();
    link_closes::ended();
    check_drain();
}

void CNetworkLink::drop_pending()
{
    if (pending_.empty())
        return;
    pending_.clear();
    emit output_dropped();
}

std::size_t CNetworkLink::output_waiting() const
{
    std::size_t n = pending_.size();
    if (socket_)
        n += static_cast<std::size_t>(socket_->bytesToWrite());
    if (closing_socket_)
        n += static_cast<std::size_t>(closing_socket_->bytesToWrite());
    return n;
}

void CNetworkLink::when_drained(std::function<void()> then)
{
    drain_waiters_.push_back(std::move(then));
    const LINE_SETTINGS line = line_.baud > 0 ? line_ : LINE_SETTINGS{9600, 8, 0, 0};
    const int bound = static_cast<int>(drain_bound(output_waiting(), line).count() + RFC2217_ANSWER_MS);
    if (!drain_timer_.isActive() || drain_timer_.remainingTime() < bound)
        drain_timer_.start(bound);
    // Never inside the caller: from the event loop, when nothing waits already.
    QTimer::singleShot(0, this, &CNetworkLink::check_drain);
}

void CNetworkLink::check_drain()
{
    if (!drain_waiters_.empty() && output_waiting() == 0)
        end_drain();
}

void CNetworkLink::end_drain()
{
    drain_timer_.stop();
    std::vector<std::function<void()>> waiters;
    waiters.swap(drain_waiters_);
    for (const std::function<void()>& then : waiters)
        then();
}

void CNetworkLink::drop_socket(bool abort_now)
{
    if (!socket_)
        return;
    QTcpSocket* socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    // Closed now when the user closes, so that the server sees the port free at once; from
    // inside the socket's own notification it is closed when deleted, back in the event loop.
    if (abort_now)
        socket->abort();
    socket->deleteLater();
}

std::string CNetworkLink::title() const
{
    return (name_ == address_ ? address_ : name_ + QStringLiteral(" (") + address_ + ')').toStdString();
}

network_line CNetworkLink::line_kind() const
{
    if (!rfc2217())
        return network_line::raw;
    const rfc2217_codec& codec = client_.codec();
    if (!codec.telnet())
        return network_line::no_telnet;
    return codec.com_port() == com_port_answer::refused ? network_line::option_refused : network_line::set_by_tool;
}

bool CNetworkLink::speaks_rfc2217() const
{
    return rfc2217() && state_ == state::connected && client_.codec().com_port() == com_port_answer::accepted;
}

bool CNetworkLink::waiting_for_server() const { return rfc2217() && state_ == state::connected && client_.waiting(); }

unsigned CNetworkLink::acknowledged_parts() const { return rfc2217() ? client_.codec().acknowledged_parts() : 0; }

unsigned CNetworkLink::setup_missing() const
{
    if (!line_set_)
        return 0;
    if (!speaks_rfc2217())
        return ALL_PARTS;
    return client_.codec().missing();
}

QString CNetworkLink::setup_shortfall() const
{
    return QString::fromStdString(line_parts_text(line_, setup_missing(), interface_language::english));
}

bool CNetworkLink::port_is_open() const { return state_ == state::connecting || state_ == state::connected; }

bool CNetworkLink::write_bytes(const std::uint8_t* data, std::size_t length)
{
    if (!port_is_open())
        return false;
    const std::size_t in_socket = socket_ ? static_cast<std::size_t>(socket_->bytesToWrite()) : 0;
    if (pending_.size() + in_socket + length > OUTPUT_QUEUE_LIMIT)
        return false;  // whole or not at all: a cut frame would be worse than a lost one
    pending_.insert(pending_.end(), data, data + length);
    feed();
    return true;
}

void CNetworkLink::setup(const LINE_SETTINGS& line)
{
    line_ = line;
    line_set_ = true;
    if (!port_is_open())
        return;
    // Output still waiting was meant for the line as it was. On raw TCP the line stays the
    // server's, but what a setup promises holds alike.
    drop_pending();
    if (rfc2217() && state_ == state::connected)
        client_.request_line(line);  // while connecting: asked for once the connection is made
}

int CNetworkLink::reopen()
{
    const QString address = address_;
    const QString name = name_;
    return open_port(address, name);
}

void CNetworkLink::send_to_server(const std::uint8_t* data, std::size_t n)
{
    if (socket_ && state_ == state::connected)
        socket_->write(reinterpret_cast<const char*>(data), static_cast<qint64>(n));
}

void CNetworkLink::wait_over()
{
    feed();
    announce();
    if (state_ == state::connected && announced_)
        emit line_answered();
}

NETWORK_SNAPSHOT CNetworkLink::diagnosis_snapshot() const
{
    NETWORK_SNAPSHOT s;
    s.name = name_.toStdString();
    s.address = address_.toStdString();
    s.failure = failure_;
    s.detail = failure_detail_;
    s.connected = state_ == state::connected;
    s.line = line_kind();
    s.asked = line_;
    s.unacknowledged = line_set_ && speaks_rfc2217() ? client_.codec().missing() : 0;
    return s;
}

void CNetworkLink::on_connected()
{
    connect_timer_.stop();
    state_ = state::connected;
    connected_at_.start();
    first_words_.clear();
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);  // frames are small and waited for
    if (rfc2217()) {
        client_.start();
        if (line_set_)
            client_.request_line(line_);
    }
    if (state_ != state::connected)
        return;
    feed();
    announce();
}

void CNetworkLink::announce()
{
    if (announced_ || state_ != state::connected)
        return;
    if (rfc2217() && client_.codec().com_port() == com_port_answer::pending)
        return;
    announced_ = true;
    emit opened();
}

void CNetworkLink::on_ready_read()
{
    QTcpSocket* socket = socket_;
    const QByteArray bytes = socket->readAll();
#ifdef __linux__
    // What arrived is acknowledged at once, not some 40 ms later: a server that sends a reply
    // in pieces (ser2net as its device delivers them) waits for that acknowledgement before
    // the next piece, and the module's reply would wait with it. Linux turns this off again
    // by itself, so it is asked for after every read.
    const int quick = 1;
    ::setsockopt(static_cast<int>(socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &quick, sizeof quick);
#endif
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const auto n = static_cast<std::size_t>(bytes.size());
    received_.clear();
    if (rfc2217())
        client_.receive(data, n, received_);  // may answer the server, let data flow, announce
    else
        received_.assign(data, data + n);
    if (socket_ != socket || state_ != state::connected)
        return;  // closed or reopened meanwhile
    if (connected_at_.elapsed() < NETWORK_CLOSED_AT_ONCE_MS && first_words_.size() < FIRST_WORDS_SIZE)
        first_words_.insert(first_words_.end(), received_.begin(),
                            received_.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                    received_.size(), FIRST_WORDS_SIZE - first_words_.size())));
    announce();
    if (state_ == state::connected && !received_.empty())
        cutter_.take(received_.data(), received_.size());
}

void CNetworkLink::feed()
{
    if (!socket_ || state_ != state::connected || (rfc2217() && client_.waiting()))
        return;
    while (!pending_.empty() && static_cast<std::size_t>(socket_->bytesToWrite()) < FEED_SIZE) {
        const std::size_t n = std::min(pending_.size(), FEED_SIZE);
        encoded_.clear();
        if (rfc2217())
            client_.encode_data(pending_.data(), n, encoded_);
        else
            encoded_.assign(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
        socket_->write(reinterpret_cast<const char*>(encoded_.data()), static_cast<qint64>(encoded_.size()));
        emit handed(static_cast<qint64>(n));
    }
}

void CNetworkLink::on_socket_error(QAbstractSocket::SocketError error)
{
    const std::string reason = socket_ ? socket_->errorString().toStdString() : std::string();
    if (state_ == state::connecting) {
        switch (error) {
        case QAbstractSocket::HostNotFoundError:
            fail_opening(network_failure::resolve_failed, {});
            return;
        case QAbstractSocket::ConnectionRefusedError:
            fail_opening(network_failure::refused, reason);
            return;
        case QAbstractSocket::SocketTimeoutError:
            fail_opening(network_failure::no_answer, reason);
            return;
        default:
            fail_opening(network_failure::connect_failed, reason);
            return;
        }
    }
    if (state_ == state::connected)
        lose(error == QAbstractSocket::RemoteHostClosedError ? std::string() : reason);
}

void CNetworkLink::on_disconnected()
{
    if (state_ == state::connected)
        lose({});  // the server closed it
}

void CNetworkLink::on_connect_timeout()
{
    if (state_ != state::connecting)
        return;
    drop_socket(true);  // our own timer: the attempt can end now
    fail_opening(network_failure::no_answer, {});
}

void CNetworkLink::fail_opening(network_failure kind, const std::string& detail)
{
    connect_timer_.stop();
    cutter_.clear();
    drop_pending();
    client_.stop();
    drop_socket(false);
    state_ = state::failed;
    failure_ = kind;
    failure_detail_ = detail;
    error_ = network_failure_text(title(), port_, kind, detail);
    emit open_failed(error_text());
}

void CNetworkLink::lose(const std::string& detail)
{
    // A server that ends the connection at once has refused it (ser2net: "Port already in use").
    const bool at_once = connected_at_.elapsed() < NETWORK_CLOSED_AT_ONCE_MS;
    failure_ = at_once ? network_failure::closed_at_once : network_failure::lost;
    failure_detail_ = at_once ? server_words(first_words_.data(), first_words_.size()) : detail;
    error_ = network_failure_text(title(), port_, failure_, failure_detail_);
    const bool was_announced = announced_;
    cutter_.clear();
    drop_pending();
    client_.stop();
    drop_socket(false);
    QTimer::singleShot(0, this, &CNetworkLink::check_drain);
    if (!was_announced) {
        state_ = state::failed;
        emit open_failed(error_text());
        return;
    }
    state_ = state::lost;
    emit port_lost(error_text());
}

}  // namespace corvel
