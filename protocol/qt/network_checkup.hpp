// The doctor's look at a network port (the command line's `corvel doctor`, the window's
// doctor): connects to it as an opening would, asks its server for a line, and watches the
// connection for as long as a server that refuses it (another client holds the port) takes to
// close it; then the connection ends and the findings of protocol/network_doctor are ready.
// Nothing is sent to the module itself. Runs on the event loop; never waits.
//
//   start --> connecting --> (opened) line asked --> (answered, or its bound) --> watched until
//   NETWORK_CLOSED_AT_ONCE_MS after the connection --> finished()
//   a failed connection, a name that is no network port, a connection the server ends: at once
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

#include "protocol/link_interfaces.hpp"
#include "ports/port_doctor.hpp"
#include "protocol/qt/network_link.hpp"

namespace corvel {

class CNetworkCheckup : public QObject {
    Q_OBJECT
public:
    explicit CNetworkCheckup(QObject* parent = nullptr);

    // Starts looking at `address` (rfc2217://HOST:PORT, tcp://HOST:PORT), which the findings
    // name `name` (a COMn that names it; the address when empty), asking its server for
    // `line`. finished() follows from the event loop, never inside this call.
    void start(const QString& address, const QString& name, const LINE_SETTINGS& line);
    bool done() const { return done_; }
    // The findings, the cause first; empty until finished().
    const std::vector<FINDING>& findings() const { return findings_; }

signals:
    void finished();

private:
    void on_opened();
    void on_line_answered();
    void conclude();

    CNetworkLink link_;
    LINE_SETTINGS line_{};
    QTimer watch_;  // until a server that refuses would have closed the connection
    bool done_ = false;
    std::vector<FINDING> findings_;
};

}  // namespace corvel
