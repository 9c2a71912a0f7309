// Port names on every platform: what counts as COMn.
#include "ports/port_names.hpp"

#include <gtest/gtest.h>

namespace corvel {
namespace {

TEST(port_names, com_numbers_are_recognised_in_any_case_and_checked_for_range)
{
    struct CASE {
        const char* name;
        int number;
    };
    const CASE cases[] = {
        {"COM1", 1},   {"com7", 7},     {"Com255", 255}, {"COM256", -1},       {"COM0", -1},
        {"COM07", -1}, {"COM99999999999", -1}, {"COM", 0}, {"COM1a", 0}, {"/dev/ttyUSB0", 0},
        {"", 0},       {"CO", 0},       {"COM-1", 0},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(com_number(c.name), c.number) << c.name;
}

}  // namespace
}  // namespace corvel
