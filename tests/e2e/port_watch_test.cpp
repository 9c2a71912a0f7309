// Coming back after a replug: the virtual module's pseudo-terminal and its COMn link go
// away and come back (--vanish-after, --return-after); the link reports the loss, the watch
// sees the port return, and the port opens again and answers.
#include "protocol/qt/port_watch.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "programs.hpp"
#include "protocol/device_params.hpp"
#include "protocol/frame.hpp"
#include "protocol/qt/serial_link.hpp"

namespace corvel {
namespace {

namespace fs = std::filesystem;

TEST(port_watch, a_port_that_goes_away_and_comes_back_is_seen_and_opens_again)
{
    test::temp_home home;
    const fs::path ports = home.path() / "ports";
    home.set_variable("CORVEL_PORTS_DIR", ports.string());
    test::vmodule module(home, {"--link", "COM7", "--vanish-after", "1", "--return-after", "1"});
    ASSERT_FALSE(module.device().empty());

    CSerialLink link;
    link.set_ports_directory(ports);
    std::vector<std::uint8_t> received;
    link.set_read_handler([&](const std::uint8_t* d, std::size_t n) { received.insert(received.end(), d, d + n); });
    QSignalSpy lost(&link, &CSerialLink::port_lost);
    ASSERT_EQ(link.open_port("COM7"), 0) << link.error_text().toStdString();
    ASSERT_TRUE(lost.wait(10000)) << "the port did not go away";
    EXPECT_EQ(diagnose(link.diagnosis_snapshot()).front().kind, finding::unplugged);

    CPortWatch watch;
    QSignalSpy back(&watch, &CPortWatch::returned);
    const QString path = QString::fromStdString((ports / "COM7").string());
    watch.watch(path);
    EXPECT_TRUE(watch.watching());
    ASSERT_TRUE(back.wait(10000)) << "the port did not come back";
    EXPECT_EQ(back.front().front().toString(), path);
    EXPECT_FALSE(watch.watching());

    // Opened again at the same line, the module answers.
    link.setup({9600, 8, 0, 0});
    ASSERT_EQ(link.open_port("COM7"), 0) << link.error_text().toStdString();
    const COMMAND_FRAME::bytes probe = COMMAND_FRAME(CMD_READ, FIRST_CHUNK, 0xAA).encode();
    link.write_bytes(probe.data(), probe.size());
    QElapsedTimer waited;
    waited.start();
    while (received.size() < COMMAND_FRAME::SIZE && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(received.size(), COMMAND_FRAME::SIZE);
    EXPECT_TRUE(COMMAND_FRAME::verify(received.data(), received.size()));
    EXPECT_EQ(received[2], CMD_REPLY);
}

TEST(port_watch, a_port_that_does_not_come_back_is_given_up_and_stop_ends_a_watch_quietly)
{
    const QString never = QStringLiteral("/dev/serial/by-id/corvel-never-there");
    CPortWatch watch;
    QSignalSpy back(&watch, &CPortWatch::returned);
    QSignalSpy gave_up(&watch, &CPortWatch::gave_up);
    watch.watch(never, 600);
    ASSERT_TRUE(gave_up.wait(5000));
    EXPECT_EQ(gave_up.front().front().toString(), never);
    EXPECT_TRUE(back.isEmpty());
    EXPECT_FALSE(watch.watching());

    // A name that is there all along has not come back: it never went.
    CPortWatch steady;
    QSignalSpy steady_back(&steady, &CPortWatch::returned);
    QSignalSpy steady_gave_up(&steady, &CPortWatch::gave_up);
    steady.watch(QStringLiteral("/dev/null"), 600);
    ASSERT_TRUE(steady_gave_up.wait(5000));
    EXPECT_TRUE(steady_back.isEmpty());

    CPortWatch stopped;
    QSignalSpy stopped_gave_up(&stopped, &CPortWatch::gave_up);
    stopped.watch(never, 300);
    stopped.stop();
    EXPECT_FALSE(stopped.watching());
    EXPECT_FALSE(stopped_gave_up.wait(800));
}

}  // namespace
}  // namespace corvel
