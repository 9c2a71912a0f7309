#include "protocol/port_names.hpp"

#include <cerrno>
#include <system_error>

namespace corvel {

namespace {

bool is_com_prefix(std::string_view name)
{
    if (name.size() < 3)
        return false;
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    return upper(name[0]) == 'C' && upper(name[1]) == 'O' && upper(name[2]) == 'M';
}

struct FIXED_RANGE {
    int first;        // first COM number of the range
    const char* stem; // device name without its number
};

// 32 devices per range, in this order after COM1.
constexpr FIXED_RANGE FIXED_RANGES[] = {{1, "/dev/ttyS"}, {33, "/dev/ttyUSB"}, {65, "/dev/ttyACM"}};
constexpr int RANGE_SIZE = 32;

// "ttyUSB0" for /dev/ttyUSB0, "pts/3" for /dev/pts/3, the whole path elsewhere.
std::string short_device_text(const std::string& device)
{
    constexpr std::string_view dev = "/dev/";
    if (device.compare(0, dev.size(), dev) == 0)
        return device.substr(dev.size());
    return device;
}

}  // namespace

int com_number(std::string_view name)
{
    if (!is_com_prefix(name) || name.size() == 3)
        return 0;
    std::string_view digits = name.substr(3);
    long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        if (value <= PORT_COUNT)
            value = value * 10 + (c - '0');
    }
    if (digits[0] == '0' || value < 1 || value > PORT_COUNT)
        return -1;
    return static_cast<int>(value);
}

std::string com_name(int n) { return "COM" + std::to_string(n); }

std::string fixed_device_of_com(int n)
{
#ifdef _WIN32
    if (n >= 1 && n <= PORT_COUNT)
        return "\\\\.\\COM" + std::to_string(n);
    return {};
#else
    for (const auto& range : FIXED_RANGES)
        if (n >= range.first && n < range.first + RANGE_SIZE)
            return range.stem + std::to_string(n - range.first);
    return {};
#endif
}

PORT_DEVICE resolve_port(std::string_view name, const std::filesystem::path& ports_dir)
{
    const int n = com_number(name);
    if (n == 0)
        return {std::string(name), {}};
    if (n < 0)
        return {{}, std::string(name) + ": no such port (COM1 to COM" + std::to_string(PORT_COUNT) + ")"};
#ifndef _WIN32
    std::error_code ec;
    const std::filesystem::path link = ports_dir / com_name(n);
    const std::filesystem::file_status entry = std::filesystem::symlink_status(link, ec);
    if (std::filesystem::is_symlink(entry)) {
        std::filesystem::path target = std::filesystem::canonical(link, ec);
        if (ec)
            return {{}, com_name(n) + ": the link " + link.string() + " names no existing device"};
        return {target.string(), {}};
    }
    if (std::filesystem::exists(entry))
        // A copy where a link belongs (cp instead of ln -s): the name is bound to nothing, and
        // opening the fixed numbering's device instead would open another port.
        return {{}, com_name(n) + ": " + link.string() + " is no link to a device; move it away and bind " +
                        com_name(n) + " again (corvel ports --bind " + com_name(n) + " DEVICE)"};
#else
    (void)ports_dir;
#endif
    std::string device = fixed_device_of_com(n);
    if (device.empty())
        return {{}, com_name(n) + ": no device; make the link " + (ports_dir / com_name(n)).string() +
                        " to the device"};
    return {device, {}};
}

std::string port_list_text(int n, const std::filesystem::path& ports_dir)
{
    std::string text = com_name(n);
#ifndef _WIN32
    PORT_DEVICE port = resolve_port(text, ports_dir);
    std::error_code ec;
    if (!port.device.empty() && std::filesystem::exists(port.device, ec))
        text += " (" + short_device_text(port.device) + ")";
#else
    (void)ports_dir;
#endif
    return text;
}

int make_port_link(const std::filesystem::path& ports_dir, int n, const std::string& target)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path link = ports_dir / com_name(n);
    if (fs::exists(fs::symlink_status(link, ec)) && !fs::is_symlink(link, ec))
        return EEXIST;
    fs::create_directories(ports_dir, ec);
    if (ec)
        return ec.value();
    // Made beside it and renamed over it, so COMn names the old device or the new, never none.
    const fs::path fresh = ports_dir / ("." + com_name(n) + ".new");
    fs::remove(fresh, ec);
    fs::create_symlink(target, fresh, ec);
    if (ec)
        return ec.value();
    fs::rename(fresh, link, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(fresh, ignored);
        return ec.value();
    }
    return 0;
}

}  // namespace corvel
