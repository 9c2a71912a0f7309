// Whether a failure of an open serial port means that its device has gone (an adapter
// unplugged), so that the link reports the port lost instead of waiting on a dead one. Each
// platform's drivers say it in their own way; the platform's part (serial_failure_linux.cpp,
// serial_failure_windows.cpp) says which failures mean it there.
#pragma once

namespace corvel {

// A failure of an open serial port, as the port object reports it.
enum class serial_failure {
    resource,     // the device is no longer there
    read,         // a read failed
    write,        // a write failed
    permission,   // the system denied access
    unknown,      // a failure the port object does not name
    other,        // anything else (an unsupported setting, a time-out, a parity error)
};

bool failure_means_gone(serial_failure failure);

}  // namespace corvel
