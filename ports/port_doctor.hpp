// The port doctor: why a serial port will not open (or went away), and the one fix, in both
// languages. The diagnosis is made here from a snapshot of plain facts (the device, its
// owner and mode, the user's groups, lock files, the processes that hold the device, the
// services that take adapters away, the adapter's USB properties) that the shell gathers
// from the system; nothing here looks at the system itself.
//
// Also the texts of the port list (which adapter is which), the choice of the lasting name a
// port is bound to, and the rule that decides whether another program holds a port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lang/added_texts.hpp"
#include "lang/lang.hpp"
#include "ports/line_settings.hpp"

namespace corvel {

// A USB serial adapter as the system describes it; what it does not say stays empty.
struct USB_ADAPTER {
    std::string vendor_id;     // four lower-case hexadecimal digits: "0403"
    std::string product_id;    // "6001"
    std::string manufacturer;  // "FTDI"
    std::string product;       // "FT232R USB UART"
    std::string serial;        // "A50285BI"; empty when the adapter has no serial number
    std::string driver;        // "ftdi_sio"
    std::string usb_path;      // where it is plugged in: "1-2.3" (bus 1, port 2, port 3 of a hub)
    std::string by_id;         // "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"
    std::string by_path;       // "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2.3:1.0-port0"
    bool modem_manager_ignores = false;  // ID_MM_DEVICE_IGNORE is set for it
    bool is_usb() const { return !vendor_id.empty(); }
};

// A process, by id and name ("minicom").
struct PROCESS {
    long pid = 0;
    std::string name;
    friend bool operator==(const PROCESS&, const PROCESS&) = default;
};

// The forms of a lock file "LCK..ttyUSB0": the process id as ten ASCII columns and a line
// feed (minicom, lockdev, UUCP), as a 4-byte binary number (old Kermit-style programs), or
// Qt's form (process id, program, host, one per line).
enum class lock_form { ascii, binary, qt, unreadable };

struct LOCK_FILE {
    std::string path;
    lock_form form = lock_form::unreadable;
    long pid = 0;             // the process it names; 0 when it names none
    bool alive = false;       // that process runs
    std::string process;      // its name when it runs
    std::string program;      // the program the file itself names (Qt's form), else empty
    bool removable = true;    // this user may remove it
};

// A lock file that holds a port for another program: one that names a running process
// other than `own_pid`. A file of Qt's form whose process runs but under another name is a
// leftover whose process id was reused, as Qt itself judges.
bool lock_holds(const LOCK_FILE& lock, long own_pid);
// A lock file that is no longer anyone's: its process has ended (or it names none). Those of
// Qt's form written by this tool are its own to replace; every other one is left alone.
bool lock_is_stale(const LOCK_FILE& lock, long own_pid);
bool lock_is_own_leftover(const LOCK_FILE& lock);

// Another program's hold on a port, found before opening it: the first lock file that holds
// it, else the first other process that has it open. Nothing when the port is free.
struct PORT_HOLD {
    PROCESS holder;
    std::string lock_file;  // empty when the hold is an open descriptor
};
std::optional<PORT_HOLD> port_hold(const std::vector<LOCK_FILE>& locks, const std::vector<PROCESS>& openers,
                                   long own_pid);

// One port that exists now.
struct PORT_ENTRY {
    int com = 0;                   // its COMn; 0 when no COMn names it
    std::string device;            // "/dev/ttyUSB0"
    std::string link;              // the ports-folder link COMn, when one names it
    USB_ADAPTER adapter;
    std::vector<PROCESS> holders;  // programs that hold it (lock file or open descriptor)
    bool accessible = true;        // this user may open it for reading and writing
    std::string stale_lock;        // a lock file another program left behind: it refuses the opening
    bool held_exclusively = false; // an opening meets another program's exclusive hold (its
                                   // flock, or exclusive mode) and that program is not known
};

// The port list's item: "COM33  ttyUSB0 · FT232R USB UART · A50285BI". An adapter without a
// serial number is named by its USB path instead ("USB 1-2.3"), so two that look alike are
// told apart. Without COMn the item starts with the device.
std::string port_item_text(const PORT_ENTRY& entry);
// Its tooltip: USB ids, manufacturer, driver, lasting name, state; lines end with '\n'.
std::string port_item_tooltip(const PORT_ENTRY& entry, interface_language language);
// "free", "in use: 4242 minicom", "in use: held exclusively", "locked by
// /var/lock/LCK..ttyUSB0 (left behind)", "no access" (in the language): what an opening meets.
std::string port_state_text(const PORT_ENTRY& entry, interface_language language);
// The same as a word for machines: "free", "in use", "stale lock", "no access".
std::string port_state_name(const PORT_ENTRY& entry);

// The lasting name a COMn link should point to: /dev/serial/by-id/... for an adapter with a
// serial number, /dev/serial/by-path/... (the USB socket) for one without. Empty when the
// device has neither (no USB adapter, or no udev).
std::string bind_target(const USB_ADAPTER& adapter);
// The name to watch for a lost port to come back: the adapter's /dev/serial/by-id link
// (which names that one adapter), else the device itself.
std::string comeback_path(const USB_ADAPTER& adapter, const std::string& device);
// Whether the adapter `now` is provably the adapter `lost` that a lost port had, so that the
// port may be opened again without asking: the same by-id name of an adapter with a serial
// number, the same USB serial number (with the same USB ids), or, for an adapter without a
// serial number (whose by-id name others of its kind share), the same USB socket with the
// same USB ids. A device without a USB identity (a built-in port, a pseudo-terminal) is never
// provably the same: whatever takes its name next may be another module.
bool same_adapter(const USB_ADAPTER& lost, const USB_ADAPTER& now);
// Why a port cannot be bound: `device` has no lasting name.
std::string bind_refusal_text(const std::string& device, interface_language language);

// Everything the doctor looks at.
enum class device_kind { missing, char_device, directory, regular_file, other };

struct PORT_SNAPSHOT {
    std::string port;           // as the user named it: "COM33", "/dev/ttyUSB0"
    int com = 0;                // COMn of that name; 0 not a COMn name, -1 beyond COM255
    std::string link;           // the ports-folder link COMn, when one exists
    std::string entry;          // a file named COMn in the ports folder that is no link
    device_kind entry_kind = device_kind::other;  // what that file is
    std::string device;         // what the name resolves to (a dangling link's target
                                // included); empty when it names none
    device_kind kind = device_kind::missing;
    std::optional<bool> terminal;  // whether the device is a terminal, when known
    bool open_failed = false;   // the tool's open failed (else the snapshot is a check-up)
    int open_errno = 0;         // the system's error number of opening it, 0 when it opened
    bool exclusive_lock_refused = false;  // another program holds the device's flock
    std::string link_reason;    // what the link said, for a failure nothing here explains

