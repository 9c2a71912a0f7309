#include "ports/port_doctor.hpp"

#include <cerrno>
#include <cstdio>

#include "lang/added_texts.hpp"

namespace corvel {

namespace {

constexpr const char* SEPARATOR = " \xC2\xB7 ";  // " · "

// The programs whose lock files (Qt's form) this tool writes.
bool is_own_program(const std::string& name) { return name == "corvel" || name == "corvel-cfg"; }

std::string text(const ADDED_TEXT& t, interface_language language) { return std::string(in_language(t, language)); }

std::string short_device(const std::string& device)
{
    constexpr std::string_view dev = "/dev/";
    return device.compare(0, dev.size(), dev) == 0 ? device.substr(dev.size()) : device;
}

// "COM33 (/dev/ttyUSB0)", or the device alone when that is the name the user gave.
std::string port_title(const PORT_SNAPSHOT& s)
{
    if (s.device.empty() || s.device == s.port)
        return s.port;
    return s.port + " (" + s.device + ")";
}

// "FT232R USB UART, USB 0403:6001"
std::string adapter_text(const USB_ADAPTER& a)
{
    std::string out = a.product.empty() ? a.manufacturer : a.product;
    if (a.is_usb())
        out += (out.empty() ? "" : ", ") + std::string("USB ") + a.vendor_id + ":" + a.product_id;
    return out;
}

std::string mode_text(unsigned mode)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04o", mode & 07777u);
    return buf;
}

// ATTRS{idVendor}=="0403", ATTRS{idProduct}=="6001"[, ATTRS{serial}=="A50285BI"]: this one
// adapter (all of its kind when it has no serial number).
std::string adapter_match(const USB_ADAPTER& a)
{
    std::string out = "ATTRS{idVendor}==\"" + a.vendor_id + "\", ATTRS{idProduct}==\"" + a.product_id + "\"";
    if (!a.serial.empty())
        out += ", ATTRS{serial}==\"" + a.serial + "\"";
    return out;
}

// The commands that add `rule` to the rules file and apply it.
std::vector<std::string> rule_commands(const std::string& rule)
{
    return {"echo '" + rule + "' | sudo tee -a " + std::string(UDEV_RULES_FILE),
            "sudo udevadm control --reload-rules", "sudo udevadm trigger"};
}

std::vector<std::string> present_items(const PORT_SNAPSHOT& s)
{
    std::vector<std::string> items;
    for (const PORT_ENTRY& e : s.present)
        items.push_back(port_item_text(e));
    return items;
}

FINDING make(finding kind, const PORT_SNAPSHOT& s)
{
    FINDING f;
    f.kind = kind;
    f.port = port_title(s);
    f.device = s.device;
    return f;
}

// The adapter brltty would have taken: the port's own, else a bridge without a port.
const USB_ADAPTER* brltty_victim(const PORT_SNAPSHOT& s)
{
    if (!s.brltty_running)
        return nullptr;
    if (brltty_claims(s.adapter))
        return &s.adapter;
    for (const USB_ADAPTER& a : s.adapters_without_port)
        if (brltty_claims(a))
            return &a;
    return nullptr;
}

FINDING brltty_finding(const PORT_SNAPSHOT& s, const USB_ADAPTER& a)
{
    FINDING f = make(finding::brltty, s);
    f.detail = adapter_text(a);
    f.file = a.vendor_id + ":" + a.product_id;
    f.commands = {"sudo systemctl stop brltty-udev.service brltty.service",
                  "sudo systemctl mask brltty-udev.service brltty.service"};
    return f;
}

bool modem_manager_applies(const PORT_SNAPSHOT& s)
{
    return s.modem_manager_running && s.adapter.is_usb() && !s.adapter.modem_manager_ignores;
}

FINDING modem_manager_finding(const PORT_SNAPSHOT& s)
{
    FINDING f = make(finding::modem_manager, s);
    f.detail = adapter_text(s.adapter);
    const std::string rule = adapter_match(s.adapter) + ", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
    f.rules = {rule};
    f.commands = rule_commands(rule);
    return f;
}

bool is_modem_manager(const PROCESS& p) { return p.name == "ModemManager"; }

std::string pid_text(long pid) { return std::to_string(pid); }

// What a file is, in a sentence ("a directory").
const ADDED_TEXT& kind_text(device_kind kind)
{
    switch (kind) {
    case device_kind::directory:
        return TEXT_KIND_DIRECTORY;
    case device_kind::regular_file:
        return TEXT_KIND_REGULAR_FILE;
    case device_kind::char_device:
        return TEXT_KIND_DEVICE_FILE;
    case device_kind::missing:
    case device_kind::other:
        break;
    }
    return TEXT_KIND_OTHER;
}

}  // namespace

