// The port doctor: snapshots of what the shell gathers, and the findings and texts the user
// gets for them, in both languages.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "ports/port_doctor.hpp"

namespace corvel {
namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

USB_ADAPTER ftdi()
{
    USB_ADAPTER a;
    a.vendor_id = "0403";
    a.product_id = "6001";
    a.manufacturer = "FTDI";
    a.product = "FT232R USB UART";
    a.serial = "A50285BI";
    a.driver = "ftdi_sio";
    a.usb_path = "1-2";
    a.by_id = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    a.by_path = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0";
    return a;
}

USB_ADAPTER ch340(const std::string& usb_path)
{
    USB_ADAPTER a;
    a.vendor_id = "1a86";
    a.product_id = "7523";
    a.product = "USB2.0-Serial";
    a.driver = "ch341";
    a.usb_path = usb_path;
    a.by_path = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:" + usb_path.substr(2) + ":1.0-port0";
    return a;
}

// COM33, an FTDI adapter as ttyUSB0, root:dialout 0660, opened by a user in dialout.
PORT_SNAPSHOT healthy()
{
    PORT_SNAPSHOT s;
    s.port = "COM33";
    s.com = 33;
    s.device = "/dev/ttyUSB0";
    s.kind = device_kind::char_device;
    s.terminal = true;
    s.owner = "root";
    s.group = "dialout";
    s.mode = 0660;
    s.in_group_now = true;
    s.in_group_listed = true;
    s.own_pid = 1000;
    s.adapter = ftdi();
    s.adapter.modem_manager_ignores = true;
    PORT_ENTRY present;
    present.com = 33;
    present.device = "/dev/ttyUSB0";
    present.adapter = s.adapter;
    s.present = {present};
    return s;
}

LOCK_FILE lock(lock_form form, long pid, bool alive, const std::string& process, const std::string& program = {})
{
    return {"/var/lock/LCK..ttyUSB0", form, pid, alive, process, program, true};
}

struct CASE {
    const char* what;
    std::function<void(PORT_SNAPSHOT&)> change;
    std::vector<finding> kinds;
    std::string english;                 // the first finding's text, exactly
    std::vector<std::string> chinese;    // parts of its Chinese text
    std::vector<std::string> commands;   // of the first finding
};

TEST(port_doctor, snapshots_give_the_cause_and_the_one_fix_in_both_languages)
{
    const CASE cases[] = {
        {"nothing in the way", [](PORT_SNAPSHOT&) {}, {finding::no_problem},
         "COM33 (/dev/ttyUSB0) is ready: nothing stands in the way of opening it.", {"可以使用"}, {}},
        {"not in dialout",
         [](PORT_SNAPSHOT& s) {
             s.open_failed = true;
             s.open_errno = EACCES;
             s.in_group_now = s.in_group_listed = false;
         },
         {finding::permission_group},
         "No permission to open COM33 (/dev/ttyUSB0): it belongs to the group dialout, and you are not in that "
         "group. Add yourself to it with this command, then log out and log in again (or restart):",
         {"没有打开 COM33 (/dev/ttyUSB0) 的权限", "用户组 dialout", "注销并重新登录"},
         {"sudo usermod -aG dialout $USER"}},
        {"added to dialout, not logged in again",
         [](PORT_SNAPSHOT& s) {
             s.open_errno = EACCES;
             s.in_group_now = false;
         },
         {finding::permission_session},
         "No permission to open COM33 (/dev/ttyUSB0): you are a member of its group dialout, but this session "
         "started before you were added. Log out and log in again (or restart) so that the membership takes "
         "effect.",
         {"您已是其用户组 dialout 的成员", "当前登录会话"},
         {}},
        {"a mode that keeps the group out",
         [](PORT_SNAPSHOT& s) {
             s.open_errno = EACCES;
             s.group = "root";
             s.mode = 0600;
         },
         {finding::permission_mode},
         "No permission to open COM33 (/dev/ttyUSB0) (root:root 0600): its owner, group and mode do not let you "
         "read and write it. This udev rule gives the adapter to the group dialout (you need to be in that group):",
         {"root:root 0600", "dialout"},
         {"echo 'SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", ATTRS{serial}==\"A50285BI\", "
          "GROUP=\"dialout\", MODE=\"0660\"' | sudo tee -a /etc/udev/rules.d/99-corvel-serial.rules",
          "sudo udevadm control --reload-rules", "sudo udevadm trigger"}},
        {"minicom's lock file (ten ASCII columns)",
         [](PORT_SNAPSHOT& s) { s.locks = {lock(lock_form::ascii, 4242, true, "minicom")}; },
         {finding::held_by_lock},
         "COM33 (/dev/ttyUSB0) is in use by another program: process 4242 (minicom) holds its lock file "
         "/var/lock/LCK..ttyUSB0. Close that program, then open the port again.",
         {"正被另一个程序使用", "进程 4242（minicom）", "/var/lock/LCK..ttyUSB0"},
         {}},
        {"a binary lock file of a running program",
         [](PORT_SNAPSHOT& s) { s.locks = {lock(lock_form::binary, 777, true, "kermit")}; },
         {finding::held_by_lock}, "", {"进程 777（kermit）"}, {}},
        {"picocom has it open (no lock file)",
         [](PORT_SNAPSHOT& s) { s.openers = {{5151, "picocom"}}; },
         {finding::held_open},
         "COM33 (/dev/ttyUSB0) is in use by another program: process 5151 (picocom) has it open. Close that "
         "program, then open the port again.",
         {"进程 5151（picocom）打开了它"},
         {}},
        {"ModemManager holds it: named, and told to leave it alone",
         [](PORT_SNAPSHOT& s) {
             s.openers = {{612, "ModemManager"}};
             s.adapter.modem_manager_ignores = false;
             s.modem_manager_running = true;
         },
         {finding::held_open, finding::modem_manager}, "", {"进程 612（ModemManager）"}, {}},
#ifndef _WIN32  // Windows names the holder otherwise: port_doctor_windows_test
        {"another user's exclusive hold, holder unseen",
         [](PORT_SNAPSHOT& s) {
             s.open_failed = true;
             s.open_errno = EBUSY;
         },
         {finding::held_exclusive},
         "COM33 (/dev/ttyUSB0) is held exclusively by another program. This command shows which one; close it, "
         "then open the port again:",
         {"独占"},
         {"sudo fuser -v /dev/ttyUSB0"}},
#endif
        {"our own lock file: the tool's second opening is Qt's to refuse",
         [](PORT_SNAPSHOT& s) { s.locks = {lock(lock_form::qt, 1000, true, "corvel", "corvel")}; },
         {finding::no_problem}, "", {}, {}},
        {"a lock left by minicom, which has ended: never removed for the user",
         [](PORT_SNAPSHOT& s) {
             s.locks = {lock(lock_form::ascii, 4242, false, "")};
             s.locks[0].removable = false;
         },
         {finding::stale_lock},
         "COM33 (/dev/ttyUSB0) is locked by the file /var/lock/LCK..ttyUSB0, left by process 4242, which has "
         "ended. Remove the file, then open the port again:",
         {"进程 4242 留下", "已经结束"},
         {"sudo rm /var/lock/LCK..ttyUSB0"}},
        {"a leftover of this tool (Qt's form, process ended) is its own to replace",
         [](PORT_SNAPSHOT& s) { s.locks = {lock(lock_form::qt, 4243, false, "", "corvel-cfg")}; },
         {finding::no_problem}, "", {}, {}},
        {"Qt's form whose process id now runs another program is a leftover too",
         [](PORT_SNAPSHOT& s) { s.locks = {lock(lock_form::qt, 4244, true, "bash", "cutecom")}; },
         {finding::stale_lock}, "", {}, {"rm /var/lock/LCK..ttyUSB0"}},
        {"an unreadable lock file names no one",
         [](PORT_SNAPSHOT& s) { s.locks = {lock(lock_form::unreadable, 0, false, "")}; },
         {finding::stale_lock},
         "COM33 (/dev/ttyUSB0) is locked by the file /var/lock/LCK..ttyUSB0, which names no running program. "
         "Remove the file, then open the port again:",
         {"没有指明任何正在运行的程序"},
         {"rm /var/lock/LCK..ttyUSB0"}},
        {"the device is missing",
         [](PORT_SNAPSHOT& s) {
             s.kind = device_kind::missing;
             PORT_ENTRY other;
             other.com = 34;
             other.device = "/dev/ttyUSB1";
             other.adapter = ch340("1-3");
             s.present = {other};
         },
         {finding::no_such_device},
         "COM33 (/dev/ttyUSB0) does not exist: no adapter is plugged in under this name, or it came up under "
         "another number. Plug it in, or choose a port that exists.",
         {"COM33 (/dev/ttyUSB0) 不存在"},
         {}},
        {"missing while brltty took a CH340",
         [](PORT_SNAPSHOT& s) {
             s.kind = device_kind::missing;
             s.adapter = {};
             s.present.clear();
             s.brltty_running = true;
             s.adapters_without_port = {ch340("1-4")};
         },
         {finding::brltty, finding::no_such_device},
         "brltty, the braille display service, is running and takes USB serial adapters of this kind "
         "(USB2.0-Serial, USB 1a86:7523) for itself as soon as they are plugged in, so COM33 (/dev/ttyUSB0) goes "
         "away. If you use a braille display, copy /usr/lib/udev/rules.d/85-brltty.rules to /etc/udev/rules.d/ and "
         "delete the line for 1a86:7523 in the copy; if you do not, stop brltty and keep it stopped, then plug the "
         "adapter in again:",
         {"盲文显示服务 brltty", "1a86:7523", "消失。如果您使用盲文显示器"},
         {"sudo systemctl stop brltty-udev.service brltty.service",
          "sudo systemctl mask brltty-udev.service brltty.service"}},
        {"brltty runs, but the missing adapter is of no kind it takes",
         [](PORT_SNAPSHOT& s) {
             s.kind = device_kind::missing;
             s.brltty_running = true;
             s.adapters_without_port = {};
             s.adapter = {};
         },
         {finding::no_such_device}, "", {}, {}},
        {"a COMn link to an adapter that is not plugged in",
         [](PORT_SNAPSHOT& s) {
             s.port = "COM7";
             s.com = 7;
             s.link = "/home/t/.config/velmora/ports/COM7";
             s.device = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
             s.kind = device_kind::missing;
         },
         {finding::no_such_device},
         "COM7 is bound to /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 (the link "
         "/home/t/.config/velmora/ports/COM7), which does not exist now: that adapter is not plugged in. Plug it "
         "in, or choose a port that exists.",
         {"COM7 已绑定到", "没有插上"},
         {}},
        {"a high COMn without a link",
         [](PORT_SNAPSHOT& s) {
             s.port = "COM200";
             s.com = 200;
             s.device.clear();
         },
         {finding::no_device_for_name},
         "COM200 names no device: COM1 to COM96 stand for ttyS0-31, ttyUSB0-31 and ttyACM0-31; any other number "
         "must first be bound to an adapter (a link in the ports folder).",
         {"COM200 没有对应的设备"},
         {}},
        {"a number beyond COM255",
         [](PORT_SNAPSHOT& s) {
             s.port = "COM300";
             s.com = -1;
             s.device.clear();
         },
         {finding::no_device_for_name}, "COM300 is no port: the ports are COM1 to COM255.", {"COM300 不是串口"}, {}},
        {"a directory",
         [](PORT_SNAPSHOT& s) {
             s.port = s.device = "/tmp";
             s.kind = device_kind::directory;
         },
         {finding::not_serial},
         "/tmp is a directory, not a serial device. Choose the serial device itself (such as /dev/ttyUSB0 or "
         "COM33).",
         {"/tmp 是一个目录"},
         {}},
        {"a character device that is no terminal",
         [](PORT_SNAPSHOT& s) {
             s.port = s.device = "/dev/null";
             s.terminal = false;
         },
         {finding::not_serial}, "", {"/dev/null 是一个字符设备但不是终端"}, {}},
#ifndef _WIN32  // Windows also says where the number may have gone: port_doctor_windows_test
        {"unplugged while open, long after opening",
         [](PORT_SNAPSHOT& s) {
             s.lost_after_s = 600.0;
             s.kind = device_kind::missing;
             s.modem_manager_running = true;
             s.adapter.modem_manager_ignores = false;
         },
         {finding::unplugged},
         "COM33 (/dev/ttyUSB0) has gone: the adapter was unplugged, lost power, or its cable is loose. Plug it in "
         "again.",
         {"COM33 (/dev/ttyUSB0) 已断开"},
         {}},
#endif
        {"vanished two seconds after opening, ModemManager probing",
         [](PORT_SNAPSHOT& s) {
             s.lost_after_s = 2.0;
             s.kind = device_kind::missing;
             s.modem_manager_running = true;
             s.adapter.modem_manager_ignores = false;
         },
         {finding::modem_manager}, "", {"ModemManager 正在运行", "99-corvel-serial.rules"},
         {"echo 'ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", ATTRS{serial}==\"A50285BI\", "
          "ENV{ID_MM_DEVICE_IGNORE}=\"1\"' | sudo tee -a /etc/udev/rules.d/99-corvel-serial.rules",
          "sudo udevadm control --reload-rules", "sudo udevadm trigger"}},
        {"vanished after opening, brltty running and the adapter one it takes",
         [](PORT_SNAPSHOT& s) {
             s.lost_after_s = 1.5;
             s.kind = device_kind::missing;
             s.brltty_running = true;
         },
         {finding::brltty}, "", {"FT232R USB UART, USB 0403:6001"}, {}},
        {"a check-up with ModemManager running and the adapter not ignored: advice only",
         [](PORT_SNAPSHOT& s) {
             s.modem_manager_running = true;
             s.adapter.modem_manager_ignores = false;
         },
         {finding::modem_manager}, "", {}, {}},
        {"another error is named by its error name, in both languages",
         [](PORT_SNAPSHOT& s) {
             s.open_failed = true;
             s.open_errno = EIO;
         },
         {finding::open_error},
         "COM33 (/dev/ttyUSB0) could not be opened (EIO). Unplug the adapter and plug it in again; if that does "
         "not help, it may be faulty.",
         {"无法打开 COM33 (/dev/ttyUSB0)（EIO）"},
         {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        PORT_SNAPSHOT s = healthy();
        c.change(s);
        const std::vector<FINDING> found = diagnose(s);
        ASSERT_FALSE(found.empty());
        std::vector<finding> kinds;
        for (const FINDING& f : found)
            kinds.push_back(f.kind);
        EXPECT_EQ(kinds, c.kinds);
        const std::string english = finding_text(found[0], interface_language::english);
        const std::string chinese = finding_text(found[0], interface_language::chinese);
        if (!c.english.empty()) {
            EXPECT_EQ(english, c.english);
        }
        for (const std::string& part : c.chinese)
            EXPECT_TRUE(has(chinese, part)) << chinese;
        // The Chinese text holds no English sentence of the other language.
        for (const char* word : {" the ", "Close", "Plug", "open"})
            EXPECT_FALSE(has(chinese, word)) << chinese;
        if (!c.commands.empty() || c.kinds[0] == finding::no_problem) {
            EXPECT_EQ(found[0].commands, c.commands);
        }
        EXPECT_EQ(found[0].blocks(), c.kinds[0] != finding::no_problem && c.kinds[0] != finding::modem_manager);
    }
}

TEST(port_doctor, the_report_puts_each_fix_line_and_port_on_a_line_of_its_own)
{
    PORT_SNAPSHOT s = healthy();
    s.kind = device_kind::missing;
    PORT_ENTRY a;
    a.com = 34;
    a.device = "/dev/ttyUSB1";
    a.adapter = ch340("1-3");
    PORT_ENTRY b = a;
    b.com = 35;
    b.device = "/dev/ttyUSB2";
    b.adapter = ch340("1-4");
    s.present = {a, b};
    EXPECT_EQ(doctor_report(diagnose(s), interface_language::english, "  "),
              "COM33 (/dev/ttyUSB0) does not exist: no adapter is plugged in under this name, or it came up under "
              "another number. Plug it in, or choose a port that exists.\n"
              "Ports that exist now:\n"
              "  COM34  ttyUSB1 \xC2\xB7 USB2.0-Serial \xC2\xB7 USB 1-3\n"
              "  COM35  ttyUSB2 \xC2\xB7 USB2.0-Serial \xC2\xB7 USB 1-4\n");
    s.present.clear();
    EXPECT_TRUE(has(doctor_report(diagnose(s), interface_language::chinese), "现在没有任何串口。\n"));

    PORT_SNAPSHOT mm = healthy();
    mm.modem_manager_running = true;
    mm.adapter.modem_manager_ignores = false;
    mm.adapter.serial.clear();
    const std::string report = doctor_report(diagnose(mm), interface_language::english);
    EXPECT_TRUE(has(report, ":\nudev rule (for /etc/udev/rules.d/99-corvel-serial.rules):\n"
                            "    ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n"
                            "    echo '"))
        << report;
    EXPECT_TRUE(has(report, "\n    sudo udevadm trigger\n")) << report;
}

TEST(port_doctor, a_hold_is_a_running_process_other_than_this_one)
{
    const long own = 1000;
    const std::vector<LOCK_FILE> none;
    EXPECT_FALSE(port_hold(none, {}, own));
    EXPECT_FALSE(port_hold({lock(lock_form::ascii, 4242, false, "")}, {}, own)) << "ended";
    EXPECT_FALSE(port_hold({lock(lock_form::qt, own, true, "corvel", "corvel")}, {{own, "corvel"}}, own)) << "this process";
    EXPECT_FALSE(port_hold({lock(lock_form::qt, 9, true, "bash", "corvel")}, {}, own)) << "a reused process id";

    const auto by_lock = port_hold({lock(lock_form::binary, 77, true, "kermit")}, {{88, "picocom"}}, own);
    ASSERT_TRUE(by_lock);
    EXPECT_EQ(by_lock->holder, (PROCESS{77, "kermit"}));
    EXPECT_EQ(by_lock->lock_file, "/var/lock/LCK..ttyUSB0");
    const auto by_descriptor = port_hold({}, {{own, "corvel"}, {88, "picocom"}}, own);
    ASSERT_TRUE(by_descriptor);
    EXPECT_EQ(by_descriptor->holder, (PROCESS{88, "picocom"}));
    EXPECT_EQ(by_descriptor->lock_file, "");
}

TEST(port_list, items_name_the_adapter_and_tell_look_alikes_apart_by_their_usb_socket)
{
    PORT_ENTRY e;
    e.com = 33;
    e.device = "/dev/ttyUSB0";
    e.adapter = ftdi();
    EXPECT_EQ(port_item_text(e), "COM33  ttyUSB0 \xC2\xB7 FT232R USB UART \xC2\xB7 A50285BI");

    PORT_ENTRY left = e, right = e;
    left.adapter = ch340("1-3");
    right.com = 34;
    right.device = "/dev/ttyUSB1";
    right.adapter = ch340("1-4");
    EXPECT_EQ(port_item_text(left), "COM33  ttyUSB0 \xC2\xB7 USB2.0-Serial \xC2\xB7 USB 1-3");
    EXPECT_EQ(port_item_text(right), "COM34  ttyUSB1 \xC2\xB7 USB2.0-Serial \xC2\xB7 USB 1-4");
    EXPECT_TRUE(has(port_item_tooltip(left, interface_language::english), "No serial number: told apart by the USB socket 1-3")) << port_item_tooltip(left, interface_language::english);
    EXPECT_TRUE(has(port_item_tooltip(left, interface_language::chinese), "USB 接口 1-3")) << port_item_tooltip(left, interface_language::chinese);

    PORT_ENTRY plain;
    plain.com = 1;
    plain.device = "/dev/ttyS0";
    EXPECT_EQ(port_item_text(plain), "COM1  ttyS0");
    PORT_ENTRY unnamed;
    unnamed.device = "/dev/ttyUSB40";
    unnamed.adapter.vendor_id = "067b";
    unnamed.adapter.product_id = "2303";
    EXPECT_EQ(port_item_text(unnamed), "ttyUSB40 \xC2\xB7 USB 067b:2303");
    // A Windows port whose device is its own name is named once.
    PORT_ENTRY system_port;
    system_port.com = 7;
    system_port.device = "COM7";
    system_port.adapter.product = "USB-SERIAL CH340";
    EXPECT_EQ(port_item_text(system_port), "COM7 \xC2\xB7 USB-SERIAL CH340");
    system_port.com = 12;
    system_port.device = "\\\\.\\COM12";
    EXPECT_EQ(port_item_text(system_port), "COM12 \xC2\xB7 USB-SERIAL CH340");

    const std::string tip = port_item_tooltip(e, interface_language::english);
    EXPECT_EQ(tip, "/dev/ttyUSB0\nUSB 0403:6001\nManufacturer: FTDI\nDriver: ftdi_sio\nLasting name: "
                   "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\nState: free\n");
    e.holders = {{4242, "minicom"}};
    EXPECT_EQ(port_state_text(e, interface_language::english), "in use: 4242 minicom");
    EXPECT_EQ(port_state_text(e, interface_language::chinese), "被占用：4242 minicom");
    e.holders.clear();
    e.accessible = false;
    EXPECT_EQ(port_state_text(e, interface_language::english), "no access");
}

TEST(port_list, a_binding_follows_the_serial_number_else_the_usb_socket)
{
    EXPECT_EQ(bind_target(ftdi()), ftdi().by_id);
    EXPECT_EQ(bind_target(ch340("1-3")), "/dev/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0-port0");
    USB_ADAPTER no_links = ftdi();
    no_links.by_id.clear();
    no_links.by_path.clear();
    EXPECT_EQ(bind_target(no_links), "");
    EXPECT_EQ(bind_target(USB_ADAPTER{}), "");
    EXPECT_EQ(comeback_path(ftdi(), "/dev/ttyUSB0"), ftdi().by_id);
    EXPECT_EQ(comeback_path(USB_ADAPTER{}, "/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_TRUE(has(bind_refusal_text("/dev/pts/3", interface_language::english), "/dev/pts/3 cannot be bound"));
    EXPECT_TRUE(has(bind_refusal_text("/dev/pts/3", interface_language::chinese), "无法绑定 /dev/pts/3"));
}

TEST(port_list, only_a_provably_same_adapter_counts_as_the_one_that_went_away)
{
    auto with = [](USB_ADAPTER a, auto change) {
        change(a);
        return a;
    };
    const USB_ADAPTER no_links = with(ftdi(), [](USB_ADAPTER& a) { a.by_id.clear(); a.by_path.clear(); });
    const struct {
        const char* what;
        USB_ADAPTER lost;
        USB_ADAPTER now;
        bool same;
    } cases[] = {
        {"the same by-id name", ftdi(), with(ftdi(), [](USB_ADAPTER& a) { a.usb_path = "1-4"; }), true},
        {"the same serial number without udev, in another socket", no_links,
         with(no_links, [](USB_ADAPTER& a) { a.usb_path = "3-1"; }), true},
        {"the same socket and ids, no serial number", ch340("1-3"), ch340("1-3"), true},
        {"another socket, no serial number", ch340("1-3"), ch340("1-4"), false},
        {"the by-id name of a kind without serial numbers, in another socket",
         with(ch340("1-3"), [](USB_ADAPTER& a) { a.by_id = "/dev/serial/by-id/usb-1a86_USB2.0-Serial-if00-port0"; }),
         with(ch340("1-4"), [](USB_ADAPTER& a) { a.by_id = "/dev/serial/by-id/usb-1a86_USB2.0-Serial-if00-port0"; }),
         false},
        {"another serial number in the same socket", no_links,
         with(no_links, [](USB_ADAPTER& a) { a.serial = "A9999999"; }), false},
        {"the same serial number under other ids", no_links,
         with(no_links, [](USB_ADAPTER& a) { a.product_id = "6015"; }), false},
        {"another kind of adapter in the same socket", with(ch340("1-2"), [](USB_ADAPTER& a) { a.by_path.clear(); }),
         with(no_links, [](USB_ADAPTER& a) { a.serial.clear(); }), false},
        {"a serial number lost, same socket", no_links, with(no_links, [](USB_ADAPTER& a) { a.serial.clear(); }), false},
        {"no USB identity before (a pseudo-terminal)", USB_ADAPTER{}, USB_ADAPTER{}, false},
        {"no USB identity now", ftdi(), USB_ADAPTER{}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(same_adapter(c.lost, c.now), c.same) << c.what;
}

TEST(port_doctor, error_names_are_the_systems_symbols)
{
    EXPECT_EQ(errno_name(EACCES), "EACCES");
    EXPECT_EQ(errno_name(ENXIO), "ENXIO");
    EXPECT_EQ(errno_name(123456), "errno 123456");
}

}  // namespace
}  // namespace corvel
