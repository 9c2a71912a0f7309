// Port names on Linux: the ports folder's links and the fixed ttyS / ttyUSB / ttyACM ranges.
#include "ports/port_names.hpp"

#include "ports/network_port.hpp"

#include <cerrno>
#include <system_error>

namespace corvel {

namespace {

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

std::string fixed_device_of_com(int n)
{
    for (const auto& range : FIXED_RANGES)
        if (n >= range.first && n < range.first + RANGE_SIZE)
            return range.stem + std::to_string(n - range.first);
    return {};
}

std::optional<PORT_DEVICE> port_link_device(const std::filesystem::path& ports_dir, int n)
{
    std::error_code ec;
    const std::filesystem::path link = ports_dir / com_name(n);
    const std::filesystem::file_status entry = std::filesystem::symlink_status(link, ec);
    if (std::filesystem::is_symlink(entry)) {
        // A link whose target is a network port's name binds COMn to that port.
        const std::string target_text = std::filesystem::read_symlink(link, ec).string();
        if (!ec && is_network_port_name(target_text))
            return PORT_DEVICE{target_text, {}};
        std::filesystem::path target = std::filesystem::canonical(link, ec);
        if (ec)
            return PORT_DEVICE{{}, com_name(n) + ": the link " + link.string() + " names no existing device"};
        return PORT_DEVICE{target.string(), {}};
    }
    if (std::filesystem::exists(entry))
        // A copy where a link belongs (cp instead of ln -s): the name is bound to nothing, and
        // opening the fixed numbering's device instead would open another port.
        return PORT_DEVICE{{}, com_name(n) + ": " + link.string() + " is no link to a device; move it away and bind " +
                                   com_name(n) + " again (corvel ports --bind " + com_name(n) + " DEVICE)"};
    return std::nullopt;
}

std::string port_list_text(int n, const std::filesystem::path& ports_dir)
{
    std::string text = com_name(n);
    PORT_DEVICE port = resolve_port(text, ports_dir);
    std::error_code ec;
    if (!port.device.empty() && std::filesystem::exists(port.device, ec))
        text += " (" + short_device_text(port.device) + ")";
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