bool lock_is_own_leftover(const LOCK_FILE& lock) { return lock.form == lock_form::qt && is_own_program(lock.program); }

bool lock_holds(const LOCK_FILE& lock, long own_pid)
{
    if (lock.pid <= 0 || lock.pid == own_pid || !lock.alive)
        return false;
    // Qt's form names its program: a running process of another name took over the id.
    if (lock.form == lock_form::qt && !lock.program.empty() && !lock.process.empty() && lock.program != lock.process)
        return false;
    return true;
}

bool lock_is_stale(const LOCK_FILE& lock, long own_pid) { return lock.pid != own_pid && !lock_holds(lock, own_pid); }

std::optional<PORT_HOLD> port_hold(const std::vector<LOCK_FILE>& locks, const std::vector<PROCESS>& openers,
                                   long own_pid)
{
    for (const LOCK_FILE& lock : locks)
        if (lock_holds(lock, own_pid))
            return PORT_HOLD{{lock.pid, lock.process}, lock.path};
    for (const PROCESS& p : openers)
        if (p.pid != own_pid)
            return PORT_HOLD{p, {}};
    return std::nullopt;
}

bool brltty_claims(const USB_ADAPTER& adapter)
{
    struct IDS {
        const char* vendor;
        const char* product;
    };
    // FTDI FT232 and FT2232, Silicon Labs CP210x and CP2110, QinHeng CH340/CH341.
    static constexpr IDS claimed[] = {
        {"0403", "6001"}, {"0403", "6010"}, {"10c4", "ea60"}, {"10c4", "ea80"}, {"1a86", "7523"},
    };
    for (const IDS& ids : claimed)
        if (adapter.vendor_id == ids.vendor && adapter.product_id == ids.product)
            return true;
    return false;
}

std::string finding_name(finding kind)
{
    switch (kind) {
    case finding::no_device_for_name: return "no_device_for_name";
    case finding::entry_not_link: return "entry_not_link";
    case finding::no_such_device: return "no_such_device";
    case finding::not_serial: return "not_serial";
    case finding::permission_group: return "permission_group";
    case finding::permission_session: return "permission_session";
    case finding::permission_mode: return "permission_mode";
    case finding::held_by_lock: return "held_by_lock";
    case finding::held_open: return "held_open";
    case finding::held_exclusive: return "held_exclusive";
    case finding::stale_lock: return "stale_lock";
    case finding::brltty: return "brltty";
    case finding::modem_manager: return "modem_manager";
    case finding::unplugged: return "unplugged";
    case finding::open_error: return "open_error";
    case finding::no_problem: return "no_problem";
    case finding::net_bad_name: return "bad_network_name";
    case finding::net_resolve_failed: return "resolve_failed";
    case finding::net_refused: return "connection_refused";
    case finding::net_no_answer: return "no_answer";
    case finding::net_connect_failed: return "connect_failed";
    case finding::net_held_by_client: return "held_by_another_client";
    case finding::net_lost: return "connection_lost";
    case finding::net_raw: return "raw_tcp";
    case finding::net_option_refused: return "no_rfc2217";
    case finding::net_no_telnet: return "no_telnet";
    case finding::net_rate_not_acknowledged: return "rate_not_acknowledged";
    }
    return "unknown";
}

bool FINDING::blocks() const
{
    switch (kind) {
    case finding::modem_manager:
    case finding::no_problem:
    case finding::net_raw:
    case finding::net_option_refused:
    case finding::net_no_telnet:
    case finding::net_rate_not_acknowledged:
        return false;
    default:
        return true;
    }
}

std::string errno_name(int error_number)
{
    struct NAME {
        int number;
        const char* name;
    };
    static constexpr NAME names[] = {
        {EPERM, "EPERM"},   {ENOENT, "ENOENT"}, {EIO, "EIO"},       {ENXIO, "ENXIO"},   {EACCES, "EACCES"},
        {EBUSY, "EBUSY"},   {ENODEV, "ENODEV"}, {ENOTTY, "ENOTTY"}, {EAGAIN, "EAGAIN"}, {EROFS, "EROFS"},
        {ENOTDIR, "ENOTDIR"}, {EISDIR, "EISDIR"}, {EINVAL, "EINVAL"}, {ENOMEM, "ENOMEM"}, {EMFILE, "EMFILE"},
        {ENFILE, "ENFILE"}, {ELOOP, "ELOOP"},   {ENAMETOOLONG, "ENAMETOOLONG"}, {EEXIST, "EEXIST"},
        {ENOSPC, "ENOSPC"},
    };
    for (const NAME& n : names)
        if (n.number == error_number)
            return n.name;
    return "errno " + std::to_string(error_number);
}

