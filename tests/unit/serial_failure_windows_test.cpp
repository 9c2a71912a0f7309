// On Windows every failure the port object reports on an open port means the device has gone:
// the USB adapters' drivers end the pending wait with access denied, a general failure or a
// removed device, and no read follows. Only settings, time-outs and line errors do not.
#include "protocol/serial_failure.hpp"

#include <gtest/gtest.h>

namespace corvel {
namespace {

TEST(serial_failure_windows, every_failure_of_the_open_port_but_the_others_is_a_device_gone)
{
    const struct {
        serial_failure failure;
        bool gone;
    } cases[] = {
        {serial_failure::resource, true},   {serial_failure::read, true},    {serial_failure::write, true},
        {serial_failure::permission, true}, {serial_failure::unknown, true}, {serial_failure::other, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure_means_gone(c.failure), c.gone) << static_cast<int>(c.failure);
}

}  // namespace
}  // namespace corvel
