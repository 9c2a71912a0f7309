// The port survey: a system laid out in a folder (sysfs, /dev/serial, the udev database,
// /proc, lock folders) as a desktop with USB adapters has it, and real pseudo-terminals held
// by real processes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "protocol/qt/port_survey.hpp"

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
// fixed numbering, and a CH340 that has no serial device (taken by brltty).
class fake_system : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        top = fs::temp_directory_path() / ("corvel-survey-" + std::to_string(random()));
        roots.dev = top / "dev";
        roots.sys = top / "sys";
        roots.proc = top / "proc";
        roots.udev_data = top / "run/udev/data";
        roots.lock_dirs = {top / "var/lock", top / "run/lock"};
        ports = top / "ports";
        fs::create_directories(ports);
        fs::create_directories(top / "run/lock");
        make_link(top / "var/lock", top / "run/lock");  // /var/lock is /run/lock, as on Debian

        usb_adapter("1-2", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI", "ftdi_sio", "ttyUSB0", "188:0");
        usb_adapter("1-3", "1a86", "7523", "", "USB2.0-Serial", "", "ch341", "ttyUSB1", "188:1");
        usb_adapter("1-4", "1a86", "7523", "", "USB2.0-Serial", "", "ch341", "ttyUSB2", "188:2");
        usb_adapter("1-5", "067b", "2303", "Prolific", "USB-Serial Controller", "", "pl2303", "ttyUSB40", "188:40");
        usb_device("1-6", "1a86", "7523", "USB2.0-Serial");  // no tty: brltty has it
        make_link(roots.dev / "serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "../../ttyUSB0");
        for (const char* socket : {"2", "3", "4", "5"})
            make_link(roots.dev / ("serial/by-path/pci-0000:00:14.0-usb-0:" + std::string(socket) + ":1.0-port0"),
                      "../../ttyUSB" + std::string(socket == std::string("5") ? "40" : std::to_string(std::stoi(socket) - 2)));
        write_file(roots.udev_data / "c188:0", "S:serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n"
                                               "E:ID_VENDOR_ID=0403\nE:ID_MM_DEVICE_IGNORE=1\n");
        uart("ttyS0", "4");
        uart("ttyS1", "0");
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
        write_file(roots.dev / tty, "");
    }

    void uart(const std::string& tty, const std::string& type)
    {
        write_file(roots.sys / "class/tty" / tty / "type", type + "\n");
        fs::create_directories(roots.sys / "devices/pnp0" / tty);
        make_link(roots.sys / "class/tty" / tty / "device", roots.sys / "devices/pnp0" / tty);
        write_file(roots.dev / tty, "");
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
    EXPECT_EQ(openers[0].name, "port_survey_tes") << "the name as /proc keeps it (15 characters)";

    const PORT_SNAPSHOT s = gather_snapshot(device, fs::temp_directory_path() / "corvel-no-ports");
    EXPECT_EQ(s.kind, device_kind::char_device);
    EXPECT_EQ(s.openers, openers);
    EXPECT_EQ(s.open_errno, 0) << "not opened: the hold is known";
    EXPECT_EQ(diagnose(s)[0].kind, finding::held_open);
    ::close(master);
}

}  // namespace
}  // namespace corvel
