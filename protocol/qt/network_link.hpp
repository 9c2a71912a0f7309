// The network link: a module behind a serial device server, over QTcpSocket on the
// user-interface thread, driven by its events, behind the same link interface as the serial
// link. `rfc2217://HOST:PORT` speaks telnet with the COM port option (protocol/rfc2217_client),
// so a line change reaches the server's serial port; `tcp://HOST:PORT` passes raw bytes, and
// the line is the server's.
//
// Opening never waits: open_port starts the connection (a host name is resolved by Qt without
// holding the event loop) and returns; the link counts as open from then on, and what is
// written meanwhile waits for the connection. opened() follows once the connection is made and
// the server has answered the COM port option (or the answer's bound has passed), or
// open_failed() with the reason (the name resolves to nothing, the connection is refused, no
// answer within NETWORK_CONNECT_TIMEOUT_MS). A connection that ends is port_lost(); one the
// server ends at once (another client holds its port) says so with the server's own words.
//
// Reads are cut as on the serial link (CReadCutter: 2 ms of quiet line, 1024 bytes, a whole
// frame at once). Writes never wait: they queue behind what was queued before and go to the
// socket as it takes them, bounded by OUTPUT_QUEUE_LIMIT (refused whole, never cut). A line
// change (setup) discards output that has not gone to the socket and is sent as RFC 2217
// requests; the next data waits until the server has acknowledged every value (at most
// RFC2217_ANSWER_MS), and the values it acknowledged are the line (acknowledged_line;
// setup_missing names what it did not set). Bytes already handed to the network cannot be
// called back: the server purges its own buffers at every line change.
//
// Closing lets what was written go out first, as on the serial link: the link is closed for
// the core at once, and the connection ends once the socket has handed the rest to the
// network (bounded by the time those bytes need on the server's line plus a margin); a
// program's end lets such closes finish (protocol/qt/link_closes).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "lang/added_texts.hpp"
#include "ports/network_failure.hpp"
#include "ports/network_port.hpp"
#include "protocol/link_interfaces.hpp"
#include "protocol/network_doctor.hpp"
#include "protocol/qt/qt_timers.hpp"
#include "protocol/qt/read_cutter.hpp"
#include "protocol/rfc2217_client.hpp"

namespace corvel {

class CNetworkLink : public QObject, public link, private rfc2217_carrier {
    Q_OBJECT
public:
    static constexpr std::size_t OUTPUT_QUEUE_LIMIT = LINK_OUTPUT_QUEUE_LIMIT;
    // The most this link hands the socket ahead of the network; the rest waits in the link,
    // where a line change can still discard it.
    static constexpr std::size_t FEED_SIZE = 4096;
    // open_port's result for a name that is no network port.
    static constexpr int BAD_NAME = 1;

    using read_handler = CReadCutter::read_handler;

    enum class state { closed, connecting, connected, failed, lost };

    explicit CNetworkLink(QObject* parent = nullptr);
    ~CNetworkLink() override;

    void set_read_handler(read_handler handler) { cutter_.set_read_handler(std::move(handler)); }

    // Starts connecting to `address` (see ports/network_port); gives 0 when the attempt
    // has started, else BAD_NAME with error() saying why. `name` is how everything said about
    // the port names it (a COMn whose ports-folder link names the address); the address
    // itself when empty.
    int open_port(const QString& address, const QString& name = {});
    // Closes the connection: at once for the core; what was written goes out first (see above).
    void close_port() override;
    // True while a close waits for its output to go out.
    bool closing() const { return closing_socket_ != nullptr; }
    // Calls `then` from the event loop once what was written has gone to the network, or the
    // bound has passed, or the connection has ended.
    void when_drained(std::function<void()> then);

    state connection_state() const { return state_; }
    // The name the port is known by, and its address ("COM40", "rfc2217://cab3:7003"; both
    // the address when it was opened by that).
    QString name() const { return name_; }
    QString address() const { return address_; }
    const NETWORK_PORT& port() const { return port_; }

