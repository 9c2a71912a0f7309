// The port survey: a system laid out in a folder (sysfs, /dev/serial, the udev database,
// /proc, lock folders) as a desktop with USB adapters has it, and real pseudo-terminals held
// by real processes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ports/port_survey.hpp"

namespace corvel {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& file, const std::string& content)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

void make_link(const fs::path& link, const fs::path& target)
{
    fs::create_directories(link.parent_path());
    fs::create_symlink(target, link);
}

// A system in a folder: three USB adapters (an FTDI with a serial number, two CH340 without
// one on neighbouring sockets), a UART and an empty legacy port, a USB adapter beyond the
// fixed numbering, and a CH340 that has no serial device (taken by brltty). Its device nodes
// are character devices of the experimental major 240, which no driver has, so that nothing
// real is ever opened; sysfs says which of them are terminals. Making them needs root.
class fake_system : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        top = fs::temp_directory_path() / ("corvel-survey-" + std::to_string(random()));
        fs::create_directories(top / "dev");
        if (::mknod((top / "dev/probe").c_str(), S_IFCHR | 0600, makedev(240, 255)) != 0)
            GTEST_SKIP() << "device nodes can only be made by root";
        fs::remove(top / "dev/probe");
        roots.dev = top / "dev";
        roots.sys = top / "sys";
        roots.proc = top / "proc";
        roots.udev_data = top / "run/udev/data";
        roots.lock_dirs = {top / "var/lock", top / "run/lock"};
        ports = top / "ports";
        fs::create_directories(ports);
        fs::create_directories(top / "run/lock");
        make_link(top / "var/lock", top / "run/lock");  // /var/lock is /run/lock, as on Debian

        usb_adapter("1-2", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI", "ftdi_sio", "ttyUSB0", "240:0");
        usb_adapter("1-3", "1a86", "7523", "", "USB2.0-Serial", "", "ch341", "ttyUSB1", "240:1");
        usb_adapter("1-4", "1a86", "7523", "", "USB2.0-Serial", "", "ch341", "ttyUSB2", "240:2");
        usb_adapter("1-5", "067b", "2303", "Prolific", "USB-Serial Controller", "", "pl2303", "ttyUSB40", "240:40");
        usb_device("1-6", "1a86", "7523", "USB2.0-Serial");  // no tty: brltty has it
        make_link(roots.dev / "serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "../../ttyUSB0");
        for (const char* socket : {"2", "3", "4", "5"})
            make_link(roots.dev / ("serial/by-path/pci-0000:00:14.0-usb-0:" + std::string(socket) + ":1.0-port0"),
                      "../../ttyUSB" + std::string(socket == std::string("5") ? "40" : std::to_string(std::stoi(socket) - 2)));
        write_file(roots.udev_data / "c240:0", "S:serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n"
                                               "E:ID_VENDOR_ID=0403\nE:ID_MM_DEVICE_IGNORE=1\n");
        uart("ttyS0", "4", "240:64");
        uart("ttyS1", "0", "240:65");
        process(4242, "minicom");
        process(612, "ModemManager");
    }
    void TearDown() override { fs::remove_all(top); }

    void usb_device(const std::string& path, const std::string& vendor, const std::string& product,
                    const std::string& name, const std::string& manufacturer = {}, const std::string& serial = {})
    {
        const fs::path dir = roots.sys / "devices/pci0000:00/0000:00:14.0/usb1" / path;
        write_file(dir / "idVendor", vendor + "\n");
        write_file(dir / "idProduct", product + "\n");
        write_file(dir / "product", name + "\n");
        if (!manufacturer.empty())
            write_file(dir / "manufacturer", manufacturer + "\n");
        if (!serial.empty())
            write_file(dir / "serial", serial + "\n");
        make_link(roots.sys / "bus/usb/devices" / path, dir);
    }

    void usb_adapter(const std::string& path, const std::string& vendor, const std::string& product,
                     const std::string& manufacturer, const std::string& name, const std::string& serial,
                     const std::string& driver, const std::string& tty, const std::string& numbers)
    {
        usb_device(path, vendor, product, name, manufacturer, serial);
        const fs::path iface = roots.sys / "devices/pci0000:00/0000:00:14.0/usb1" / path / (path + ":1.0");
        const fs::path port = iface / tty;
        fs::create_directories(port / "tty" / tty);
        make_link(port / "driver", roots.sys / "bus/usb-serial/drivers" / driver);
        fs::create_directories(roots.sys / "bus/usb-serial/drivers" / driver);
        write_file(roots.sys / "class/tty" / tty / "dev", numbers + "\n");
        make_link(roots.sys / "class/tty" / tty / "device", port);
        node(roots.dev / tty, numbers, "tty");
    }

    void uart(const std::string& tty, const std::string& type, const std::string& numbers)
    {
        write_file(roots.sys / "class/tty" / tty / "type", type + "\n");
        write_file(roots.sys / "class/tty" / tty / "dev", numbers + "\n");
        fs::create_directories(roots.sys / "devices/pnp0" / tty);
        make_link(roots.sys / "class/tty" / tty / "device", roots.sys / "devices/pnp0" / tty);
        node(roots.dev / tty, numbers, "tty");
    }

    // A character device node "major:minor" whose subsystem in sysfs is `subsystem`.
    void node(const fs::path& path, const std::string& numbers, const std::string& subsystem)
    {
        unsigned major_number = 0, minor_number = 0;
        ASSERT_EQ(std::sscanf(numbers.c_str(), "%u:%u", &major_number, &minor_number), 2);
        fs::create_directories(path.parent_path());
        ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0660, makedev(major_number, minor_number)), 0) << path;
        fs::create_directories(roots.sys / "class" / subsystem);
        if (!fs::is_symlink(roots.sys / "dev/char" / numbers / "subsystem"))  // a second node of a device
            make_link(roots.sys / "dev/char" / numbers / "subsystem", roots.sys / "class" / subsystem);
    }

    void process(long pid, const std::string& name) { write_file(roots.proc / std::to_string(pid) / "comm", name + "\n"); }

    fs::path top, ports;
    SURVEY_ROOTS roots;
};

