#include "protocol/qt/module_connection.hpp"

#include <algorithm>
#include <deque>
#include <vector>

#include "app/settings.hpp"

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
    observed_link(CSerialLink& serial_link, const std::vector<traffic_observer*>& observers)
        : serial_link_(serial_link), observers_(observers)
    {
    }

    bool port_is_open() const override { return serial_link_.port_is_open(); }
    bool write_bytes(const std::uint8_t* data, std::size_t length) override
    {
        const bool queued = serial_link_.write_bytes(data, length);
        if (queued && length > 0)
            waiting_.emplace_back(data, data + length);
        return queued;
    }
    void setup(const LINE_SETTINGS& line) override
    {
        tell(observers_, &traffic_observer::line_set, line);
        serial_link_.setup(line);
    }
    void close_port() override { serial_link_.close_port(); }
    int reopen() override
    {
        const int status = serial_link_.reopen();
        tell(observers_, &traffic_observer::reopened, status);
        return status;
    }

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
    CSerialLink& serial_link_;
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
    : QObject(parent), core_link_(std::make_unique<observed_link>(serial_link_, observers_)),
      main_receiver_(std::make_unique<observed_receiver>(observers_)),
      upgrade_receiver_(std::make_unique<observed_receiver>(observers_))
{
    serial_link_.set_ports_directory(ports_directory());
    serial_link_.set_read_handler([this](const std::uint8_t* data, std::size_t n) { router_.on_read(data, n); });
    connect(&serial_link_, &CSerialLink::port_lost, this, &module_connection::port_lost);
    connect(&serial_link_, &CSerialLink::handed, this,
            [this](qint64 bytes) { core_link_->handed(static_cast<std::size_t>(bytes)); });
    connect(&serial_link_, &CSerialLink::output_dropped, this, [this] { core_link_->dropped(); });
    connect(&serial_link_, &CSerialLink::closed, this, [this] { tell(observers_, &traffic_observer::closed); });
    session_ = std::make_unique<main_session>(*core_link_, timers_, router_, view);
    main_receiver_->set_target(session_.get());
    router_.set_main_receiver(main_receiver_.get());
    router_.set_upgrade_window_link(upgrade_receiver_.get());
}

module_connection::~module_connection()
{
    // The link outlives the members its signals reach here.
    QObject::disconnect(&serial_link_, nullptr, this, nullptr);
    router_.set_main_receiver(nullptr);
    router_.set_upgrade_window_link(nullptr);
    session_.reset();
    serial_link_.close_port();
}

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
