// A device that has gone, on Linux: an unplugged adapter's port fails with a resource error
// (ENXIO, EIO on the next call), the closed far end of a pseudo-terminal with a read error
// (EIO) on every attempt. A failed write alone is no proof: the next read says it.
#include "protocol/serial_failure.hpp"

namespace corvel {

bool failure_means_gone(serial_failure failure)
{
    return failure == serial_failure::resource || failure == serial_failure::read;
}

}  // namespace corvel