TEST_F(fake_system, the_survey_lists_each_port_with_its_adapter_and_tells_look_alikes_apart)
{
    make_link(ports / "COM7", roots.dev / "serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    const std::vector<PORT_ENTRY> found = survey_ports(ports, roots);
    std::vector<std::string> items;
    for (const PORT_ENTRY& e : found)
        items.push_back(port_item_text(e));
    EXPECT_EQ(items, (std::vector<std::string>{
                         "COM1  " + (roots.dev / "ttyS0").string(),
                         "COM7  " + (roots.dev / "ttyUSB0").string() + " \xC2\xB7 FT232R USB UART \xC2\xB7 A50285BI",
                         "COM33  " + (roots.dev / "ttyUSB0").string() + " \xC2\xB7 FT232R USB UART \xC2\xB7 A50285BI",
                         "COM34  " + (roots.dev / "ttyUSB1").string() + " \xC2\xB7 USB2.0-Serial \xC2\xB7 USB 1-3",
                         "COM35  " + (roots.dev / "ttyUSB2").string() + " \xC2\xB7 USB2.0-Serial \xC2\xB7 USB 1-4",
                         (roots.dev / "ttyUSB40").string() + " \xC2\xB7 USB-Serial Controller \xC2\xB7 USB 1-5",
                     }))
        << "ttyS1 has no UART behind it";

    const USB_ADAPTER& ftdi = found[2].adapter;
    EXPECT_EQ(ftdi.vendor_id, "0403");
    EXPECT_EQ(ftdi.product_id, "6001");
    EXPECT_EQ(ftdi.manufacturer, "FTDI");
    EXPECT_EQ(ftdi.driver, "ftdi_sio");
    EXPECT_EQ(ftdi.usb_path, "1-2");
    EXPECT_TRUE(ftdi.modem_manager_ignores);
    EXPECT_EQ(ftdi.by_id, (roots.dev / "serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").string());
    EXPECT_EQ(bind_target(ftdi), ftdi.by_id);
    EXPECT_EQ(found[1].link, (ports / "COM7").string());

    const USB_ADAPTER& left = found[3].adapter;
    EXPECT_EQ(left.serial, "");
    EXPECT_FALSE(left.modem_manager_ignores);
    EXPECT_EQ(bind_target(left), (roots.dev / "serial/by-path/pci-0000:00:14.0-usb-0:3:1.0-port0").string())
        << "without a serial number the binding follows the USB socket";
    EXPECT_NE(bind_target(left), bind_target(found[4].adapter));
    EXPECT_EQ(found[0].adapter.driver, "");
    EXPECT_FALSE(found[0].adapter.is_usb());
}

TEST_F(fake_system, lock_files_of_every_form_are_read_and_a_lock_folder_reached_twice_counts_once)
{
    const std::int32_t binary_pid = 612;
    write_file(top / "run/lock/LCK..ttyUSB0", "      4242\n");
    write_file(top / "run/lock/LCK..ttyUSB1", std::string(reinterpret_cast<const char*>(&binary_pid), 4));
    write_file(top / "run/lock/LCK..ttyUSB2", "999999\ncorvel\nhost\n");
    write_file(top / "run/lock/LCK..pts_3", "612\n");

    const std::vector<LOCK_FILE> ascii = lock_files_of((roots.dev / "ttyUSB0").string(), roots);
    ASSERT_EQ(ascii.size(), 1u) << "/var/lock and /run/lock are one folder";
    EXPECT_EQ(ascii[0].form, lock_form::ascii);
    EXPECT_EQ(ascii[0].pid, 4242);
    EXPECT_TRUE(ascii[0].alive);
    EXPECT_EQ(ascii[0].process, "minicom");
    EXPECT_TRUE(lock_holds(ascii[0], ::getpid()));

    const std::vector<LOCK_FILE> binary = lock_files_of((roots.dev / "ttyUSB1").string(), roots);
    ASSERT_EQ(binary.size(), 1u);
    EXPECT_EQ(binary[0].form, lock_form::binary);
    EXPECT_EQ(binary[0].pid, 612);
    EXPECT_EQ(binary[0].process, "ModemManager");

    const std::vector<LOCK_FILE> qt = lock_files_of((roots.dev / "ttyUSB2").string(), roots);
    ASSERT_EQ(qt.size(), 1u);
    EXPECT_EQ(qt[0].form, lock_form::qt);
    EXPECT_EQ(qt[0].program, "corvel");
    EXPECT_FALSE(qt[0].alive);
    EXPECT_TRUE(lock_is_own_leftover(qt[0]));

    const std::vector<LOCK_FILE> short_text = lock_files_of((roots.dev / "pts/3").string(), roots);
    ASSERT_EQ(short_text.size(), 1u) << "pts/3 locks as pts_3";
    EXPECT_EQ(short_text[0].form, lock_form::ascii) << "four bytes, but text";
    EXPECT_EQ(short_text[0].pid, 612);
    EXPECT_TRUE(lock_files_of((roots.dev / "ttyUSB9").string(), roots).empty());
}

TEST_F(fake_system, a_snapshot_of_a_missing_port_holds_the_services_and_the_ports_that_exist)
{
    process(1300, "brltty");
    const PORT_SNAPSHOT s = gather_snapshot("COM36", ports, {}, roots);
    EXPECT_EQ(s.device, (roots.dev / "ttyUSB3").string());
    EXPECT_EQ(s.kind, device_kind::missing);
    EXPECT_TRUE(s.brltty_running);
    EXPECT_TRUE(s.modem_manager_running);
    ASSERT_EQ(s.adapters_without_port.size(), 1u);
    EXPECT_EQ(s.adapters_without_port[0].usb_path, "1-6");
    EXPECT_EQ(s.present.size(), 5u);
    const std::vector<FINDING> found = diagnose(s);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].kind, finding::brltty);
    EXPECT_EQ(found[1].kind, finding::no_such_device);

    // A link to an adapter that is away names the link and its target.
    make_link(ports / "COM9", roots.dev / "serial/by-id/usb-away-if00-port0");
    const PORT_SNAPSHOT linked = gather_snapshot("com9", ports, {}, roots);
    EXPECT_EQ(linked.link, (ports / "COM9").string());
    EXPECT_EQ(linked.device, (roots.dev / "serial/by-id/usb-away-if00-port0").string());
    EXPECT_EQ(linked.kind, device_kind::missing);
    EXPECT_EQ(gather_snapshot("COM200", ports, {}, roots).device, "");
}

