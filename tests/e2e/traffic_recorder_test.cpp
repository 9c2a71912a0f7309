// The recorder on a connection whose port is open already, as the window starts one: the port
// and its line come first, then the traffic of a read, then the port's loss when the adapter
// goes away (the virtual module's --vanish-after).
#include "protocol/qt/traffic_recorder.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/quiet_view.hpp"
#include "programs.hpp"
#include "protocol/pcap_file.hpp"

namespace corvel {
namespace {

namespace fs = std::filesystem;

class read_view : public quiet_view {
public:
    read_view() : quiet_view({false, {9600, 8, 0, 0}}) {}
    bool read_done = false;
    void command_ended(command_kind kind, command_outcome outcome) override
    {
        read_done = kind == command_kind::read && outcome == command_outcome::success;
    }
};

std::string text_of(const TRAFFIC_RECORD& record) { return std::string(record.data.begin(), record.data.end()); }

TEST(traffic_recorder, started_on_an_open_port_it_names_the_port_and_line_first_and_records_its_loss)
{
    test::temp_home home;
    test::vmodule module(home, {"--vanish-after", "2"});
    ASSERT_FALSE(module.device().empty());
    read_view view;
    module_connection connection(view);
    ASSERT_EQ(connection.serial_link().open_port(QString::fromStdString(module.device())), 0);
    connection.session().on_port_opened();

    const fs::path file = home.path() / "window.pcap";
    BILINGUAL_TEXT reason;
    std::unique_ptr<traffic_recorder> recorder = traffic_recorder::start(connection, file, reason);
    ASSERT_TRUE(recorder) << reason.english;
    QSignalSpy lost(&connection, &module_connection::port_lost);
    connection.session().on_read_params();
    QElapsedTimer waited;
    waited.start();
    while (!view.read_done && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(view.read_done);
    ASSERT_TRUE(lost.wait(10000)) << "the port did not go away";
    recorder->stop();
    EXPECT_TRUE(recorder->problem().empty());

    const RECORDING recording = read_recording(file);
    ASSERT_EQ(recording.problem, "");
    const std::vector<TRAFFIC_RECORD>& r = recording.records;
    ASSERT_EQ(r.size(), 2u + 19 + 19 + 1);
    EXPECT_EQ(text_of(r[0]), "open " + module.device());
    EXPECT_EQ(text_of(r[1]), "line 9600 8N1");
    for (std::size_t i = 0; i < 19; ++i) {
        EXPECT_TRUE(r[2 + 2 * i].is(traffic_event::sent)) << i;
        EXPECT_TRUE(r[3 + 2 * i].is(traffic_event::received)) << i;
        EXPECT_EQ(r[2 + 2 * i].data.at(3), i + 1);  // R 1 .. R 19
        EXPECT_LE(r[2 + 2 * i].time_us, r[3 + 2 * i].time_us);
    }
    EXPECT_TRUE(r.back().is(traffic_event::status));
    EXPECT_EQ(parse_status(text_of(r.back())).what, TRAFFIC_STATUS::kind::lost) << text_of(r.back());
}

}  // namespace
}  // namespace corvel
