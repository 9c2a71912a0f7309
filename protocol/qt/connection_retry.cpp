#include "protocol/qt/connection_retry.hpp"

namespace corvel {

CConnectionRetry::CConnectionRetry(module_connection& connection, QObject* parent)
    : QObject(parent), connection_(connection)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CConnectionRetry::attempt);
    connect(&connection_, &module_connection::opened, this, [this] {
        if (!running_ || !waiting_)
            return;
        running_ = waiting_ = false;
        emit returned();
    });
    connect(&connection_, &module_connection::open_failed, this, [this](const QString& reason) {
        if (running_ && waiting_)
            on_failed(reason);
    });
}

void CConnectionRetry::retry(const QString& name, int give_up_ms)
{
    stop();
    name_ = name;
    give_up_ms_ = give_up_ms;
    attempts_ = 0;
    running_ = true;
    since_.start();
    timer_.start(RETRY_MS);
}

void CConnectionRetry::stop()
{
    timer_.stop();
    if (running_ && waiting_)
        connection_.close_port();
    running_ = waiting_ = false;
}

void CConnectionRetry::attempt()
{
    if (!running_)
        return;
    ++attempts_;
    waiting_ = true;
    if (connection_.reconnect(name_) != 0) {
        on_failed(connection_.error_text());
        return;
    }
    if (!connection_.connecting()) {  // open at once (not a network port any more)
        running_ = waiting_ = false;
        emit returned();
    }
}

void CConnectionRetry::on_failed(const QString& reason)
{
    waiting_ = false;
    if (since_.elapsed() + RETRY_MS > give_up_ms_) {
        running_ = false;
        emit gave_up(reason);
        return;
    }
    timer_.start(RETRY_MS);
}

}  // namespace corvel
