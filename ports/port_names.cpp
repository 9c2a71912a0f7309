#include "ports/port_names.hpp"

namespace corvel {

namespace {

bool is_com_prefix(std::string_view name)
{
    if (name.size() < 3)
        return false;
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    return upper(name[0]) == 'C' && upper(name[1]) == 'O' && upper(name[2]) == 'M';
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

PORT_DEVICE resolve_port(std::string_view name, const std::filesystem::path& ports_dir)
{
    const int n = com_number(name);
    if (n == 0)
        return {std::string(name), {}};
    if (n < 0)
        return {{}, std::string(name) + ": no such port (COM1 to COM" + std::to_string(PORT_COUNT) + ")"};
    if (std::optional<PORT_DEVICE> linked = port_link_device(ports_dir, n))
        return *linked;
    std::string device = fixed_device_of_com(n);
    if (device.empty())
        return {{}, com_name(n) + ": no device; make the link " + (ports_dir / com_name(n)).string() +
                        " to the device"};
    return {device, {}};
}

}  // namespace corvel
