#include "protocol/qt/network_checkup.hpp"

#include "protocol/network_doctor.hpp"
#include "ports/network_port.hpp"

namespace corvel {

CNetworkCheckup::CNetworkCheckup(QObject* parent) : QObject(parent)
{
    watch_.setSingleShot(true);
    connect(&watch_, &QTimer::timeout, this, &CNetworkCheckup::conclude);
    connect(&link_, &CNetworkLink::opened, this, &CNetworkCheckup::on_opened);
    connect(&link_, &CNetworkLink::line_answered, this, &CNetworkCheckup::on_line_answered);
    connect(&link_, &CNetworkLink::open_failed, this, &CNetworkCheckup::conclude);
    connect(&link_, &CNetworkLink::port_lost, this, &CNetworkCheckup::conclude);
}

void CNetworkCheckup::start(const QString& address, const QString& name, const LINE_SETTINGS& line)
{
    done_ = false;
    findings_.clear();
    line_ = line;
    watch_.stop();
    if (link_.open_port(address, name) != 0)
        QTimer::singleShot(0, this, &CNetworkCheckup::conclude);  // the name is no network port
}

void CNetworkCheckup::on_opened()
{
    link_.setup(line_);
    // A server that sets the line answers the request (or its bound passes): line_answered.
    if (!link_.waiting_for_server())
        on_line_answered();
}

void CNetworkCheckup::on_line_answered()
{
    if (done_ || watch_.isActive())
        return;
    // A server that refuses the connection closes it within its first moments; a connection
    // that has lasted longer is the port's.
    watch_.start(static_cast<int>(NETWORK_CLOSED_AT_ONCE_MS + NETWORK_CLOSED_AT_ONCE_MS / 5));
}

void CNetworkCheckup::conclude()
{
    if (done_)
        return;
    watch_.stop();
    findings_ = diagnose_network(link_.diagnosis_snapshot());
    done_ = true;
    link_.close_port();
    emit finished();
}

}  // namespace corvel
