// Window-style timers for the core over QTimer, on the user-interface thread: each
// (client, id) pair names one periodic timer; arming a running one restarts its period.
#pragma once

#include <QObject>
#include <QTimer>

#include <map>
#include <memory>
#include <utility>

#include "protocol/link_interfaces.hpp"

namespace corvel {

class CTimerService : public QObject, public timer_service {
    Q_OBJECT
public:
    // Periods up to this many ms run on precise timers; longer ones may be coarse.
    static constexpr unsigned PRECISE_LIMIT_MS = 5000;

    explicit CTimerService(QObject* parent = nullptr);
    ~CTimerService() override;

    void arm(timer_client& client, int id, unsigned period_ms) override;
    void stop(timer_client& client, int id) override;

    // Stops and drops every timer of a client that is going away.
    void forget(timer_client& client);

    bool running(timer_client& client, int id) const;

private:
    using key = std::pair<timer_client*, int>;
    std::map<key, std::unique_ptr<QTimer>> timers_;
};

}  // namespace corvel
