#include "protocol/qt/qt_timers.hpp"


namespace corvel {

CTimerService::CTimerService(QObject* parent) : QObject(parent) {}

CTimerService::~CTimerService() = default;

void CTimerService::arm(timer_client& client, int id, unsigned period_ms)
{
    auto& timer = timers_[{&client, id}];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        // The QTimer is kept (stopped) after stop(), so that a client may stop or re-arm
        // its timer from inside its own expiry.
        connect(timer.get(), &QTimer::timeout, this, [client = &client, id] { client->on_timer(id); });
    }
    timer->setTimerType(period_ms <= PRECISE_LIMIT_MS ? Qt::PreciseTimer : Qt::CoarseTimer);
    timer->start(static_cast<int>(period_ms));
}

void CTimerService::stop(timer_client& client, int id)
{
    auto it = timers_.find({&client, id});
    if (it != timers_.end())
        it->second->stop();
}


void CTimerService::forget(timer_client& client)
{
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->first.first == &client) {
            it->second->stop();
            // Deleted later: forget() may be called from inside one of the client's expiries.
            it->second.release()->deleteLater();
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

bool CTimerService::running(timer_client& client, int id) const
{
    auto it = timers_.find({&client, id});
    return it != timers_.end() && it->second->isActive();
}

}  // namespace corvel