    std::string owner;          // the device's owner and group names, and its mode bits
    std::string group;
    unsigned mode = 0;
    bool root = false;          // the process runs as root
    bool in_group_now = false;  // the device's group is among the process's groups
    bool in_group_listed = false;  // the user is a member of it in the group database

    std::vector<LOCK_FILE> locks;    // lock files of the device
    std::vector<PROCESS> openers;    // other processes that have the device open
    long own_pid = 0;

    bool brltty_running = false;
    bool modem_manager_running = false;
    USB_ADAPTER adapter;             // the device's adapter (remembered from the opening
                                     // when the device has gone)
    std::vector<USB_ADAPTER> adapters_without_port;  // USB serial bridges with no serial device
    std::optional<double> lost_after_s;  // the open port went away this long after opening
    std::vector<PORT_ENTRY> present;     // the ports that exist now
};

// What the doctor found; the first finding is the cause.
enum class finding {
    no_device_for_name,  // the name is no port, or a COMn with no device and no link
    entry_not_link,      // the ports folder holds a file COMn that is no link (a copy)
    no_such_device,      // the device (or the link's target) does not exist
    not_serial,          // it exists but is no serial device
    permission_group,    // no access: not in the device's group
    permission_session,  // in the group in the group database, not in this session
    permission_mode,     // no access although in the group: the device's mode keeps you out
    held_by_lock,        // another program's lock file
    held_open,           // another program has it open
    held_exclusive,      // another program holds it exclusively, unknown which
    stale_lock,          // a lock file left by a program that has ended
    brltty,              // the braille service takes adapters of this kind
    modem_manager,       // ModemManager probes the adapter as a modem
    unplugged,           // the open port went away
    open_error,          // another reason
    no_problem,          // a check-up found nothing in the way
    // Network ports (protocol/network_doctor): FINDING::port names the port, device its
    // address, detail what the server or the system said.
    net_bad_name,               // the name is no network port
    net_resolve_failed,         // the host name has no address
    net_refused,                // nothing listens on the port
    net_no_answer,              // no connection within the time
    net_connect_failed,         // another reason the connection could not be made
    net_held_by_client,         // the server closed at once: another client holds its port
    net_lost,                   // an established connection ended
    net_raw,                    // advice: raw TCP, the line is the server's
    net_option_refused,         // advice: a telnet server without RFC 2217
    net_no_telnet,              // advice: rfc2217:// to a server that speaks no telnet
    net_rate_not_acknowledged,  // advice: the server did not acknowledge the rate asked for
};

struct FINDING {
    finding kind = finding::no_problem;
    std::string port;                   // the port as the texts name it: "COM33 (/dev/ttyUSB0)"
    std::string device;                 // the device; empty when the name has none
    PROCESS holder;                     // held_*, stale_lock
    std::string file;                   // the lock file, or the ports-folder link or file
    std::string group;                  // permission_*
    std::string detail;                 // the adapter; the error; owner, group and mode
    device_kind file_kind = device_kind::char_device;  // not_serial, entry_not_link: what it is
    bool beyond_range = false;          // no_device_for_name: a number beyond COM255
    std::vector<std::string> rules;     // udev rule lines for UDEV_RULES_FILE
    std::vector<std::string> commands;  // commands to run, in order
    std::vector<std::string> ports;     // no_such_device and friends: the ports that exist
    LINE_SETTINGS line{};               // net_rate_not_acknowledged: the line asked for,
    unsigned line_parts = 0;            // and the parts of it (LINE_PART_...) left unacknowledged
    // Whether the port cannot be opened because of it (advice otherwise).
    bool blocks() const;
};

// The platform's part (port_doctor_linux.cpp, port_doctor_windows.cpp): what says that another
// program holds a port exclusively (the device is busy, or Windows denied access), and the
// commands that find that program; why a port cannot be bound (Linux: it has no lasting name;
// Windows keeps each adapter's number itself); what says that an open port went away (on
// Windows also where the adapter's number may have gone).
const ADDED_TEXT& held_exclusive_text();
std::vector<std::string> holder_search_commands(const std::string& device);
const ADDED_TEXT& bind_refused_text();
const ADDED_TEXT& unplugged_text();

inline constexpr const char* UDEV_RULES_FILE = "/etc/udev/rules.d/99-corvel-serial.rules";

// Seconds after opening within which a vanished port counts as taken away by a service
// (brltty, ModemManager) rather than unplugged by hand.
inline constexpr double VANISH_SOON_S = 10.0;

// The finding's name in lower case with underscores ("permission_group"), for machines.
std::string finding_name(finding kind);

// The text of a network port's finding (net_..., made in protocol/network_doctor.cpp).
std::string network_finding_text(const FINDING& f, interface_language language);

// The findings for a snapshot, the cause first; never empty.
std::vector<FINDING> diagnose(const PORT_SNAPSHOT& snapshot);

// The cause and the fix as a paragraph, without the rule lines and commands.
std::string finding_text(const FINDING& f, interface_language language);
// The whole diagnosis as text: each finding's paragraph, then its ports, rule lines and
// commands, each on a line of its own, indented by `indent`.
std::string doctor_report(const std::vector<FINDING>& findings, interface_language language, const std::string& indent = "    ");

// "EACCES" for an error number (the name is the same in every language); "errno N" when it
// has none here.
std::string errno_name(int error_number);

// brltty's udev rules claim adapters with these USB ids (generic serial bridges that some
// braille displays carry inside).
bool brltty_claims(const USB_ADAPTER& adapter);

}  // namespace corvel
