#include "protocol/qt/network_link.hpp"

#include <algorithm>

#include "protocol/line_shortfall.hpp"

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
}

CNetworkLink::~CNetworkLink()
{
    close_port();
    timers_.forget(client_);
}

int CNetworkLink::open_port(const QString& name)
{
    close_port();
    name_ = name;
    failure_ = network_failure::none;
    error_ = {};
    announced_ = false;
    const std::optional<NETWORK_PORT> port = parse_network_port(name.toStdString(), error_);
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
    connect(socket_, &QTcpSocket::bytesWritten, this, &CNetworkLink::feed);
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
    pending_.clear();
    client_.stop();
    drop_socket(true);
    if (state_ == state::connecting || state_ == state::connected)
        state_ = state::closed;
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
    pending_.clear();
    if (rfc2217() && state_ == state::connected)
        client_.request_line(line);  // while connecting: asked for once the connection is made
}

int CNetworkLink::reopen()
{
    const QString name = name_;
    close_port();
    return open_port(name);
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
    pending_.clear();
    client_.stop();
    drop_socket(false);
    state_ = state::failed;
    failure_ = kind;
    error_ = network_failure_text(name_.toStdString(), port_, kind, detail);
    emit open_failed(error_text());
}

void CNetworkLink::lose(const std::string& detail)
{
    // A server that ends the connection at once has refused it (ser2net: "Port already in use").
    const bool at_once = connected_at_.elapsed() < NETWORK_CLOSED_AT_ONCE_MS;
    failure_ = at_once ? network_failure::closed_at_once : network_failure::lost;
    error_ = network_failure_text(name_.toStdString(), port_, failure_,
                                  at_once ? server_words(first_words_.data(), first_words_.size()) : detail);
    const bool was_announced = announced_;
    cutter_.clear();
    pending_.clear();
    client_.stop();
    drop_socket(false);
    if (!was_announced) {
        state_ = state::failed;
        emit open_failed(error_text());
        return;
    }
    state_ = state::lost;
    emit port_lost(error_text());
}

}  // namespace corvel
