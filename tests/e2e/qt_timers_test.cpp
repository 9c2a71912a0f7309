// The Qt timer service: periodic expiries per (client, id), stopping and re-arming from
// inside an expiry, forgetting a client.
#include "protocol/qt/qt_timers.hpp"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace corvel {
namespace {

void run_for(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct client : timer_client {
    std::vector<int> fired;
    std::function<void(int)> then;
    void on_timer(int id) override
    {
        fired.push_back(id);
        if (then)
            then(id);
    }
};

TEST(qt_timers, a_timer_repeats_until_its_client_stops_it_from_inside_the_expiry)
{
    CTimerService timers;
    client c;
    c.then = [&](int id) {
        if (c.fired.size() == 3)
            timers.stop(c, id);
    };
    timers.arm(c, 1, 5);
    run_for(150);
    EXPECT_EQ(c.fired, (std::vector<int>{1, 1, 1}));
    EXPECT_FALSE(timers.running(c, 1));
}

TEST(qt_timers, timers_of_one_client_are_told_apart_by_id_and_of_two_clients_by_client)
{
    CTimerService timers;
    client a, b;
    a.then = [&](int id) { timers.stop(a, id); };
    b.then = [&](int id) { timers.stop(b, id); };
    timers.arm(a, 1, 5);
    timers.arm(a, 2, 10);
    timers.arm(b, 1, 5);
    timers.stop(b, 1);
    run_for(100);
    std::sort(a.fired.begin(), a.fired.end());
    EXPECT_EQ(a.fired, (std::vector<int>{1, 2}));
    EXPECT_TRUE(b.fired.empty());
}

TEST(qt_timers, re_arming_restarts_the_period)
{
    CTimerService timers;
    client c;
    timers.arm(c, 2, 200);
    for (int i = 0; i < 6; ++i) {  // keeps pushing the expiry away
        run_for(50);
        timers.arm(c, 2, 200);
    }
    EXPECT_TRUE(c.fired.empty());
    EXPECT_TRUE(timers.running(c, 2));
    timers.stop(c, 2);
}

TEST(qt_timers, a_forgotten_client_gets_no_more_expiries)
{
    CTimerService timers;
    client c;
    c.then = [&](int) { timers.forget(c); };
    timers.arm(c, 1, 5);
    timers.arm(c, 2, 5);
    run_for(100);
    EXPECT_EQ(c.fired.size(), 1u);
    EXPECT_FALSE(timers.running(c, 1));
    EXPECT_FALSE(timers.running(c, 2));
}

}  // namespace
}  // namespace corvel