    // What the server does with the line: known once opened() (an rfc2217 port counts as
    // set_by_tool until its server has answered).
    network_line line_kind() const;
    // Whether the server of this connection has taken the COM port option.
    bool speaks_rfc2217() const;
    // Whether data waits for the server's answer (the option, or a line change).
    bool waiting_for_server() const;
    // The line as the server last acknowledged it, with the parts it acknowledged
    // (LINE_PART_... bits; none on raw TCP).
    const LINE_SETTINGS& acknowledged_line() const { return client_.codec().acknowledged(); }
    unsigned acknowledged_parts() const;
    // The line the last setup asked for, the parts of it not in force (not acknowledged with
    // that value; all of them on raw TCP and when the server refused the option), and the same
    // in English words.
    const LINE_SETTINGS& line() const { return line_; }
    unsigned setup_missing() const override;
    QString setup_shortfall() const;

    // Why the last opening failed or the connection ended.
    network_failure failure() const { return failure_; }
    // What the doctor needs about the last failure, or about the open connection's line.
    NETWORK_SNAPSHOT diagnosis_snapshot() const;
    const BILINGUAL_TEXT& error() const { return error_; }
    QString error_text() const { return QString::fromStdString(error_.english); }

    // link. Open means connecting or connected. The link sets the line only where the server
    // takes the COM port option (and counts as doing so while that is not known yet).
    bool port_is_open() const override;
    bool sets_line() const override { return line_kind() == network_line::set_by_tool; }
    bool write_bytes(const std::uint8_t* data, std::size_t length) override;
    void setup(const LINE_SETTINGS& line) override;
    // Closes and starts connecting again to the port opened last, with the same line; gives
    // 0 when the attempt has started.
    int reopen() override;

signals:
    // The connection is made and the server has answered the option (or its bound passed).
    void opened();
    // The server has answered a line change (or the bound of the wait has passed).
    void line_answered();
    // The connection could not be made; the link is closed.
    void open_failed(const QString& reason);
    // The connection has ended; emitted once, the link then behaves as closed.
    void port_lost(const QString& reason);
    // The connection the user closed has ended (at once, or once its output had gone out).
    void closed();
    // `bytes` written bytes, in their order, have been handed to the network.
    void handed(qint64 bytes);
    // Written bytes that had not been handed to the network were dropped (a line change, a
    // close whose wait ran out, a connection that ended).
    void output_dropped();

private:
    // rfc2217_carrier
    void send_to_server(const std::uint8_t* data, std::size_t n) override;
    void wait_over() override;

    void on_connected();
    void on_ready_read();
    void on_socket_error(QAbstractSocket::SocketError error);
    void on_disconnected();
    void on_connect_timeout();
    void feed();
    void announce();
    void fail_opening(network_failure kind, const std::string& detail);
    void lose(const std::string& detail);
    void drop_socket(bool abort_now);
    void drop_pending();
    // The port as messages name it: "COM40 (rfc2217://cab3:7003)", or the address alone.
    std::string title() const;
    // The close of closing_socket_ is over: the socket goes, and so does the wait.
    void end_close();
    void check_drain();
    void end_drain();
    std::size_t output_waiting() const;
    bool rfc2217() const { return port_.kind == network_kind::rfc2217; }

    CTimerService timers_;
    rfc2217_client client_;
    CReadCutter cutter_;
    QTcpSocket* socket_ = nullptr;  // one per connection; deleted later, never inside its own signal
    QTcpSocket* closing_socket_ = nullptr;  // a closed connection whose output still goes out
    QTimer close_timer_;                    // bounds that wait
    QTimer drain_timer_;                    // bounds a when_drained wait
    std::vector<std::function<void()>> drain_waiters_;
    QTimer connect_timer_;
    QElapsedTimer connected_at_;
    QString name_;
    QString address_;
    NETWORK_PORT port_;
    state state_ = state::closed;
    bool announced_ = false;
    std::vector<std::uint8_t> pending_;      // written, not yet handed to the socket
    std::vector<std::uint8_t> encoded_;      // what goes to the socket, escaped
    std::vector<std::uint8_t> received_;     // the data of the last arrival
    std::vector<std::uint8_t> first_words_;  // data of the first moments, for a server that closes at once
    LINE_SETTINGS line_{};
    bool line_set_ = false;
    network_failure failure_ = network_failure::none;
    std::string failure_detail_;  // what the server or the system said about it
    BILINGUAL_TEXT error_;
};

}  // namespace corvel
