#include "protocol/qt/module_connection.hpp"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "app/settings.hpp"
#include "ports/network_port.hpp"
#include "ports/port_names.hpp"
#include "protocol/qt/link_closes.hpp"

namespace corvel {

namespace {

// Tells every observer, in the order they were added. By position, so that one which removes
// itself meanwhile leaves the others valid.
template <typename... PARAMS, typename... ARGS>
void tell(const std::vector<traffic_observer*>& observers, void (traffic_observer::*event)(PARAMS...),
          ARGS&&... args)
{
    for (std::size_t i = 0; i < observers.size(); ++i)
        (observers[i]->*event)(args...);
}

}  // namespace

class module_connection::observed_link : public link {
public:
    observed_link(module_connection& connection, const std::vector<traffic_observer*>& observers)
        : connection_(connection), observers_(observers)
    {
    }

    bool port_is_open() const override { return connection_.usable(); }
    bool write_bytes(const std::uint8_t* data, std::size_t length) override
    {
        const bool queued = connection_.usable() && connection_.active().write_bytes(data, length);
        if (queued && length > 0)
            waiting_.emplace_back(data, data + length);
        return queued;
    }
    void setup(const LINE_SETTINGS& line) override
    {
        tell(observers_, &traffic_observer::line_set, line);
        connection_.active().setup(line);
    }
    void close_port() override { connection_.active().close_port(); }
    int reopen() override
    {
        // A network port's new connection is made in the background: should it fail, the
        // port has gone (open_failed from a reopen is port_lost).
        const int status = connection_.active().reopen();
        tell(observers_, &traffic_observer::reopened, status);
        return status;
    }
    bool sets_line() const override { return connection_.active().sets_line(); }
    unsigned setup_missing() const override { return connection_.active().setup_missing(); }

