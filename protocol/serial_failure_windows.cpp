// A device that has gone, on Windows: the drivers of USB serial adapters end the port's
// pending reads and waits with ERROR_ACCESS_DENIED (FTDI, Prolific: access denied on a handle
// already open), ERROR_GEN_FAILURE (a failure the port object does not name), ERROR_BAD_COMMAND,
// ERROR_DEVICE_REMOVED or ERROR_OPERATION_ABORTED (a resource error), and a read or write the
// port starts after that fails. After any of these the port object starts no further read, so
// the port would stay open and deaf.
#include "protocol/serial_failure.hpp"

namespace corvel {

bool failure_means_gone(serial_failure failure) { return failure != serial_failure::other; }

}  // namespace corvel