// The COMn of the ports a survey lists, in order.
std::vector<int> com_numbers(const std::vector<PORT_ENTRY>& entries)
{
    std::vector<int> out;
    for (const PORT_ENTRY& e : entries)
        if (e.com > 0)
            out.push_back(e.com);
    return out;
}

TEST_F(fake_system, only_serial_devices_are_ports_and_a_copy_where_a_link_belongs_is_named)
{
    fs::create_directories(top / "somefolder");
    write_file(top / "notes.txt", "a regular file\n");
    node(roots.dev / "null", "240:100", "mem");  // a character device that is no terminal
    make_link(ports / "COM3", top / "somefolder");
    make_link(ports / "COM4", top / "notes.txt");
    make_link(ports / "COM5", roots.dev / "null");
    make_link(ports / "COM6", roots.dev / "ttyUSB1");
    // Copies where links belong: a regular file (cp of a link's target name, say), a folder,
    // a device node (cp -a). COM33..35 would otherwise be ttyUSB0..2.
    write_file(ports / "COM33", "");
    fs::create_directories(ports / "COM34");
    node(ports / "COM35", "240:2", "tty");

    const std::vector<PORT_ENTRY> found = survey_ports(ports, roots);
    EXPECT_EQ(com_numbers(found), (std::vector<int>{1, 6})) << "a folder, a file, /dev/null and the copies are no ports";
    const PORT_SNAPSHOT missing = gather_snapshot("COM36", ports, {}, roots, false);
    EXPECT_EQ(com_numbers(missing.present), (std::vector<int>{1, 6})) << "the doctor's ports that exist now";
    EXPECT_EQ(diagnose(gather_snapshot("COM5", ports, {}, roots, false)).front().kind, finding::not_serial);

    struct CASE {
        const char* port;
        device_kind kind;
        const char* kind_text;
    };
    const CASE copies[] = {
        {"COM33", device_kind::regular_file, "a regular file"},
        {"com34", device_kind::directory, "a directory"},
        {"COM35", device_kind::char_device, "a device file"},
    };
    for (const CASE& c : copies) {
        SCOPED_TRACE(c.port);
        const std::string name = "COM" + std::string(c.port + 3);
        const std::string entry = (ports / name).string();
        const PORT_SNAPSHOT s = gather_snapshot(c.port, ports, {}, roots, false);
        EXPECT_EQ(s.entry, entry);
        EXPECT_EQ(s.entry_kind, c.kind);
        EXPECT_EQ(s.device, "") << "not the fixed numbering's device: that is another port";
        const std::vector<FINDING> f = diagnose(s);
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f[0].kind, finding::entry_not_link);
        EXPECT_TRUE(f[0].blocks());
        EXPECT_EQ(finding_text(f[0], interface_language::english),
                  std::string(c.port) + " is bound to no device: the ports folder holds " + entry + ", which is " +
                      c.kind_text + ", not a link to a device (copied instead of linked?). Move it away, then bind " +
                      name + " to the adapter again (the port list's menu, or corvel ports --bind " + name +
                      " DEVICE):");
        EXPECT_EQ(f[0].commands, std::vector<std::string>{"mv " + entry + " " + entry + ".away"});
        EXPECT_NE(finding_text(f[0], interface_language::chinese).find(entry), std::string::npos);
    }
}

