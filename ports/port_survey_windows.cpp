// The port survey on Windows: the system's own list of COM ports and what it says of each
// (SetupAPI: the ports and modems classes, each device's port name, description and
// manufacturer, the USB ids and serial number in the instance IDs of the device and its parents;
// the registry's map of serial ports for those without a device of their own, as virtual port
// drivers and Wine make them) and, for the doctor, the system's answer to opening the port.
// Windows keeps no lock files, and does not tell an ordinary user which program holds a port:
// another program's hold shows as the opening's refusal (access denied).
#include "ports/port_survey.hpp"

#include <windows.h>

#include <cfgmgr32.h>
#include <setupapi.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>

#include "lang/c_locale_chars.hpp"
#include "ports/port_names.hpp"
#include "ports/windows_device_id.hpp"

namespace corvel {

namespace fs = std::filesystem;

namespace {

// The device setup classes that hold COM ports: Ports (COM and LPT) and Modem.
const GUID PORTS_CLASS = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
const GUID MODEM_CLASS = {0x4d36e96d, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// Parents looked at above a port's device for its USB device (interface, composite device).
constexpr int PARENT_LEVELS = 4;

std::string utf8(const wchar_t* text, std::size_t length)
{
    while (length > 0 && text[length - 1] == L'\0')
        --length;
    if (length == 0)
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(size, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring wide(const std::string& text)
{
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(size, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// A port the system has: its name ("COM7") and what it says of its adapter.
struct SYSTEM_PORT {
    std::string name;
    USB_ADAPTER adapter;
};

// A text property of a device (the first of a list); empty when it has none.
std::string device_text(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property)
{
    wchar_t buffer[512] = {};
    DWORD type = 0;
    if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, reinterpret_cast<BYTE*>(buffer),
                                             sizeof buffer - sizeof(wchar_t), nullptr) ||
        (type != REG_SZ && type != REG_MULTI_SZ))
        return {};
    return utf8(buffer, std::wcslen(buffer));
}

// The port name a device of the ports or modem class was given ("COM7"); empty when none.
std::string port_name_of(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    wchar_t name[64] = {};
    DWORD size = sizeof name - sizeof(wchar_t);
    DWORD type = 0;
    const LONG result = ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    ::RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_SZ ? utf8(name, std::wcslen(name)) : std::string();
}

// The instance IDs of a device and of its parents, nearest first.
std::vector<std::string> ids_upward(DEVINST device)
{
    std::vector<std::string> ids;
    for (int level = 0; level <= PARENT_LEVELS; ++level) {
        wchar_t id[MAX_DEVICE_ID_LEN + 1] = {};
        if (::CM_Get_Device_IDW(device, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS)
            break;
        ids.push_back(utf8(id, std::wcslen(id)));
        DEVINST parent = 0;
        if (::CM_Get_Parent(&parent, device, 0) != CR_SUCCESS)
            break;
        device = parent;
    }
    return ids;
}

bool has_port(const std::vector<SYSTEM_PORT>& ports, const std::string& name)
{
    return std::any_of(ports.begin(), ports.end(), [&](const SYSTEM_PORT& p) { return same_ascii_name(p.name, name); });
}

void add_class_ports(const GUID& device_class, std::vector<SYSTEM_PORT>& ports)
{
    HDEVINFO set = ::SetupDiGetClassDevsW(&device_class, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        SYSTEM_PORT port;
        port.name = port_name_of(set, device);
        // The ports class holds printer ports (LPTn) too.
        if (port.name.empty() || same_ascii_name(port.name.substr(0, 3), "LPT") || has_port(ports, port.name))
            continue;
        port.adapter.product = device_text(set, device, SPDRP_DEVICEDESC);
        if (port.adapter.product.empty())
            port.adapter.product = device_text(set, device, SPDRP_FRIENDLYNAME);
        port.adapter.manufacturer = device_text(set, device, SPDRP_MFG);
        add_usb_identity(ids_upward(device.DevInst), port.adapter);
        ports.push_back(port);
    }
    ::SetupDiDestroyDeviceInfoList(set);
}

// Ports in the registry's map of serial ports (HARDWARE\DEVICEMAP\SERIALCOMM) that no device
// of the two classes named.
void add_mapped_ports(std::vector<SYSTEM_PORT>& ports)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return;
    for (DWORD i = 0;; ++i) {
        wchar_t value_name[256] = {};
        DWORD name_length = 255;
        wchar_t port[64] = {};
        DWORD size = sizeof port - sizeof(wchar_t);
        DWORD type = 0;
        const LONG result = ::RegEnumValueW(key, i, value_name, &name_length, nullptr, &type,
                                            reinterpret_cast<BYTE*>(port), &size);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS || type != REG_SZ)
            continue;
        const std::string name = utf8(port, std::wcslen(port));
        if (!name.empty() && !has_port(ports, name))
            ports.push_back({name, {}});
    }
    ::RegCloseKey(key);
}

std::vector<SYSTEM_PORT> system_ports()
{
    std::vector<SYSTEM_PORT> ports;
    add_class_ports(PORTS_CLASS, ports);
    add_class_ports(MODEM_CLASS, ports);
    add_mapped_ports(ports);
    return ports;
}

// "COM7" of "COM7", "\\.\COM7" or "com7"; the name as given when it is no COMn.
std::string com_of(const std::string& device)
{
    constexpr std::string_view prefix = "\\\\.\\";
    const std::string name = device.compare(0, prefix.size(), prefix) == 0 ? device.substr(prefix.size()) : device;
    const int n = com_number(name);
    return n > 0 ? com_name(n) : name;
}

const SYSTEM_PORT* port_named(const std::vector<SYSTEM_PORT>& ports, const std::string& device)
{
    const std::string name = com_of(device);
    for (const SYSTEM_PORT& port : ports)
        if (same_ascii_name(port.name, name))
            return &port;
    return nullptr;
}

// The system's error of opening the port, as the doctor's error numbers: access denied is
// another program holding it (Windows opens a COM port for one program at a time).
int open_error_of(const std::string& device, std::string& reason)
{
    const std::wstring path = wide("\\\\.\\" + com_of(device));
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
        return 0;
    }
    const DWORD error = ::GetLastError();
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EBUSY;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    default:
        reason = "Windows error " + std::to_string(error);
        return EIO;
    }
}

}  // namespace

std::vector<LOCK_FILE> lock_files_of(const std::string&, const SURVEY_ROOTS&) { return {}; }

std::optional<bool> is_terminal_device(const std::string&, const SURVEY_ROOTS&) { return std::nullopt; }

std::vector<PROCESS> openers_of(const std::string&, const SURVEY_ROOTS&) { return {}; }

USB_ADAPTER adapter_of(const std::string& device, const SURVEY_ROOTS&)
{
    const std::vector<SYSTEM_PORT> ports = system_ports();
    const SYSTEM_PORT* port = port_named(ports, device);
    return port != nullptr ? port->adapter : USB_ADAPTER{};
}

bool is_serial_device(const std::string& device, const SURVEY_ROOTS&)
{
    return port_named(system_ports(), device) != nullptr;
}

std::vector<PORT_ENTRY> survey_ports(const fs::path&, const SURVEY_ROOTS&, port_look look)
{
    std::vector<PORT_ENTRY> entries;
    for (const SYSTEM_PORT& port : system_ports()) {
        PORT_ENTRY e;
        e.com = std::max(com_number(port.name), 0);
        e.device = e.com > 0 ? fixed_device_of_com(e.com) : "\\\\.\\" + port.name;
        e.adapter = port.adapter;
        // Windows names no holder: an opening that meets one is refused (access denied), so
        // trying is the only way to know.
        std::string reason;
        if (look == port_look::try_opening && open_error_of(e.device, reason) == EBUSY)
            e.held_exclusively = true;
        entries.push_back(e);
    }
    std::sort(entries.begin(), entries.end(), [](const PORT_ENTRY& a, const PORT_ENTRY& b) {
        return (a.com == 0) != (b.com == 0) ? a.com != 0 : a.com != b.com ? a.com < b.com : a.device < b.device;
    });
    return entries;
}

PORT_SNAPSHOT gather_snapshot(const std::string& port, const fs::path& ports_dir, const OPEN_OUTCOME& outcome,
                              const SURVEY_ROOTS&, bool open_to_learn)
{
    PORT_SNAPSHOT s;
    s.port = port;
    s.com = com_number(port);
    s.open_failed = outcome.open_failed;
    s.link_reason = outcome.link_reason;
    s.lost_after_s = outcome.lost_after_s;
    s.adapter = outcome.adapter;
    s.own_pid = static_cast<long>(::GetCurrentProcessId());
    s.present = survey_ports(ports_dir);
    const PORT_DEVICE resolved = resolve_port(port, ports_dir);
    s.device = resolved.device;
    if (s.device.empty())
        return s;
    const std::vector<SYSTEM_PORT> ports = system_ports();
    const SYSTEM_PORT* found = port_named(ports, s.device);
    if (found == nullptr)
        return s;  // kind stays missing: no such port now
    s.kind = device_kind::char_device;
    s.terminal = true;
    if (!s.adapter.is_usb() && s.adapter.product.empty())
        s.adapter = found->adapter;
    if (open_to_learn && !s.lost_after_s)
        s.open_errno = open_error_of(s.device, s.link_reason);
    return s;
}

}  // namespace corvel
