// One connection to a module: the serial link, the timers, the receive router and the main
// session, wired once for every front end (the main window, each port of the command line).
// The front end is the session's view; it opens and closes the port through serial_link() and
// drives the session. Everything runs on the user-interface thread.
//
//   session --> core_link() --> serial link --> port
//   port --> serial link --> router --> session, or the upgrade receiver in upgrade mode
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
#include <memory>
#include <vector>

#include "protocol/link_interfaces.hpp"
#include "protocol/main_session.hpp"
#include "protocol/main_view.hpp"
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

    // Opening, closing and asking about the port.
    CSerialLink& serial_link() { return serial_link_; }
    const CSerialLink& serial_link() const { return serial_link_; }
    // The link as the core sees it: everything sent through it goes to the serial link, past
    // the observer. Whatever else sends to the module (the upgrade transfer) is given this.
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
    // The open port has gone (the serial link's port_lost, passed on).
    void port_lost(const QString& reason);

private:
    class observed_link;
    class observed_receiver;

    CSerialLink serial_link_;
    CTimerService timers_;
    rx_router router_;
    std::vector<traffic_observer*> observers_;
    std::unique_ptr<observed_link> core_link_;
    std::unique_ptr<observed_receiver> main_receiver_;
    std::unique_ptr<observed_receiver> upgrade_receiver_;
    std::unique_ptr<main_session> session_;
};

}  // namespace corvel