TEST_F(fake_system, a_lock_file_left_behind_shows_in_the_ports_state_as_the_opening_meets_it)
{
    const std::int32_t ended_pid = 999998;  // no such process in this system
    struct CASE {
        const char* what;
        std::string content;
        std::string state;
        const char* name;
    };
    const fs::path lock = top / "var/lock/LCK..ttyUSB1";  // /var/lock leads to /run/lock, and comes first
    const CASE cases[] = {
        {"a process that has ended", "    999998\n", "locked by " + lock.string() + " (left behind)", "stale lock"},
        {"a binary id that has ended", std::string(reinterpret_cast<const char*>(&ended_pid), 4),
         "locked by " + lock.string() + " (left behind)", "stale lock"},
        {"garbage", "no pid here\n", "locked by " + lock.string() + " (left behind)", "stale lock"},
        {"an empty file", "", "locked by " + lock.string() + " (left behind)", "stale lock"},
        {"a running program", "      4242\n", "in use: 4242 minicom", "in use"},
        {"this tool's own leftover", "999998\ncorvel\nhost\n", "free", "free"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(lock, c.content);
        PORT_ENTRY usb1;
        for (const PORT_ENTRY& e : survey_ports(ports, roots))
            if (e.com == 34)
                usb1 = e;
        ASSERT_EQ(usb1.com, 34);
        EXPECT_EQ(port_state_text(usb1, interface_language::english), c.state);
        EXPECT_EQ(port_state_name(usb1), c.name);
    }
    PORT_ENTRY held;
    held.held_exclusively = true;
    EXPECT_EQ(port_state_text(held, interface_language::english), "in use: held exclusively");
    EXPECT_EQ(port_state_text(held, interface_language::chinese), "被占用：被独占");
    EXPECT_EQ(port_state_name(held), "in use");
}

// A child process that holds a device open until it is killed; with `far_end` it keeps the
// master side of the pseudo-terminal it inherited as well, as a terminal or the virtual
// module does.
class holder {
public:
    holder(const std::string& device, int master, bool far_end)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!far_end)
                ::close(master);
            const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
            (void)!::write(ready[1], fd >= 0 ? "y" : "n", 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        ok_ = ::read(ready[0], &c, 1) == 1 && c == 'y';
        ::close(ready[0]);
    }
    ~holder()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    long pid() const { return pid_; }
    bool ok() const { return ok_; }

private:
    pid_t pid_ = -1;
    bool ok_ = false;
};

TEST(port_survey, a_process_with_the_device_open_holds_it_but_the_far_end_of_a_pseudo_terminal_does_not)
{
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    const std::string device = name;
    EXPECT_TRUE(openers_of(device).empty()) << "this process's own descriptors do not count";

    {
        holder far_end(device, master, true);
        ASSERT_TRUE(far_end.ok());
        EXPECT_TRUE(openers_of(device).empty());
    }
    holder program(device, master, false);
    ASSERT_TRUE(program.ok());
    const std::vector<PROCESS> openers = openers_of(device);
    ASSERT_EQ(openers.size(), 1u);
    EXPECT_EQ(openers[0].pid, program.pid());
    EXPECT_EQ(openers[0].name, "port_survey_lin") << "the name as /proc keeps it (15 characters)";

    const PORT_SNAPSHOT s = gather_snapshot(device, fs::temp_directory_path() / "corvel-no-ports");
    EXPECT_EQ(s.kind, device_kind::char_device);
    EXPECT_EQ(s.openers, openers);
    EXPECT_EQ(s.open_errno, 0) << "not opened: the hold is known";
    EXPECT_EQ(diagnose(s)[0].kind, finding::held_open);
    ::close(master);
}

}  // namespace
}  // namespace corvel
