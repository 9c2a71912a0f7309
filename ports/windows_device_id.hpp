// What Windows' device instance IDs say of a USB serial adapter. Windows names each device by
// such an ID: "USB\VID_0403&PID_6001\A50285BI" for a whole USB device (its last part is the
// adapter's serial number, or a part Windows made up, "5&2b5e4f7&0&2", when the adapter has
// none), "USB\VID_2341&PID_8036&MI_00\6&..." for one interface of it, and the adapter's
// driver's own form for the port it makes ("FTDIBUS\VID_0403+PID_6001+A50285BIA\0000"). A
// port's device is asked for its ID and each parent's up to the USB device; the Windows
// survey (port_survey_windows.cpp) does the asking, the reading is here and the same on every
// platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ports/port_doctor.hpp"

namespace corvel {

struct DEVICE_ID_FACTS {
    std::string vendor_id;    // "0403": the VID_ part, four lower-case hexadecimal digits; empty when none
    std::string product_id;   // "6001": the PID_ part
    std::string serial;       // the serial number a whole USB device's ID ends with; empty otherwise
    bool usb_device = false;  // the ID is a whole USB device's (USB\VID_...&PID_..., no interface MI_)
};

// Reads one device instance ID (letters in any case).
DEVICE_ID_FACTS read_device_id(std::string_view id);

// The USB ids and serial number of a port's adapter from the instance IDs of the port's
// device and its parents, nearest first: the ids from the first ID that names them, the serial
// number from the first whole USB device's ID (the IDs above it are hubs and controllers).
// Fields the IDs do not give are left as they are.
void add_usb_identity(const std::vector<std::string>& ids_upward, USB_ADAPTER& adapter);

}  // namespace corvel