// --- The port list ----------------------------------------------------------------------

std::string port_item_text(const PORT_ENTRY& e)
{
    // Where the device is the port's own name (Windows: COM7, \\.\COM10) it is not said twice.
    const std::string com = e.com > 0 ? "COM" + std::to_string(e.com) : std::string();
    const bool device_is_name = !com.empty() && (e.device == com || e.device == "\\\\.\\" + com);
    std::string out = device_is_name ? com : !com.empty() ? com + "  " + short_device(e.device) : short_device(e.device);
    const USB_ADAPTER& a = e.adapter;
    const std::string name = !a.product.empty() ? a.product : !a.manufacturer.empty() ? a.manufacturer
                             : a.is_usb()       ? "USB " + a.vendor_id + ":" + a.product_id
                                                : std::string();
    if (!name.empty())
        out += SEPARATOR + name;
    if (!a.serial.empty())
        out += SEPARATOR + a.serial;
    else if (!a.usb_path.empty())
        out += SEPARATOR + std::string("USB ") + a.usb_path;
    return out;
}

std::string port_state_text(const PORT_ENTRY& e, interface_language language)
{
    // In the order an opening meets them.
    if (!e.holders.empty())
        return with_arguments(in_language(TEXT_PORT_IN_USE, language),
                              {pid_text(e.holders.front().pid), e.holders.front().name});
    if (!e.stale_lock.empty())
        return with_arguments(in_language(TEXT_PORT_STALE_LOCK, language), {e.stale_lock});
    if (!e.accessible)
        return text(TEXT_PORT_NO_ACCESS, language);
    if (e.held_exclusively)
        return text(TEXT_PORT_HELD_EXCLUSIVELY, language);
    return text(TEXT_PORT_FREE, language);
}

std::string port_state_name(const PORT_ENTRY& e)
{
    if (!e.holders.empty())
        return "in use";
    if (!e.stale_lock.empty())
        return "stale lock";
    if (!e.accessible)
        return "no access";
    return e.held_exclusively ? "in use" : "free";
}

std::string port_item_tooltip(const PORT_ENTRY& e, interface_language language)
{
    std::string out = e.device + "\n";
    const USB_ADAPTER& a = e.adapter;
    auto line = [&](const ADDED_TEXT& t, const std::string& value) {
        if (!value.empty())
            out += with_arguments(in_language(t, language), {value}) + "\n";
    };
    if (a.is_usb())
        out += "USB " + a.vendor_id + ":" + a.product_id + "\n";
    line(TEXT_TIP_MANUFACTURER, a.manufacturer);
    line(TEXT_TIP_DRIVER, a.driver);
    line(TEXT_TIP_LASTING_NAME, bind_target(a));
    if (a.is_usb() && a.serial.empty())
        line(TEXT_TIP_NO_SERIAL, a.usb_path);
    line(TEXT_TIP_LINK, e.link);
    line(TEXT_TIP_STATE, port_state_text(e, language));
    return out;
}

std::string bind_target(const USB_ADAPTER& a)
{
    if (!a.serial.empty() && !a.by_id.empty())
        return a.by_id;
    return a.by_path;
}

std::string comeback_path(const USB_ADAPTER& adapter, const std::string& device)
{
    return adapter.by_id.empty() ? device : adapter.by_id;
}

bool same_adapter(const USB_ADAPTER& lost, const USB_ADAPTER& now)
{
    if (!lost.is_usb() || !now.is_usb())
        return false;
    // A by-id name holds the serial number; without one, two adapters of a kind share it.
    if (!lost.serial.empty() && !lost.by_id.empty() && lost.by_id == now.by_id)
        return true;
    const bool same_ids = lost.vendor_id == now.vendor_id && lost.product_id == now.product_id;
    if (!same_ids)
        return false;
    if (!lost.serial.empty() && lost.serial == now.serial)
        return true;
    return lost.serial.empty() && now.serial.empty() && !lost.usb_path.empty() && lost.usb_path == now.usb_path;
}

std::string bind_refusal_text(const std::string& device, interface_language language)
{
    return with_arguments(in_language(bind_refused_text(), language), {device});
}

// --- The diagnosis ----------------------------------------------------------------------