    // The driver took `bytes` more of what was queued, in order: each write it took whole is
    // sent.
    void handed(std::size_t bytes)
    {
        while (bytes > 0 && !waiting_.empty()) {
            const std::size_t left = waiting_.front().size() - taken_;
            if (bytes < left) {
                taken_ += bytes;
                return;
            }
            bytes -= left;
            const std::vector<std::uint8_t> write = std::move(waiting_.front());
            waiting_.pop_front();
            taken_ = 0;
            tell(observers_, &traffic_observer::sent, write.data(), write.size());
        }
    }
    // What was queued and not taken whole is gone.
    void dropped()
    {
        std::deque<std::vector<std::uint8_t>> gone;
        gone.swap(waiting_);
        taken_ = 0;
        for (const std::vector<std::uint8_t>& write : gone)
            tell(observers_, &traffic_observer::not_sent, write.data(), write.size());
    }

private:
    module_connection& connection_;
    const std::vector<traffic_observer*>& observers_;
    std::deque<std::vector<std::uint8_t>> waiting_;  // writes not yet taken whole, in order
    std::size_t taken_ = 0;                           // of the first, taken already
};

class module_connection::observed_receiver : public frame_receiver {
public:
    explicit observed_receiver(const std::vector<traffic_observer*>& observers) : observers_(observers) {}
    void set_target(frame_receiver* target) { target_ = target; }
    void on_delivery(const std::uint8_t* data, std::size_t length) override
    {
        tell(observers_, &traffic_observer::received, data, length);
        if (target_)
            target_->on_delivery(data, length);
    }
    void on_line_data(const std::uint8_t* data, std::size_t length) override
    {
        tell(observers_, &traffic_observer::received, data, length);
        if (target_)
            target_->on_line_data(data, length);
    }

private:
    const std::vector<traffic_observer*>& observers_;
    frame_receiver* target_ = nullptr;
};

module_connection::module_connection(main_view& view, QObject* parent)
    : QObject(parent), core_link_(std::make_unique<observed_link>(*this, observers_)),
      main_receiver_(std::make_unique<observed_receiver>(observers_)),
      upgrade_receiver_(std::make_unique<observed_receiver>(observers_))
{
    serial_link_.set_ports_directory(ports_directory());
    serial_link_.set_read_handler([this](const std::uint8_t* data, std::size_t n) { router_.on_read(data, n); });
    network_link_.set_read_handler([this](const std::uint8_t* data, std::size_t n) { router_.on_read(data, n); });
    connect(&serial_link_, &CSerialLink::port_lost, this, &module_connection::port_lost);
    connect(&serial_link_, &CSerialLink::opened, this, &module_connection::opened);
    connect(&serial_link_, &CSerialLink::handed, this,
            [this](qint64 bytes) { core_link_->handed(static_cast<std::size_t>(bytes)); });
    connect(&serial_link_, &CSerialLink::output_dropped, this, [this] { core_link_->dropped(); });
    connect(&serial_link_, &CSerialLink::closed, this, [this] { tell(observers_, &traffic_observer::closed); });
    connect(&network_link_, &CNetworkLink::port_lost, this, &module_connection::port_lost);
    connect(&network_link_, &CNetworkLink::opened, this, [this] {
        user_opening_ = reconnecting_ = false;
        emit opened();
    });
    connect(&network_link_, &CNetworkLink::open_failed, this, [this](const QString& reason) {
        // A connection the core's reopen could not make again is a port that has gone.
        const bool asked = std::exchange(user_opening_, false);
        reconnecting_ = false;
        if (asked)
            emit open_failed(reason);
        else
            emit port_lost(reason);
    });
    connect(&network_link_, &CNetworkLink::handed, this,
            [this](qint64 bytes) { core_link_->handed(static_cast<std::size_t>(bytes)); });
    connect(&network_link_, &CNetworkLink::output_dropped, this, [this] { core_link_->dropped(); });
    connect(&network_link_, &CNetworkLink::closed, this, [this] { tell(observers_, &traffic_observer::closed); });
    session_ = std::make_unique<main_session>(*core_link_, timers_, router_, view);
    main_receiver_->set_target(session_.get());
    router_.set_main_receiver(main_receiver_.get());
    router_.set_upgrade_window_link(upgrade_receiver_.get());
}

module_connection::~module_connection()
{
    // The links outlive the members their signals reach here.
    QObject::disconnect(&serial_link_, nullptr, this, nullptr);
    QObject::disconnect(&network_link_, nullptr, this, nullptr);
    router_.set_main_receiver(nullptr);
    router_.set_upgrade_window_link(nullptr);
    session_.reset();
    serial_link_.close_port();
    network_link_.close_port();
}

link& module_connection::active()
{
    return network_ ? static_cast<link&>(network_link_) : static_cast<link&>(serial_link_);
}

const link& module_connection::active() const
{
    return network_ ? static_cast<const link&>(network_link_) : static_cast<const link&>(serial_link_);
}

int module_connection::open_port(const QString& name, const QString& at)
{
    // The other kind's port closes first: one port at a time.
    const PORT_DEVICE resolved = resolve_port(name.toStdString(), ports_directory());
    const bool network = at.isEmpty() && is_network_port_name(resolved.device);
    if (network != network_)
        active().close_port();
    network_ = network;
    user_opening_ = reconnecting_ = false;
    if (!network)
        return serial_link_.open_port(name, at);
    const int status = network_link_.open_port(QString::fromStdString(resolved.device), name);
    user_opening_ = status == 0;
    return status;
}

int module_connection::reconnect(const QString& name)
{
    const int status = open_port(name);
    reconnecting_ = status == 0 && connecting();
    return status;
}

void module_connection::close_port()
{
    user_opening_ = reconnecting_ = false;
    active().close_port();
}

bool module_connection::port_is_open() const { return usable(); }

bool module_connection::usable() const { return active().port_is_open() && !reconnecting_; }

bool module_connection::connecting() const
{
    return network_ && network_link_.connection_state() == CNetworkLink::state::connecting;
}

QString module_connection::port_name() const { return network_ ? network_link_.name() : serial_link_.name(); }

QString module_connection::device() const { return network_ ? network_link_.address() : serial_link_.device(); }

QString module_connection::error_text() const
{
    return network_ ? network_link_.error_text() : serial_link_.error_text();
}

bool module_connection::sets_line() const { return active().sets_line(); }

unsigned module_connection::setup_missing() const { return active().setup_missing(); }

const LINE_SETTINGS& module_connection::line() const { return network_ ? network_link_.line() : serial_link_.line(); }

QString module_connection::setup_shortfall() const
{
    return network_ ? network_link_.setup_shortfall() : serial_link_.setup_shortfall();
}

void module_connection::when_drained(std::function<void()> then)
{
    if (network_)
        network_link_.when_drained(std::move(then));
    else
        serial_link_.when_drained(std::move(then));
}

std::vector<FINDING> module_connection::diagnosis() const
{
    if (network_)
        return diagnose_network(network_link_.diagnosis_snapshot());
    return diagnose(serial_link_.diagnosis_snapshot());
}

void module_connection::finish_closes() { link_closes::finish(); }

link& module_connection::core_link() { return *core_link_; }

void module_connection::set_upgrade_receiver(frame_receiver* receiver) { upgrade_receiver_->set_target(receiver); }

void module_connection::add_traffic_observer(traffic_observer* observer)
{
    if (observer != nullptr && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void module_connection::remove_traffic_observer(traffic_observer* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

}  // namespace corvel
