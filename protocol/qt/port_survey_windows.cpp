// The port survey on Windows: the system's own list of COM ports (QSerialPortInfo: description,
// manufacturer, serial number, USB ids) and, for the doctor, the system's answer to opening the
// port. Windows keeps no lock files, and does not tell an ordinary user which program holds a
// port: another program's hold shows as the opening's refusal (access denied).
#include "ports/port_survey.hpp"

#include <QSerialPortInfo>

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "ports/port_names.hpp"

namespace corvel {

namespace fs = std::filesystem;

namespace {

std::string hex4(quint16 id)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(id));
    return text;
}

// "COM7" of "COM7", "\\.\COM7" or "com7"; the name as given when it is no COMn.
std::string com_of(const std::string& device)
{
    constexpr std::string_view prefix = "\\\\.\\";
    const std::string name = device.compare(0, prefix.size(), prefix) == 0 ? device.substr(prefix.size()) : device;
    const int n = com_number(name);
    return n > 0 ? com_name(n) : name;
}

USB_ADAPTER adapter_from(const QSerialPortInfo& info)
{
    USB_ADAPTER a;
    if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
        a.vendor_id = hex4(info.vendorIdentifier());
        a.product_id = hex4(info.productIdentifier());
    }
    a.manufacturer = info.manufacturer().toStdString();
    a.product = info.description().toStdString();
    a.serial = info.serialNumber().toStdString();
    return a;
}

const QSerialPortInfo* port_info(const QList<QSerialPortInfo>& ports, const std::string& device)
{
    const QString name = QString::fromStdString(com_of(device));
    for (const QSerialPortInfo& info : ports)
        if (info.portName().compare(name, Qt::CaseInsensitive) == 0)
            return &info;
    return nullptr;
}

// The system's error of opening the port, as the doctor's error numbers: access denied is
// another program holding it (Windows opens a COM port for one program at a time).
int open_error_of(const std::string& device, std::string& reason)
{
    const std::wstring path = QString::fromStdString("\\\\.\\" + com_of(device)).toStdWString();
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
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    const QSerialPortInfo* info = port_info(ports, device);
    return info != nullptr ? adapter_from(*info) : USB_ADAPTER{};
}

bool is_serial_device(const std::string& device, const SURVEY_ROOTS&)
{
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    return port_info(ports, device) != nullptr;
}

std::vector<PORT_ENTRY> survey_ports(const fs::path&, const SURVEY_ROOTS&, port_look look)
{
    std::vector<PORT_ENTRY> entries;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        PORT_ENTRY e;
        const std::string name = info.portName().toStdString();
        e.com = std::max(com_number(name), 0);
        e.device = e.com > 0 ? fixed_device_of_com(e.com) : info.systemLocation().toStdString();
        e.adapter = adapter_from(info);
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
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    const QSerialPortInfo* info = port_info(ports, s.device);
    if (info == nullptr)
        return s;  // kind stays missing: no such port now
    s.kind = device_kind::char_device;
    s.terminal = true;
    if (!s.adapter.is_usb() && s.adapter.product.empty())
        s.adapter = adapter_from(*info);
    if (open_to_learn && !s.lost_after_s)
        s.open_errno = open_error_of(s.device, s.link_reason);
    return s;
}

}  // namespace corvel
