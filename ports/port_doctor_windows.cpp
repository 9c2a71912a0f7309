// The port doctor's Windows part: Windows opens a port for one program at a time and tells an
// ordinary user nothing more; the Resource Monitor shows which program holds it. Windows keeps
// each adapter's COM number itself, so no port is bound by the tool; an adapter plugged in again
// elsewhere may come back under another number.
#include "ports/port_doctor.hpp"

#include "lang/windows_texts.hpp"

namespace corvel {

const ADDED_TEXT& held_exclusive_text() { return TEXT_DOCTOR_HELD_WINDOWS; }

std::vector<std::string> holder_search_commands(const std::string&) { return {"resmon.exe"}; }

const ADDED_TEXT& bind_refused_text() { return TEXT_BIND_REFUSED_WINDOWS; }

const ADDED_TEXT& unplugged_text() { return TEXT_DOCTOR_UNPLUGGED_WINDOWS; }

}  // namespace corvel