std::vector<FINDING> diagnose(const PORT_SNAPSHOT& s)
{
    std::vector<FINDING> out;

    if (s.lost_after_s) {
        // Gone while open: a service that takes adapters acts within seconds of the plug.
        const bool soon = *s.lost_after_s <= VANISH_SOON_S;
        if (const USB_ADAPTER* victim = brltty_victim(s))
            out.push_back(brltty_finding(s, *victim));
        else if (soon && modem_manager_applies(s))
            out.push_back(modem_manager_finding(s));
        else
            out.push_back(make(finding::unplugged, s));
        return out;
    }

    if (!s.entry.empty()) {
        // A copy where a link belongs: the name is bound to nothing.
        FINDING f = make(finding::entry_not_link, s);
        f.port = s.port;
        f.file = s.entry;
        f.file_kind = s.entry_kind;
        f.commands = {"mv " + s.entry + " " + s.entry + ".away"};
        out.push_back(f);
        return out;
    }

    if (s.device.empty()) {
        FINDING f = make(finding::no_device_for_name, s);
        f.beyond_range = s.com < 0;
        f.ports = present_items(s);
        out.push_back(f);
        return out;
    }

    if (s.kind == device_kind::missing) {
        if (const USB_ADAPTER* victim = brltty_victim(s))
            out.push_back(brltty_finding(s, *victim));
        FINDING f = make(finding::no_such_device, s);
        if (!s.link.empty()) {
            f.file = s.link;
            f.port = s.port;  // the device is named apart
        }
        f.ports = present_items(s);
        out.push_back(f);
        return out;
    }

    if (s.kind != device_kind::char_device || s.terminal == false) {
        FINDING f = make(finding::not_serial, s);
        f.file_kind = s.kind;
        out.push_back(f);
        return out;
    }

    // Another program's hold: its lock file, else its open descriptor.
    if (const auto hold = port_hold(s.locks, s.openers, s.own_pid)) {
        FINDING f = make(hold->lock_file.empty() ? finding::held_open : finding::held_by_lock, s);
        f.holder = hold->holder;
        f.file = hold->lock_file;
        out.push_back(f);
        if (is_modem_manager(hold->holder) && s.adapter.is_usb() && !s.adapter.modem_manager_ignores)
            out.push_back(modem_manager_finding(s));
        return out;
    }
    for (const LOCK_FILE& lock : s.locks)
        if (lock_is_stale(lock, s.own_pid) && !lock_is_own_leftover(lock)) {
            FINDING f = make(finding::stale_lock, s);
            f.holder = {lock.pid, {}};
            f.file = lock.path;
            f.commands = {std::string(lock.removable ? "" : "sudo ") + "rm " + lock.path};
            out.push_back(f);
            return out;
        }

    if (s.exclusive_lock_refused || s.open_errno == EBUSY) {
        FINDING f = make(finding::held_exclusive, s);
        f.commands = holder_search_commands(s.device);
        out.push_back(f);
        return out;
    }

    if ((s.open_errno == EACCES || s.open_errno == EPERM) && !s.root) {
        const bool group_would_do = (s.mode & 060u) == 060u && !s.group.empty();
        if (group_would_do && !s.in_group_now) {
            FINDING f = make(s.in_group_listed ? finding::permission_session : finding::permission_group, s);
            f.group = s.group;
            if (!s.in_group_listed)
                f.commands = {"sudo usermod -aG " + s.group + " $USER"};
            out.push_back(f);
            return out;
        }
        FINDING f = make(finding::permission_mode, s);
        f.detail = s.owner + ":" + s.group + " " + mode_text(s.mode);
        if (s.adapter.is_usb()) {
            const std::string rule = "SUBSYSTEM==\"tty\", " + adapter_match(s.adapter) + ", GROUP=\"dialout\", MODE=\"0660\"";
            f.rules = {rule};
            f.commands = rule_commands(rule);
        }
        out.push_back(f);
        return out;
    }

    if (s.open_errno == ENOENT) {
        FINDING f = make(finding::no_such_device, s);
        f.ports = present_items(s);
        out.push_back(f);
        return out;
    }
    if (s.open_errno == ENOTTY) {
        out.push_back(make(finding::not_serial, s));
        return out;
    }
    if (s.open_errno != 0 || (s.open_failed && !s.link_reason.empty())) {
        FINDING f = make(finding::open_error, s);
        f.detail = s.open_errno != 0 ? errno_name(s.open_errno) : s.link_reason;
        out.push_back(f);
        return out;
    }

    // Nothing in the way: advice only.
    if (modem_manager_applies(s))
        out.push_back(modem_manager_finding(s));
    if (out.empty())
        out.push_back(make(finding::no_problem, s));
    return out;
}

