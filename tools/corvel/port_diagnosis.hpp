// Why a serial device could not be opened, found out by looking at it after the link's open
// failed: missing, a directory or another file that is no serial device, in use by another
// program (with its process id when a lock file names one), or no permission (with the
// dialout advice). The link's own reason is the fallback.
#pragma once

#include <string>

namespace corvel::cli {

// `device` is the path the port name resolved to (empty when it resolved to none);
// `link_reason` what the link said. Gives one line such as
// "/dev/ttyUSB0: in use by another program (process 4242, minicom)".
std::string open_failure_reason(const std::string& device, const std::string& link_reason);

// The lock file that serial programs (Qt's serial port, minicom, picocom, ...) keep for
// `device`, "LCK..ttyUSB0" in the first lock folder that has one; empty when there is none.
std::string lock_file_of(const std::string& device);

}  // namespace corvel::cli
