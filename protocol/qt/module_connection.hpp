// One connection to a module: its links (a serial link and a network link, one of them in use
// at a time), the timers, the receive router and the main session, wired once for every front
// end (the main window, each port of the command line). The front end is the session's view;
// it opens and closes the port through open_port / close_port, whatever the port's kind, and
// drives the session. Everything runs on the user-interface thread.
//
//   session --> core_link() --> the link in use --> port (serial, or a network port)
//   port --> the link in use --> router --> session, or the upgrade receiver in upgrade mode
//
// A name opens a network link when it is a network port's (rfc2217://HOST:PORT,
// tcp://HOST:PORT) or a COMn whose ports-folder link names one; every other name a serial
// link. A network port's connection is made in the background: open_port returns at once,
// and opened() or open_failed() follows; a serial port is open (or not) when open_port
// returns, and opened() has come already. What the front ends ask about the port (its name,
// the line the platform or the server could not set, whether the link sets the line at all,
// the doctor's word on a failure) they ask here, never which kind it is.
//
// A traffic observer sees what passes on both paths: every write of the core (the session's
// and whatever else is given core_link(), such as the upgrade transfer) once the driver has
// taken it, or when it was dropped instead; every line setup and reopen of the core; every
// closing of the port; and every delivery before its receiver gets it.
#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "protocol/link_interfaces.hpp"
#include "protocol/main_session.hpp"
#include "protocol/main_view.hpp"
#include "ports/port_doctor.hpp"
#include "protocol/qt/network_link.hpp"
#include "protocol/qt/qt_timers.hpp"
#include "protocol/qt/serial_link.hpp"
#include "protocol/rx_router.hpp"

namespace corvel {

// What passes between the core and the serial link (a trace on a terminal, a record of what
// an exchange has done).
class traffic_observer {
public:
    virtual ~traffic_observer() = default;
    // A write of the core, once the link has handed all of it to the driver.
    virtual void sent(const std::uint8_t* data, std::size_t length) = 0;
    // A write of the core the link had queued and then dropped before the driver took all of
    // it (a new line format, a close whose wait for the output ran out, a port that has gone).
    virtual void not_sent(const std::uint8_t* data, std::size_t length) = 0;
    virtual void received(const std::uint8_t* data, std::size_t length) = 0;  // a delivery or line data, before its receiver
    virtual void line_set(const LINE_SETTINGS& line) = 0;
    virtual void closed() = 0;              // the port has been closed (after its output went out)
    virtual void reopened(int status) = 0;  // reopen()'s result: 0 or the error code
};

class module_connection : public QObject {
    Q_OBJECT
public:
    // Links are looked up in the ports folder (ports_directory()); `view` is the session's.
    explicit module_connection(main_view& view, QObject* parent = nullptr);
    // The session stops its timers and the port closes.
    ~module_connection() override;
    module_connection(const module_connection&) = delete;
    module_connection& operator=(const module_connection&) = delete;

    // --- The port, whatever its kind ------------------------------------------------------
    // Opens the port `name` (see above); gives 0 when it is open or its connection has
    // started (connecting() until opened() or open_failed()), else a nonzero code with
    // error_text() saying why. `at` (a serial port whose adapter came back there) opens that
    // path under the name `name`.
    int open_port(const QString& name, const QString& at = {});
    // Opens `name` again after its loss, as open_port does, except that a network port counts
    // as closed until its connection is made (port_is_open, and the core's link): nothing may
    // reach a module there, whichever it is, before the front end has checked it.
    int reconnect(const QString& name);
    // Closes the port; what was queued goes out first (see the links).
    void close_port();
    bool port_is_open() const;
    // A network port whose connection is not made yet.
    bool connecting() const;
    // The port opened last is a network port.
    bool is_network() const { return network_; }
    // The name the port was opened by (COMn, a path, a network port's name).
    QString port_name() const;
    // What that name opened: the device of a serial port, the address of a network port.
    QString device() const;
    // Why the last opening failed or the port went away.
    QString error_text() const;
    // Whether the link sets the line (link::sets_line), the parts of the last setup not in
    // force, and the line asked for; the parts in English words.
    bool sets_line() const;
    unsigned setup_missing() const;
    const LINE_SETTINGS& line() const;
    QString setup_shortfall() const;
    // Calls `then` from the event loop once what is queued now has gone out (bounded).
    void when_drained(std::function<void()> then);
    // What the doctor says about the last failed opening, or about the open port's loss.
    std::vector<FINDING> diagnosis() const;
    // Runs the event loop until every close that lets its output go out has ended (for a
    // program's end).
    static void finish_closes();

    // The links themselves, for what only one kind has (a serial adapter's identity, the
    // driver's low latency, the network server's line).
    CSerialLink& serial_link() { return serial_link_; }
    const CSerialLink& serial_link() const { return serial_link_; }
    CNetworkLink& network_link() { return network_link_; }
    const CNetworkLink& network_link() const { return network_link_; }
    // The link as the core sees it: everything sent through it goes to the link in use, past
    // the observers. Whatever else sends to the module (the upgrade transfer) is given this.
    link& core_link();
    CTimerService& timers() { return timers_; }
    rx_router& router() { return router_; }
    main_session& session() { return *session_; }
    const main_session& session() const { return *session_; }

    // Where deliveries go while the router's upgrade mode is on; nullptr drops them.
    void set_upgrade_receiver(frame_receiver* receiver);
    // Sees the traffic from now on, after the observers added before it (a trace and a
    // recording at once); removed, it sees nothing more. An observer stays until removed.
    void add_traffic_observer(traffic_observer* observer);
    void remove_traffic_observer(traffic_observer* observer);

signals:
    // The port is open: a serial port at once, a network port once its connection is made
    // and its server has answered.
    void opened();
    // A network port's connection could not be made (open_port's own failures are its code).
    void open_failed(const QString& reason);
    // The open port has gone: an adapter unplugged, a connection that ended (also one that
    // the core's reopen could not make again).
    void port_lost(const QString& reason);

private:
    class observed_link;
    class observed_receiver;

    link& active();
    const link& active() const;
    // Whether the port in use is open for the core (not while a reconnection is being made).
    bool usable() const;
    void wire_link(QObject* sender);

    CSerialLink serial_link_;
    CNetworkLink network_link_;
    bool network_ = false;        // the port opened last is a network port
    bool user_opening_ = false;   // a network connection open_port started is being made
    bool reconnecting_ = false;   // ... one that reconnect started: the port is closed until it is made
    CTimerService timers_;
    rx_router router_;
    std::vector<traffic_observer*> observers_;
    std::unique_ptr<observed_link> core_link_;
    std::unique_ptr<observed_receiver> main_receiver_;
    std::unique_ptr<observed_receiver> upgrade_receiver_;
    std::unique_ptr<main_session> session_;
};

}  // namespace corvel
