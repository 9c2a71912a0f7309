// The port row's model and the settings file: the five saved positions come back as they were
// saved, a position outside its list (a file edited by hand, another tool's) selects nothing,
// and the chosen port and line are read from the model.
#include "window/port_row_state.hpp"

#include <gtest/gtest.h>

namespace corvel {
namespace {

TEST(port_row_state, saved_positions_come_back_and_one_outside_its_list_selects_nothing)
{
    struct CASE {
        SETTINGS saved;
        PORT_ROW_STATE shown;
    };
    auto saved = [](int port, int baud, int parity, int data_bits, int stop) {
        SETTINGS s;
        s.port = port;
        s.baud = baud;
        s.parity = parity;
        s.data_bits = data_bits;
        s.stop = stop;
        return s;
    };
    const CASE cases[] = {
        {saved(0, 0, 0, 1, 0), {0, 0, 0, 1, 0, {}}},              // the defaults: COM1, AUTO, NONE, 8, 1
        {saved(254, 16, 2, 0, 2), {254, 16, 2, 0, 2, {}}},         // the last item of each list
        {saved(255, 17, 3, 2, 3), {-1, -1, -1, -1, -1, {}}},       // one past it
        {saved(-1, -1, -1, -1, -1), {-1, -1, -1, -1, -1, {}}},     // nothing, as the window saves it
        {saved(-7, 100000, -2, 9, 1), {-1, -1, -1, -1, 1, {}}},
    };
    for (const CASE& c : cases) {
        const PORT_ROW_STATE row = port_row_of_settings(c.saved);
        EXPECT_EQ(row, c.shown) << c.saved.port << " " << c.saved.baud;
        SETTINGS stored = c.saved;
        store_port_row(row, stored);
        EXPECT_EQ(port_row_of_settings(stored), row) << "stored as shown";
    }
}

TEST(port_row_state, the_port_and_the_line_are_the_models)
{
    EXPECT_EQ(chosen_port_name({0, 0, 0, 1, 0, {}}), "COM1");
    EXPECT_EQ(chosen_port_name({254, 0, 0, 1, 0, {}}), "COM255");
    EXPECT_EQ(chosen_port_name({}), "") << "no port chosen";

    // The network ports follow COM255 in the list and in the file; a position past them (the
    // entry that adds one, or a file that lost its network ports) chooses nothing.
    SETTINGS with_network;
    with_network.port = 256;
    with_network.network_ports = {"rfc2217://cab3:7003", "tcp://10.0.0.7:4001"};
    const PORT_ROW_STATE row = port_row_of_settings(with_network);
    EXPECT_EQ(chosen_port_name(row), "tcp://10.0.0.7:4001");
    SETTINGS stored;
    store_port_row(row, stored);
    EXPECT_EQ(stored.port, 256);
    EXPECT_EQ(stored.network_ports, with_network.network_ports);
    with_network.port = 257;
    EXPECT_EQ(port_row_of_settings(with_network).port_position, -1);
    with_network.port = 256;
    with_network.network_ports.pop_back();
    EXPECT_EQ(chosen_port_name(port_row_of_settings(with_network)), "");

    const PC_LINE automatic = pc_line_of({0, 0, 0, 1, 0, {}});
    EXPECT_TRUE(automatic.auto_baud);
    const PC_LINE fixed = pc_line_of({3, 6, 2, 0, 2, {}});  // 19200, EVEN, 7, 2
    EXPECT_FALSE(fixed.auto_baud);
    EXPECT_EQ(fixed.line.baud, 19200);
    EXPECT_EQ(fixed.line.parity, 2);
    EXPECT_EQ(fixed.line.data_bits, 7);
    EXPECT_EQ(fixed.line.stop_bits, 2);
}

}  // namespace
}  // namespace corvel
