#include "ports/windows_device_id.hpp"

#include "lang/c_locale_chars.hpp"

namespace corvel {

namespace {

// The `count` hexadecimal digits after `key` ("VID_") at the start of one of the ID's parts
// (separated by '\', '&' and '+'), when they end that part; in lower case; empty otherwise.
std::string id_after(std::string_view id, std::string_view key, std::size_t count = 4)
{
    for (std::size_t at = 0; at + key.size() + count <= id.size(); ++at) {
        const bool starts_part = at == 0 || id[at - 1] == '\\' || id[at - 1] == '&' || id[at - 1] == '+';
        if (!starts_part || !same_ascii_name(id.substr(at, key.size()), key))
            continue;
        std::string digits;
        for (const char c : id.substr(at + key.size(), count)) {
            if (hex_digit_value(c) < 0)
                return {};
            digits += ascii_lower(c);
        }
        const std::size_t end = at + key.size() + count;
        return end == id.size() || id[end] == '\\' || id[end] == '&' || id[end] == '+' ? digits : std::string();
    }
    return {};
}

}  // namespace

DEVICE_ID_FACTS read_device_id(std::string_view id)
{
    DEVICE_ID_FACTS facts;
    facts.vendor_id = id_after(id, "VID_");
    facts.product_id = id_after(id, "PID_");
    // USB\<ids>\<instance>: three parts, the bus USB, an interface named by MI_.
    const std::size_t first = id.find('\\');
    const std::size_t last = id.rfind('\\');
    if (first == std::string_view::npos || first == last || id.find('\\', first + 1) != last)
        return facts;
    const std::string_view bus = id.substr(0, first);
    const std::string_view ids = id.substr(first + 1, last - first - 1);
    facts.usb_device = same_ascii_name(bus, "USB") && !facts.vendor_id.empty() && !facts.product_id.empty() &&
                       id_after(ids, "MI_", 2).empty();
    if (!facts.usb_device)
        return facts;
    // A part with '&' in it is Windows' own (the adapter has no serial number).
    const std::string_view instance = id.substr(last + 1);
    if (!instance.empty() && instance.find('&') == std::string_view::npos)
        facts.serial = std::string(instance);
    return facts;
}

void add_usb_identity(const std::vector<std::string>& ids_upward, USB_ADAPTER& adapter)
{
    bool ids_found = false;
    for (const std::string& id : ids_upward) {
        const DEVICE_ID_FACTS facts = read_device_id(id);
        if (!ids_found && !facts.vendor_id.empty() && !facts.product_id.empty()) {
            adapter.vendor_id = facts.vendor_id;
            adapter.product_id = facts.product_id;
            ids_found = true;
        }
        if (facts.usb_device) {
            if (!facts.serial.empty())
                adapter.serial = facts.serial;
            return;
        }
    }
}

}  // namespace corvel
