// Windows' device instance IDs read for a port's USB adapter: the ids, the serial number where
// the adapter has one, nothing taken from the IDs Windows makes up or from hubs above the
// adapter.
#include "ports/windows_device_id.hpp"

#include <gtest/gtest.h>

namespace corvel {
namespace {

TEST(windows_device_id, each_form_of_id_gives_its_ids_and_only_a_whole_usb_device_its_serial_number)
{
    struct CASE {
        const char* id;
        const char* vendor;
        const char* product;
        const char* serial;
        bool usb_device;
    };
    const CASE cases[] = {
        {"USB\\VID_0403&PID_6001\\A50285BI", "0403", "6001", "A50285BI", true},
        {"usb\\vid_1A86&pid_7523\\5&2B5E4F7&0&2", "1a86", "7523", "", true},  // made up by Windows
        {"USB\\VID_2341&PID_8036&MI_00\\6&3A1B2C&0&0000", "2341", "8036", "", false},  // an interface
        {"FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", "0403", "6001", "", false},     // the driver's port
        {"USB\\VID_0403&PID_6001&REV_0600", "0403", "6001", "", false},                 // a hardware ID
        {"USB\\ROOT_HUB30\\4&1D2A3B&0&0", "", "", "", false},
        {"ACPI\\PNP0501\\1", "", "", "", false},                                       // a built-in port
        {"USB\\VID_04031&PID_6001\\X", "", "6001", "", false},  // five digits: no vendor id
        {"USB\\XVID_0403&PID_6001\\X", "", "6001", "", false},  // VID_ inside another part
        {"USB\\VID_04G3&PID_6001\\X", "", "6001", "", false},
        {"", "", "", "", false},
    };
    for (const CASE& c : cases) {
        const DEVICE_ID_FACTS facts = read_device_id(c.id);
        EXPECT_EQ(facts.vendor_id, c.vendor) << c.id;
        EXPECT_EQ(facts.product_id, c.product) << c.id;
        EXPECT_EQ(facts.serial, c.serial) << c.id;
        EXPECT_EQ(facts.usb_device, c.usb_device) << c.id;
    }
}

TEST(windows_device_id, the_adapter_is_read_upward_from_the_port_to_the_whole_usb_device_and_no_further)
{
    struct CASE {
        std::vector<std::string> ids;  // the port's device first
        USB_ADAPTER expected;
    };
    auto adapter = [](const char* vendor, const char* product, const char* serial) {
        USB_ADAPTER a;
        a.vendor_id = vendor;
        a.product_id = product;
        a.serial = serial;
        return a;
    };
    const CASE cases[] = {
        // An FTDI adapter: the driver's port, then the USB device with the serial number.
        {{"FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", "USB\\VID_0403&PID_6001\\A50285BI", "USB\\ROOT_HUB30\\4&1&0&0"},
         adapter("0403", "6001", "A50285BI")},
        // A CDC ACM board: an interface of a composite device, then the device.
        {{"USB\\VID_2341&PID_8036&MI_00\\6&3A1B2C&0&0000", "USB\\VID_2341&PID_8036\\75439313737351F03241"},
         adapter("2341", "8036", "75439313737351F03241")},
        // A CH340 without a serial number, plugged into a hub that has one: the hub's is not taken.
        {{"USB\\VID_1A86&PID_7523\\5&2B5E4F7&0&2", "USB\\VID_05E3&PID_0610\\HUB0001"}, adapter("1a86", "7523", "")},
        // A built-in port: no USB identity at all.
        {{"ACPI\\PNP0501\\1", "ACPI\\PNP0A08\\0", "HTREE\\ROOT\\0"}, adapter("", "", "")},
        {{}, adapter("", "", "")},
    };
    for (const CASE& c : cases) {
        USB_ADAPTER a;
        add_usb_identity(c.ids, a);
        const std::string first = c.ids.empty() ? std::string() : c.ids.front();
        EXPECT_EQ(a.vendor_id, c.expected.vendor_id) << first;
        EXPECT_EQ(a.product_id, c.expected.product_id) << first;
        EXPECT_EQ(a.serial, c.expected.serial) << first;
    }
}

}  // namespace
}  // namespace corvel
