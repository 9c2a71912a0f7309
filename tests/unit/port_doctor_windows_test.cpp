// The port doctor on Windows: another program's hold is the system's refusal to open the port,
// named with the usual culprits and how to find the holder; a port that is not there, with the
// ports that are; a port that went away, with where its number may have gone; in both
// languages.
#include "ports/port_doctor.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace corvel {
namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

PORT_SNAPSHOT refused(int error)
{
    PORT_SNAPSHOT s;
    s.port = s.device = "COM7";
    s.com = 7;
    s.kind = device_kind::char_device;
    s.terminal = true;
    s.open_failed = true;
    s.open_errno = error;
    PORT_ENTRY other;
    other.com = 3;
    other.device = "COM3";
    other.adapter.product = "USB-SERIAL CH340";
    s.present = {other};
    return s;
}

TEST(port_doctor_windows, access_denied_names_the_usual_holders_and_the_resource_monitor)
{
    const std::vector<FINDING> findings = diagnose(refused(EBUSY));
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].kind, finding::held_exclusive);
    EXPECT_TRUE(findings[0].blocks());
    EXPECT_EQ(findings[0].commands, std::vector<std::string>{"resmon.exe"});
    const std::string english = finding_text(findings[0], interface_language::english);
    EXPECT_TRUE(has(english, "COM7 is in use by another program: Windows lets one program at a time open a port"))
        << english;
    EXPECT_TRUE(has(english, "PuTTY")) << english;
    const std::string chinese = finding_text(findings[0], interface_language::chinese);
    EXPECT_TRUE(has(chinese, "COM7 正被另一个程序使用")) << chinese;
    EXPECT_TRUE(has(chinese, "资源监视器")) << chinese;
    EXPECT_FALSE(has(doctor_report(findings, interface_language::english, "    "), "sudo"));
}

TEST(port_doctor_windows, a_port_that_is_not_there_lists_the_ports_that_are)
{
    PORT_SNAPSHOT s = refused(0);
    s.kind = device_kind::missing;
    s.terminal.reset();
    const std::vector<FINDING> findings = diagnose(s);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].kind, finding::no_such_device);
    const std::string report = doctor_report(findings, interface_language::english, "    ");
    EXPECT_TRUE(has(report, "COM7 does not exist")) << report;
    EXPECT_TRUE(has(report, "    COM3 \xC2\xB7 USB-SERIAL CH340")) << report;
}

TEST(port_doctor_windows, a_port_that_went_away_says_where_its_number_may_have_gone)
{
    // The adapter is gone, and another came up meanwhile: the finding is the loss, not that
    // the other port is free.
    PORT_SNAPSHOT s = refused(0);
    s.open_failed = false;
    s.kind = device_kind::missing;
    s.terminal.reset();
    s.lost_after_s = 42.0;
    s.adapter.vendor_id = "1a86";
    s.adapter.product_id = "7523";
    const std::vector<FINDING> findings = diagnose(s);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].kind, finding::unplugged);
    EXPECT_TRUE(findings[0].commands.empty());
    const std::string english = finding_text(findings[0], interface_language::english);
    EXPECT_TRUE(has(english, "COM7 has gone: the adapter was unplugged")) << english;
    EXPECT_TRUE(has(english, "Device Manager shows under Ports (COM & LPT)")) << english;
    const std::string chinese = finding_text(findings[0], interface_language::chinese);
    EXPECT_TRUE(has(chinese, "COM7 已断开")) << chinese;
    EXPECT_TRUE(has(chinese, "设备管理器")) << chinese;
    EXPECT_FALSE(has(doctor_report(findings, interface_language::english, "    "), "/dev/"));
}

TEST(port_doctor_windows, binding_is_refused_with_where_windows_keeps_the_number)
{
    const std::string english = bind_refusal_text("COM7", interface_language::english);
    EXPECT_TRUE(has(english, "COM7 cannot be bound: Windows keeps each adapter's COM number itself")) << english;
    EXPECT_TRUE(has(english, "COM Port Number")) << english;
    const std::string chinese = bind_refusal_text("COM7", interface_language::chinese);
    EXPECT_TRUE(has(chinese, "无法绑定 COM7")) << chinese;
    EXPECT_TRUE(has(chinese, "设备管理器")) << chinese;
}

}  // namespace
}  // namespace corvel
