// The port survey on Linux: lock files, /proc, sysfs, /dev/serial and the udev database.
#include "ports/port_survey.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "ports/port_names.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

namespace corvel {

namespace fs = std::filesystem;

namespace {

// The first line of a small file, without its line end; empty when it cannot be read.
std::string first_line(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

// The entries of a folder; none when it cannot be read. Entries that vanish meanwhile (a
// process that ends) are no error.
std::vector<fs::path> entries_of(const fs::path& dir)
{
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path());
    return out;
}

bool all_digits(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A device path inside the roots' /dev: "/dev/ttyUSB0" is roots.dev / "ttyUSB0".
fs::path in_dev(const SURVEY_ROOTS& roots, const std::string& device)
{
    constexpr std::string_view dev = "/dev/";
    if (roots.dev != "/dev" && device.compare(0, dev.size(), dev) == 0)
        return roots.dev / device.substr(dev.size());
    return device;
}

// The device's name below /dev: "ttyUSB0", "pts/3".
std::string dev_name(const SURVEY_ROOTS& roots, const std::string& device)
{
    const std::string root = roots.dev.string() + "/";
    if (device.compare(0, root.size(), root) == 0)
        return device.substr(root.size());
    return fs::path(device).filename().string();
}

// Major and minor number of a device: sysfs's "dev" attribute, else the node's own.
std::optional<std::pair<unsigned, unsigned>> device_numbers(const SURVEY_ROOTS& roots, const std::string& device)
{
    const std::string numbers = first_line(roots.sys / "class/tty" / dev_name(roots, device) / "dev");
    unsigned major_number = 0, minor_number = 0;
    if (std::sscanf(numbers.c_str(), "%u:%u", &major_number, &minor_number) == 2)
        return std::make_pair(major_number, minor_number);
    struct stat st {};
    if (::stat(device.c_str(), &st) == 0 && S_ISCHR(st.st_mode))
        return std::make_pair(static_cast<unsigned>(major(st.st_rdev)), static_cast<unsigned>(minor(st.st_rdev)));
    return std::nullopt;
}

// The index of a pseudo-terminal's slave device, from its device number (majors 136..143).
std::optional<long> pty_index(dev_t rdev)
{
    const unsigned m = major(rdev);
    if (m < 136 || m > 143)
        return std::nullopt;
    return static_cast<long>((m - 136) * 256 + minor(rdev));
}

std::string process_name(const SURVEY_ROOTS& roots, long pid) { return first_line(roots.proc / std::to_string(pid) / "comm"); }

bool process_runs(const SURVEY_ROOTS& roots, long pid)
{
    std::error_code ec;
    return pid > 0 && fs::is_directory(roots.proc / std::to_string(pid), ec);
}

struct PROCESS_SCAN {
    std::vector<std::pair<dev_t, PROCESS>> open_devices;  // character devices open, by process
    std::set<std::pair<long, long>> pty_masters;          // (process, pseudo-terminal index)
    bool brltty = false;
    bool modem_manager = false;
};

// The pseudo-terminal multiplexer: masters are open on it.
bool is_ptmx(dev_t rdev) { return major(rdev) == 5 && minor(rdev) == 2; }

// One pass over the processes: their names and, with `descriptors`, the character devices
// they have open and the pseudo-terminal masters they hold; with `only`, just that device
// (and the masters). Plain directory reads: the port's opening waits for this.
PROCESS_SCAN scan_processes(const SURVEY_ROOTS& roots, bool descriptors, std::optional<dev_t> only = std::nullopt)
{
    PROCESS_SCAN scan;
    DIR* processes = ::opendir(roots.proc.c_str());
    if (processes == nullptr)
        return scan;
    while (const dirent* process = ::readdir(processes)) {
        const std::string pid_text = process->d_name;
        if (!all_digits(pid_text))
            continue;
        const long pid = std::stol(pid_text);
        const fs::path dir = roots.proc / pid_text;
        std::string name;
        auto name_of_process = [&]() -> const std::string& {
            if (name.empty())
                name = first_line(dir / "comm");
            return name;
        };
        if (!only) {
            scan.brltty = scan.brltty || name_of_process() == "brltty";
            scan.modem_manager = scan.modem_manager || name_of_process() == "ModemManager";
        }
        if (!descriptors)
            continue;
        const std::string fd_dir = (dir / "fd").string();
        DIR* fds = ::opendir(fd_dir.c_str());
        if (fds == nullptr)
            continue;
        std::set<dev_t> seen;
        while (const dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            struct stat st {};
            if (::fstatat(::dirfd(fds), fd->d_name, &st, 0) != 0 || !S_ISCHR(st.st_mode))
                continue;
            if (is_ptmx(st.st_rdev)) {
                std::ifstream info(dir / "fdinfo" / fd->d_name);
                for (std::string line; std::getline(info, line);)
                    if (line.rfind("tty-index:", 0) == 0)
                        scan.pty_masters.emplace(pid, std::atol(line.c_str() + 10));
                continue;
            }
            if ((!only || st.st_rdev == *only) && seen.insert(st.st_rdev).second)
                scan.open_devices.emplace_back(st.st_rdev, PROCESS{pid, name_of_process()});
        }
        ::closedir(fds);
    }
    ::closedir(processes);
    return scan;
}

std::vector<PROCESS> openers_in(const PROCESS_SCAN& scan, dev_t rdev)
{
    const std::optional<long> index = pty_index(rdev);
    std::vector<PROCESS> out;
    for (const auto& [device, process] : scan.open_devices) {
        if (device != rdev || process.pid == ::getpid())
            continue;
        if (index && scan.pty_masters.contains({process.pid, *index}))
            continue;  // the far end of the pseudo-terminal
        out.push_back(process);
    }
    return out;
}

std::optional<dev_t> rdev_of(const std::string& device)
{
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return std::nullopt;
    return st.st_rdev;
}

LOCK_FILE read_lock(const SURVEY_ROOTS& roots, const fs::path& path)
{
    LOCK_FILE lock;
    lock.path = path.string();
    std::ifstream in(path, std::ios::binary);
    std::string content(256, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<std::size_t>(in.gcount()));
    // Four bytes are a binary process id, unless they are a short one in text ("123\n"): a
    // binary id's last byte is never a line feed.
    if (content.size() == sizeof(std::int32_t) && content.back() != '\n') {
        std::int32_t pid = 0;
        std::memcpy(&pid, content.data(), sizeof pid);
        lock.form = lock_form::binary;
        lock.pid = pid;
    } else {
        std::istringstream lines(content);
        std::string pid_line, program;
        std::getline(lines, pid_line);
        std::getline(lines, program);
        const auto first = pid_line.find_first_not_of(' ');
        const std::string digits = first == std::string::npos ? std::string() : pid_line.substr(first);
        if (all_digits(digits) && digits.size() < 10 + 1) {
            lock.pid = std::stol(digits);
            lock.form = program.empty() ? lock_form::ascii : lock_form::qt;
            lock.program = program;
        }
    }
    lock.alive = process_runs(roots, lock.pid);
    if (lock.alive)
        lock.process = process_name(roots, lock.pid);
    struct stat st {};
    const bool mine = ::stat(lock.path.c_str(), &st) == 0 && (st.st_uid == ::geteuid() || ::geteuid() == 0);
    lock.removable = mine && ::access(path.parent_path().c_str(), W_OK) == 0;
    return lock;
}

// The USB device above a sysfs path: the first ancestor with an idVendor attribute.
std::optional<fs::path> usb_device_above(const SURVEY_ROOTS& roots, fs::path dir)
{
    std::error_code ec;
    for (; !dir.empty() && dir != dir.root_path() && dir != roots.sys; dir = dir.parent_path())
        if (fs::exists(dir / "idVendor", ec))
            return dir;
    return std::nullopt;
}

void read_usb_device(const fs::path& dir, USB_ADAPTER& a)
{
    a.vendor_id = first_line(dir / "idVendor");
    a.product_id = first_line(dir / "idProduct");
    a.manufacturer = first_line(dir / "manufacturer");
    a.product = first_line(dir / "product");
    a.serial = first_line(dir / "serial");
    a.usb_path = dir.filename().string();
}

// The lasting names in /dev/serial/<kind> that lead to `device`.
std::string serial_link_to(const SURVEY_ROOTS& roots, const std::string& kind, const fs::path& device)
{
    std::error_code ec;
    const fs::path real = fs::canonical(device, ec);
    if (ec)
        return {};
    std::vector<std::string> names;
    for (const fs::path& link : entries_of(roots.dev / "serial" / kind)) {
        std::error_code link_ec;
        if (fs::canonical(link, link_ec) == real && !link_ec)
            names.push_back(link.string());
    }
    std::sort(names.begin(), names.end());
    return names.empty() ? std::string() : names.front();
}

// The udev database's record of a character device: properties (E:) and links (S:).
void read_udev_record(const SURVEY_ROOTS& roots, unsigned major_number, unsigned minor_number, USB_ADAPTER& a)
{
    std::ifstream in(roots.udev_data / ("c" + std::to_string(major_number) + ":" + std::to_string(minor_number)));
    for (std::string line; std::getline(in, line);) {
        auto value_of = [&line](std::string_view key) -> std::optional<std::string> {
            if (line.compare(0, key.size(), key) != 0)
                return std::nullopt;
            return line.substr(key.size());
        };
        if (const auto v = value_of("E:ID_MM_DEVICE_IGNORE="))
            a.modem_manager_ignores = *v == "1";
        else if (const auto id = value_of("E:ID_VENDOR_ID="); id && a.vendor_id.empty())
            a.vendor_id = *id;
        else if (const auto p = value_of("E:ID_MODEL_ID="); p && a.product_id.empty())
            a.product_id = *p;
        else if (const auto s = value_of("E:ID_SERIAL_SHORT="); s && a.serial.empty())
            a.serial = *s;
        else if (const auto d = value_of("E:ID_USB_DRIVER="); d && a.driver.empty())
            a.driver = *d;
        else if (const auto by_id = value_of("S:serial/by-id/"); by_id && a.by_id.empty())
            a.by_id = (roots.dev / "serial/by-id" / *by_id).string();
        else if (const auto by_path = value_of("S:serial/by-path/"); by_path && a.by_path.empty())
            a.by_path = (roots.dev / "serial/by-path" / *by_path).string();
    }
}

// Whether a USB device has a serial device below one of its interfaces.
bool has_tty_below(const fs::path& usb_device)
{
    for (const fs::path& iface : entries_of(usb_device)) {
        if (iface.filename().string().find(':') == std::string::npos)
            continue;
        for (const fs::path& e : entries_of(iface))
            if (e.filename().string().rfind("tty", 0) == 0)
                return true;
    }
    return false;
}

std::vector<USB_ADAPTER> adapters_without_port(const SURVEY_ROOTS& roots)
{
    std::vector<USB_ADAPTER> out;
    for (const fs::path& e : entries_of(roots.sys / "bus/usb/devices")) {
        std::error_code ec;
        const fs::path dir = fs::canonical(e, ec);
        if (ec || !fs::exists(dir / "idVendor", ec) || has_tty_below(dir))
            continue;
        USB_ADAPTER a;
        read_usb_device(dir, a);
        if (brltty_claims(a))
            out.push_back(a);
    }
    return out;
}

// A ttyS device with no UART behind it (the kernel keeps 4 or 32 of them on every PC).
bool empty_legacy_port(const SURVEY_ROOTS& roots, const std::string& name)
{
    if (name.rfind("ttyS", 0) != 0)
        return false;
    const fs::path type = roots.sys / "class/tty" / name / "type";
    std::error_code ec;
    return fs::exists(roots.sys / "class/tty" / name, ec) && (first_line(type).empty() || first_line(type) == "0");
}

// What opening `device` the way the tool does meets, found without keeping it: a refusal of
// the exclusive mode another program set (EBUSY), or of the flock it holds. Gives the error
// number of the opening (0 when it opened), and whether the exclusive hold refused it.
struct TRIAL {
    int open_errno = 0;
    bool held_exclusively = false;
};

TRIAL try_opening(const std::string& device)
{
    TRIAL t;
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        t.open_errno = errno;
        t.held_exclusively = errno == EBUSY;
        return t;
    }
    // The flock the tool takes after opening; closing the descriptor gives it back.
    t.held_exclusively = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return t;
}

PORT_ENTRY entry_for(const SURVEY_ROOTS& roots, const PROCESS_SCAN& scan, int com, const std::string& device,
                     const std::string& link, port_look look)
{
    PORT_ENTRY e;
    e.com = com;
    e.device = device;
    e.link = link;
    e.adapter = adapter_of(device, roots);
    if (const auto rdev = rdev_of(device))
        e.holders = openers_in(scan, *rdev);
    const long own_pid = ::getpid();
    for (const LOCK_FILE& lock : lock_files_of(device, roots)) {
        if (lock_holds(lock, own_pid) &&
            std::none_of(e.holders.begin(), e.holders.end(), [&](const PROCESS& p) { return p.pid == lock.pid; }))
            e.holders.insert(e.holders.begin(), PROCESS{lock.pid, lock.process});
        else if (e.stale_lock.empty() && lock_is_stale(lock, own_pid) && !lock_is_own_leftover(lock))
            e.stale_lock = lock.path;  // the opening refuses it, as it refuses a live one
    }
    e.accessible = ::access(device.c_str(), R_OK | W_OK) == 0;
    if (look == port_look::try_opening && e.holders.empty() && e.stale_lock.empty() && e.accessible) {
        const TRIAL trial = try_opening(device);
        e.held_exclusively = trial.held_exclusively;
        e.accessible = trial.open_errno != EACCES && trial.open_errno != EPERM;
    }
    return e;
}

}  // namespace

std::vector<LOCK_FILE> lock_files_of(const std::string& device, const SURVEY_ROOTS& roots)
{
    std::string name = dev_name(roots, device);
    std::replace(name.begin(), name.end(), '/', '_');
    std::vector<LOCK_FILE> out;
    std::set<fs::path> seen;
    for (const fs::path& dir : roots.lock_dirs) {
        const fs::path path = dir / ("LCK.." + name);
        std::error_code ec;
        if (!fs::exists(path, ec))
            continue;
        const fs::path real = fs::canonical(path, ec);
        if (!seen.insert(ec ? path : real).second)
            continue;
        out.push_back(read_lock(roots, path));
    }
    return out;
}

std::optional<bool> is_terminal_device(const std::string& device, const SURVEY_ROOTS& roots)
{
    const auto rdev = rdev_of(device);
    if (!rdev)
        return false;
    if (pty_index(*rdev))
        return true;
    const fs::path numbers = roots.sys / "dev/char" / (std::to_string(major(*rdev)) + ":" + std::to_string(minor(*rdev)));
    std::error_code ec;
    const fs::path subsystem = fs::read_symlink(numbers / "subsystem", ec);
    if (ec)
        return std::nullopt;
    return subsystem.filename() == "tty";
}

std::vector<PROCESS> openers_of(const std::string& device, const SURVEY_ROOTS& roots)
{
    const auto rdev = rdev_of(device);
    if (!rdev)
        return {};
    return openers_in(scan_processes(roots, true, *rdev), *rdev);
}

USB_ADAPTER adapter_of(const std::string& device, const SURVEY_ROOTS& roots)
{
    USB_ADAPTER a;
    const std::string name = dev_name(roots, device);
    const fs::path class_dir = roots.sys / "class/tty" / name;
    std::error_code ec;
    const fs::path device_dir = fs::canonical(class_dir / "device", ec);
    if (!ec) {
        // The driver of the port; the serial core's own port and controller devices stand
        // between a UART and its driver.
        for (fs::path dir = device_dir; !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
            a.driver = fs::canonical(dir / "driver", ec).filename().string();
            if (ec || (a.driver != "port" && a.driver != "ctrl"))
                break;
        }
        if (ec)
            a.driver.clear();
        if (const auto usb = usb_device_above(roots, device_dir))
            read_usb_device(*usb, a);
    }
    if (const auto numbers = device_numbers(roots, device))
        read_udev_record(roots, numbers->first, numbers->second, a);
    if (a.by_id.empty())
        a.by_id = serial_link_to(roots, "by-id", device);
    if (a.by_path.empty())
        a.by_path = serial_link_to(roots, "by-path", device);
    return a;
}

bool is_serial_device(const std::string& device, const SURVEY_ROOTS& roots)
{
    return rdev_of(device) && is_terminal_device(device, roots) != false;
}

std::vector<PORT_ENTRY> survey_ports(const fs::path& ports_dir, const SURVEY_ROOTS& roots, port_look look)
{
    const PROCESS_SCAN scan = scan_processes(roots, true);
    std::vector<PORT_ENTRY> out;
    std::set<std::string> listed;
    std::error_code ec;
    for (int n = 1; n <= PORT_COUNT; ++n) {
        const fs::path link = ports_dir / com_name(n);
        const fs::file_status entry = fs::symlink_status(link, ec);
        std::string device;
        std::string link_text;
        if (fs::is_symlink(entry)) {
            const fs::path target = fs::canonical(link, ec);
            if (ec)
                continue;
            device = target.string();
            link_text = link.string();
        } else if (fs::exists(entry)) {
            continue;  // a copy where a link belongs names no device (the doctor says so)
        } else {
            device = in_dev(roots, fixed_device_of_com(n)).string();
            if (device.empty() || !fs::exists(device, ec) || empty_legacy_port(roots, dev_name(roots, device)))
                continue;
        }
        // A link to a folder, a regular file or /dev/null names no port.
        if (!is_serial_device(device, roots))
            continue;
        out.push_back(entry_for(roots, scan, n, device, link_text, look));
        listed.insert(device);
    }
    // USB serial devices beyond the fixed numbering and without a link.
    std::vector<std::string> unnamed;
    for (const fs::path& e : entries_of(roots.sys / "class/tty")) {
        const fs::path device_dir = fs::canonical(e / "device", ec);
        if (ec || !usb_device_above(roots, device_dir))
            continue;
        const std::string device = (roots.dev / e.filename()).string();
        if (!listed.contains(device) && fs::exists(device, ec))
            unnamed.push_back(device);
    }
    std::sort(unnamed.begin(), unnamed.end());
    for (const std::string& device : unnamed)
        if (is_serial_device(device, roots))
            out.push_back(entry_for(roots, scan, 0, device, {}, look));
    return out;
}

PORT_SNAPSHOT gather_snapshot(const std::string& port, const fs::path& ports_dir, const OPEN_OUTCOME& outcome,
                              const SURVEY_ROOTS& roots, bool open_to_learn)
{
    PORT_SNAPSHOT s;
    s.port = port;
    s.own_pid = ::getpid();
    s.open_failed = outcome.open_failed;
    s.exclusive_lock_refused = outcome.exclusive_lock_refused;
    s.link_reason = outcome.link_reason;
    s.lost_after_s = outcome.lost_after_s;
    s.com = com_number(port);

    std::error_code ec;
    if (s.com > 0) {
        const fs::path link = ports_dir / com_name(s.com);
        const fs::file_status entry = fs::symlink_status(link, ec);
        if (fs::is_symlink(entry)) {
            s.link = link.string();
            const fs::path target = fs::canonical(link, ec);
            s.device = ec ? (link.parent_path() / fs::read_symlink(link, ec)).lexically_normal().string() : target.string();
        } else if (fs::exists(entry)) {
            // A copy where a link belongs: the name is bound to nothing.
            s.entry = link.string();
            s.entry_kind = fs::is_directory(entry)      ? device_kind::directory
                           : fs::is_regular_file(entry) ? device_kind::regular_file
                           : fs::is_character_file(entry) ? device_kind::char_device
                                                          : device_kind::other;
        } else {
            const std::string fixed = fixed_device_of_com(s.com);
            s.device = fixed.empty() ? std::string() : in_dev(roots, fixed).string();
        }
    } else if (s.com == 0) {
        s.device = port;
    }

    const PROCESS_SCAN scan = scan_processes(roots, !s.device.empty());
    s.brltty_running = scan.brltty;
    s.modem_manager_running = scan.modem_manager;
    s.adapters_without_port = adapters_without_port(roots);
    s.present = survey_ports(ports_dir, roots);
    s.adapter = outcome.adapter;

    struct stat st {};
    if (s.device.empty() || ::stat(s.device.c_str(), &st) != 0) {
        s.kind = device_kind::missing;
        return s;
    }
    s.kind = S_ISCHR(st.st_mode)   ? device_kind::char_device
             : S_ISDIR(st.st_mode) ? device_kind::directory
             : S_ISREG(st.st_mode) ? device_kind::regular_file
                                   : device_kind::other;
    if (s.kind != device_kind::char_device)
        return s;

    if (!s.adapter.is_usb())
        s.adapter = adapter_of(s.device, roots);
    if (const passwd* owner = ::getpwuid(st.st_uid))
        s.owner = owner->pw_name;
    else
        s.owner = std::to_string(st.st_uid);
    if (const group* g = ::getgrgid(st.st_gid))
        s.group = g->gr_name;
    else
        s.group = std::to_string(st.st_gid);
    s.mode = st.st_mode & 07777u;
    s.root = ::geteuid() == 0;
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(0, ::getgroups(0, nullptr))));
    groups.resize(static_cast<std::size_t>(std::max(0, ::getgroups(static_cast<int>(groups.size()), groups.data()))));
    s.in_group_now = ::getegid() == st.st_gid || std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
    if (const passwd* user = ::getpwuid(::getuid())) {
        int count = 64;
        std::vector<gid_t> listed(static_cast<std::size_t>(count));
        if (::getgrouplist(user->pw_name, user->pw_gid, listed.data(), &count) < 0) {
            listed.resize(static_cast<std::size_t>(count));
            ::getgrouplist(user->pw_name, user->pw_gid, listed.data(), &count);
        }
        listed.resize(static_cast<std::size_t>(std::max(0, count)));
        s.in_group_listed = std::find(listed.begin(), listed.end(), st.st_gid) != listed.end();
    }

    s.terminal = is_terminal_device(s.device, roots);
    if (s.terminal == false)
        return s;
    s.locks = lock_files_of(s.device, roots);
    s.openers = openers_in(scan, st.st_rdev);
    if (s.lost_after_s || port_hold(s.locks, s.openers, s.own_pid))
        return s;
    if (!open_to_learn) {
        if (::access(s.device.c_str(), R_OK | W_OK) != 0)
            s.open_errno = errno;
        return s;
    }
    // Why it will not open, in the system's own error number; and the flock the tool's
    // opening takes, which picocom holds (as root, out of this user's sight in /proc).
    const int fd = ::open(s.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        s.open_errno = errno;
    } else {
        s.terminal = ::isatty(fd) == 1;
        if (s.terminal == true && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            s.exclusive_lock_refused = true;
        ::close(fd);
    }
    return s;
}

}  // namespace corvel
