// What the system says about serial ports, gathered for the port doctor (ports/port_doctor)
// and the port list: lock files, the processes that hold a device, the device's owner and
// mode, the user's groups, the adapter's USB properties (sysfs, /dev/serial and the udev
// database), the services that take adapters away. Plain reads of /proc, /sys, /dev and
// /run/udev/data (on Windows, port_survey_windows.cpp: SetupAPI's device lists and the
// registry, no Qt on either); nothing is changed, and the only device opened is the one a
// snapshot examines (briefly, to learn why it will not open).
//
// Every place looked at is a member of SURVEY_ROOTS, so that tests can lay out a system of
// their own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ports/port_doctor.hpp"

namespace corvel {

struct SURVEY_ROOTS {
    std::filesystem::path dev = "/dev";
    std::filesystem::path sys = "/sys";
    std::filesystem::path proc = "/proc";
    std::filesystem::path udev_data = "/run/udev/data";
    // Where serial programs keep lock files, in the order Qt's serial port looks at them.
    std::vector<std::filesystem::path> lock_dirs = {"/var/lock",       "/etc/locks", "/var/spool/locks",
                                                    "/var/spool/uucp", "/tmp",       "/var/tmp",
                                                    "/var/lock/lockdev", "/run/lock"};
};

// The lock files of `device` ("LCK..ttyUSB0", "LCK..pts_3" for /dev/pts/3), read: each
// file once, however many lock folders lead to it.
std::vector<LOCK_FILE> lock_files_of(const std::string& device, const SURVEY_ROOTS& roots = {});

// Whether `device` is a terminal (a serial port, a pseudo-terminal) as far as its device
// number and sysfs tell without opening it; nothing when they cannot tell.
std::optional<bool> is_terminal_device(const std::string& device, const SURVEY_ROOTS& roots = {});

// Other processes that have `device` open (those whose descriptors this user may look at).
// A process that holds the master side of the pseudo-terminal `device` is the far end of
// the line, not a program using the port, and is left out; so is this process.
std::vector<PROCESS> openers_of(const std::string& device, const SURVEY_ROOTS& roots = {});

// The adapter behind `device`; empty fields for what the system does not say (all of them
// for a device that is no USB adapter).
USB_ADAPTER adapter_of(const std::string& device, const SURVEY_ROOTS& roots = {});

// Whether `device` is a serial device: a character device that is a terminal (as far as
// its device number and sysfs tell). A folder, a regular file or /dev/null is none.
bool is_serial_device(const std::string& device, const SURVEY_ROOTS& roots = {});

// How closely survey_ports looks at each port: at what the system says of it (lock files,
// the processes this user may see, access rights), or also by opening it for a moment the
// way the tool's opening does (without keeping it), which meets a hold the system does not
// say: an flock or the exclusive mode of a program this user cannot see (run by root).
enum class port_look { glance, try_opening };

// Every port that exists now: each COMn whose serial device exists (a link in `ports_dir`,
// else the fixed numbering; ttyS devices only with a UART behind them; a file COMn there
// that is no link names none), then USB serial devices that no COMn names. Each with its
// adapter, the programs that hold it, a lock file left behind, and whether this user may
// open it.
std::vector<PORT_ENTRY> survey_ports(const std::filesystem::path& ports_dir, const SURVEY_ROOTS& roots = {},
                                     port_look look = port_look::glance);

// What the link knows of an opening that failed, or of an open port that went away.
struct OPEN_OUTCOME {
    bool open_failed = false;
    bool exclusive_lock_refused = false;  // the device's flock was held by another program
    std::string link_reason;              // the link's own words, the last resort
    std::optional<double> lost_after_s;   // the port went away this long after it opened
    USB_ADAPTER adapter;                  // the adapter as it was at the opening
};

// Everything the doctor needs about `port` (COMn or a device path). With `open_to_learn`
// the device is opened for a moment (non-blocking, not as controlling terminal) to learn the
// system's error number and whether it is a terminal, and its flock is tried as the tool's
// opening tries it, unless another program's hold is known already or the port was lost;
// without, only its access rights are checked.
PORT_SNAPSHOT gather_snapshot(const std::string& port, const std::filesystem::path& ports_dir,
                              const OPEN_OUTCOME& outcome = {}, const SURVEY_ROOTS& roots = {},
                              bool open_to_learn = true);

}  // namespace corvel
