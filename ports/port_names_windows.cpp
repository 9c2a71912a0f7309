// Port names on Windows: COMn is the system's own port. Names above COM9 are opened through
// the device namespace (\\.\COM10), which the system needs for them; there is no ports folder.
#include "ports/port_names.hpp"

#include <cerrno>

namespace corvel {

std::string fixed_device_of_com(int n)
{
    if (n < 1 || n > PORT_COUNT)
        return {};
    return n < 10 ? com_name(n) : "\\\\.\\" + com_name(n);
}

std::optional<PORT_DEVICE> port_link_device(const std::filesystem::path&, int) { return std::nullopt; }

std::string port_list_text(int n, const std::filesystem::path&) { return com_name(n); }

int make_port_link(const std::filesystem::path&, int, const std::string&) { return ENOSYS; }

}  // namespace corvel