// --- Texts ------------------------------------------------------------------------------

std::string finding_text(const FINDING& f, interface_language language)
{
    auto with = [language](const ADDED_TEXT& t, std::initializer_list<std::string_view> values) {
        return with_arguments(in_language(t, language), values);
    };
    const std::string between = language == interface_language::english ? " " : "";  // Chinese sentences join without a blank
    switch (f.kind) {
    case finding::no_device_for_name:
        return with(f.beyond_range ? TEXT_DOCTOR_NO_PORT_NUMBER : TEXT_DOCTOR_NO_DEVICE_FOR_NAME, {f.port});
    case finding::entry_not_link: {
        const std::string_view name = std::string_view(f.file).substr(f.file.find_last_of('/') + 1);
        return with(TEXT_DOCTOR_ENTRY_NOT_LINK,
                    {f.port, f.file, in_language(kind_text(f.file_kind), language), name, name});
    }
    case finding::no_such_device:
        if (!f.file.empty())
            return with(TEXT_DOCTOR_LINK_TARGET_MISSING, {f.port, f.file, f.device});
        return with(TEXT_DOCTOR_NO_SUCH_DEVICE, {f.port});
    case finding::not_serial: {
        const ADDED_TEXT& kind = f.file_kind == device_kind::char_device ? TEXT_KIND_NO_TERMINAL : kind_text(f.file_kind);
        return with(TEXT_DOCTOR_NOT_SERIAL, {f.port, in_language(kind, language)});
    }
    case finding::permission_group:
        return with(TEXT_DOCTOR_PERMISSION_GROUP, {f.port, f.group});
    case finding::permission_session:
        return with(TEXT_DOCTOR_PERMISSION_SESSION, {f.port, f.group});
    case finding::permission_mode:
        return with(TEXT_DOCTOR_PERMISSION_MODE, {f.port, f.detail}) + between +
               text(f.rules.empty() ? TEXT_DOCTOR_ASK_ADMINISTRATOR : TEXT_DOCTOR_GIVE_TO_DIALOUT, language);
    case finding::held_by_lock:
        return with(TEXT_DOCTOR_HELD_BY_LOCK, {f.port, pid_text(f.holder.pid), f.holder.name, f.file});
    case finding::held_open:
        return with(TEXT_DOCTOR_HELD_OPEN, {f.port, pid_text(f.holder.pid), f.holder.name});
    case finding::held_exclusive:
        return with(held_exclusive_text(), {f.port});
    case finding::stale_lock:
        if (f.holder.pid <= 0)
            return with(TEXT_DOCTOR_STALE_LOCK_NO_PROCESS, {f.port, "", "", f.file});
        return with(TEXT_DOCTOR_STALE_LOCK, {f.port, pid_text(f.holder.pid), "", f.file});
    case finding::brltty:
        return with(TEXT_DOCTOR_BRLTTY, {f.port, f.detail}) + between + with(TEXT_DOCTOR_BRLTTY_FIX, {"", "", f.file});
    case finding::modem_manager:
        return with(TEXT_DOCTOR_MODEM_MANAGER, {f.port, f.detail, UDEV_RULES_FILE});
    case finding::unplugged:
        return with(unplugged_text(), {f.port});
    case finding::open_error:
        return with(TEXT_DOCTOR_OPEN_ERROR, {f.port, f.detail});
    case finding::no_problem:
        return with(TEXT_DOCTOR_NO_PROBLEM, {f.port});
    default:
        break;
    }
    return network_finding_text(f, language);
}

std::string doctor_report(const std::vector<FINDING>& findings, interface_language language, const std::string& indent)
{
    std::string out;
    for (const FINDING& f : findings) {
        out += finding_text(f, language) + "\n";
        if (f.kind == finding::no_such_device || f.kind == finding::no_device_for_name) {
            out += text(f.ports.empty() ? TEXT_DOCTOR_NO_PORTS : TEXT_DOCTOR_PORTS_NOW, language) + "\n";
            for (const std::string& p : f.ports)
                out += indent + p + "\n";
        }
        if (!f.rules.empty()) {
            out += with_arguments(in_language(TEXT_DOCTOR_RULE_FOR, language), {UDEV_RULES_FILE}) + "\n";
            for (const std::string& r : f.rules)
                out += indent + r + "\n";
        }
        for (const std::string& c : f.commands)
            out += indent + c + "\n";
    }
    return out;
}

}  // namespace corvel
