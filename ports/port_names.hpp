// Port names: the window's list holds COM1..COM255 and the command line takes the same
// names (or a device path). This is where such a name becomes the device to open.
//
// On Linux, COMn means:
//   1. the symbolic link `COMn` in the ports folder (beside the settings file), when it exists;
//      a file of that name that is no link (a copy made instead of a link) names no device; a
//      link whose target is a network port's name (COM40 -> rfc2217://cab3:7003) names that
//      port, and its "device" is that name;
//   2. otherwise COM1..COM32 are /dev/ttyS0..31, COM33..COM64 /dev/ttyUSB0..31 and
//      COM65..COM96 /dev/ttyACM0..31;
//   3. higher numbers have no device unless a link names one.
// On Windows COMn is the system's own port: COM1..COM9 by that name, COM10 and above as
// \\.\COMn (the form the system needs for them); there is no ports folder.
// A name that is not of the form COMn (a path such as /dev/ttyUSB0 or a pseudo-terminal)
// is taken as it is. The prefix "COM" is matched without regard to case ("com7" is COM7).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvel {

inline constexpr int PORT_COUNT = 255;  // COM1..COM255

// n of a name "COMn" (any case, decimal digits, no sign); 0 when the name is not of that
// form, -1 when it is but n lies outside 1..255.
int com_number(std::string_view name);

// "COMn".
std::string com_name(int n);

struct PORT_DEVICE {
    std::string device;  // what to open; empty when the name has no device
    std::string error;   // why there is no device (English), empty when there is one
};

// The platform's part (port_names_linux.cpp, port_names_windows.cpp):
// the device the fixed numbering gives COMn without a link; empty when it gives none.
std::string fixed_device_of_com(int n);
// The device the link COMn in the ports folder names (or why it names none, a file there that
// is no link included); no value when there is no such entry, and always none on Windows.
std::optional<PORT_DEVICE> port_link_device(const std::filesystem::path& ports_dir, int n);

// Resolves a port name as described above. A link is followed to the file it names, so
// that every name of one device opens (and locks) the same device.
PORT_DEVICE resolve_port(std::string_view name, const std::filesystem::path& ports_dir);

// Text of list item COMn: "COM33 (ttyUSB0)" when the device exists ("/dev/" left out of it),
// plain "COM33" otherwise.
std::string port_list_text(int n, const std::filesystem::path& ports_dir);

// Binds COMn to a device: makes the link `COMn` in the ports folder name `target` (the
// folder is created when missing), replacing a link that is there. A file in the way that is
// no link is left alone (EEXIST). Gives 0 or the system's error number; ENOSYS on Windows,
// where a port is always the system's own COMn.
int make_port_link(const std::filesystem::path& ports_dir, int n, const std::string& target);

}  // namespace corvel
