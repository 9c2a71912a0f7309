#include "protocol/qt/port_watch.hpp"

namespace corvel {

CPortWatch::CPortWatch(QObject* parent) : QObject(parent)
{
    timer_.setInterval(POLL_MS);
    connect(&timer_, &QTimer::timeout, this, &CPortWatch::look);
}

void CPortWatch::watch(const QString& path, int give_up_ms)
{
    path_ = path;
    give_up_ms_ = give_up_ms;
    seen_missing_ = false;
    since_.start();
    timer_.start();
    look();
}

void CPortWatch::stop() { timer_.stop(); }

void CPortWatch::look()
{
    if (!timer_.isActive())
        return;
    const bool there = port_is_there(path_);
    if (!there) {
        seen_missing_ = true;
    } else if (seen_missing_) {
        timer_.stop();
        emit returned(path_);
        return;
    }
    if (since_.elapsed() >= give_up_ms_) {
        timer_.stop();
        emit gave_up(path_);
    }
}

}  // namespace corvel
