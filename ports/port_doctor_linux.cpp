// The port doctor's Linux part: fuser names the program that holds a device; a port is bound
// through its lasting name in /dev/serial.
#include "ports/port_doctor.hpp"

namespace corvel {

const ADDED_TEXT& held_exclusive_text() { return TEXT_DOCTOR_HELD_EXCLUSIVE; }

std::vector<std::string> holder_search_commands(const std::string& device) { return {"sudo fuser -v " + device}; }

const ADDED_TEXT& bind_refused_text() { return TEXT_BIND_REFUSED; }

const ADDED_TEXT& unplugged_text() { return TEXT_DOCTOR_UNPLUGGED; }

}  // namespace corvel
