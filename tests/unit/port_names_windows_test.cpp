// Port names on Windows: COMn is the system's own port, no ports folder takes part.
#include "ports/port_names.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace corvel {
namespace {

TEST(port_names_windows, com_n_is_the_system_port_and_names_above_nine_use_the_device_namespace)
{
    struct CASE {
        const char* name;
        const char* device;
    };
    const CASE cases[] = {
        {"COM1", "COM1"},          {"com9", "COM9"},   {"COM10", "\\\\.\\COM10"}, {"Com255", "\\\\.\\COM255"},
        {"\\\\.\\COM3", "\\\\.\\COM3"},  // a path is taken as it is
    };
    const std::filesystem::path ports = std::filesystem::temp_directory_path() / "corvel-no-ports";
    for (const CASE& c : cases) {
        const PORT_DEVICE port = resolve_port(c.name, ports);
        EXPECT_EQ(port.device, c.device) << c.name;
        EXPECT_TRUE(port.error.empty()) << c.name << ": " << port.error;
    }
    EXPECT_EQ(resolve_port("COM256", ports).error, "COM256: no such port (COM1 to COM255)");
    EXPECT_EQ(fixed_device_of_com(0), "");
    EXPECT_EQ(fixed_device_of_com(256), "");
}

TEST(port_names_windows, a_file_named_like_a_port_in_a_folder_changes_nothing_and_binding_is_refused)
{
    const std::filesystem::path ports = std::filesystem::temp_directory_path() / "corvel-ports-windows";
    std::filesystem::create_directories(ports);
    std::ofstream(ports / "COM7") << "not a port";
    EXPECT_EQ(resolve_port("COM7", ports).device, "COM7");
    EXPECT_EQ(port_list_text(7, ports), "COM7");
    EXPECT_EQ(make_port_link(ports, 8, "COM3"), ENOSYS);
    EXPECT_FALSE(std::filesystem::exists(ports / "COM8"));
    std::filesystem::remove_all(ports);
}

}  // namespace
}  // namespace corvel
