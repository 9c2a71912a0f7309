#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/frame.hpp"
#include "protocol/rx_router.hpp"

namespace corvel {
namespace {

struct recording_receiver : frame_receiver {
    std::vector<std::vector<std::uint8_t>> deliveries;
    // Deliveries and line data in the order they came, line data marked with a leading '~'.
    std::vector<std::string> order;
    void on_delivery(const std::uint8_t* data, std::size_t length) override
    {
        deliveries.emplace_back(data, data + length);
        order.emplace_back(data, data + length);
    }
    void on_line_data(const std::uint8_t* data, std::size_t length) override
    {
        order.push_back("~" + std::string(data, data + length));
    }
};

struct rx_router_test : ::testing::Test {
    rx_router router;
    recording_receiver main_window;
    recording_receiver upgrade_window;
    const COMMAND_FRAME::bytes frame = make_frame(CMD_REPLY, 5);

    void SetUp() override { router.set_main_receiver(&main_window); }

    // Feeds the frame in reads of the given sizes.
    void feed_in_pieces(std::initializer_list<std::size_t> sizes)
    {
        std::size_t at = 0;
        for (std::size_t n : sizes) {
            router.on_read(frame.data() + at, n);
            at += n;
        }
        ASSERT_EQ(at, frame.size());
    }
};

TEST_F(rx_router_test, frame_in_pieces_reaches_the_main_receiver_once_when_complete)
{
    router.on_read(frame.data(), 8);
    router.on_read(frame.data() + 8, 7);
    EXPECT_TRUE(main_window.deliveries.empty()) << "nothing before the last piece";
    router.on_read(frame.data() + 15, 8);
    ASSERT_EQ(main_window.deliveries.size(), 1u);
    EXPECT_EQ(main_window.deliveries[0], std::vector<std::uint8_t>(frame.begin(), frame.end()));
}

TEST_F(rx_router_test, upgrade_mode_routes_to_the_upgrade_receiver_and_back)
{
    router.set_upgrade_window_link(&upgrade_window);
    router.set_upgrade_mode(true);
    feed_in_pieces({8, 7, 8});
    router.on_read(frame.data(), frame.size());
    const std::uint8_t text[] = {'O', 'K', '\r', '\n'};
    router.on_read(text, sizeof text);  // plain data is not for the upgrade
    EXPECT_EQ(upgrade_window.deliveries.size(), 2u);
    EXPECT_TRUE(main_window.deliveries.empty());

    // The flag is looked at per delivery: clearing it sends the next frame to the main window.
    router.set_upgrade_mode(false);
    router.on_read(frame.data(), frame.size());
    EXPECT_EQ(upgrade_window.deliveries.size(), 2u);
    EXPECT_EQ(main_window.deliveries.size(), 1u);
}

TEST_F(rx_router_test, line_data_around_a_frame_goes_to_the_main_receiver_in_the_order_of_the_line)
{
    router.set_upgrade_window_link(&upgrade_window);
    const std::string before = "CAN 1 ", after = "CAN 2\r\n";
    std::vector<std::uint8_t> read(before.begin(), before.end());
    read.insert(read.end(), frame.begin(), frame.end());
    read.insert(read.end(), after.begin(), after.end());
    const std::string whole(frame.begin(), frame.end());

    router.on_read(read.data(), read.size());
    EXPECT_EQ(main_window.order, (std::vector<std::string>{"~" + before, whole, "~" + after}));

    // In upgrade mode the frame goes to the upgrade window and nobody gets the rest.
    main_window.order.clear();
    router.set_upgrade_mode(true);
    router.on_read(read.data(), read.size());
    EXPECT_TRUE(main_window.order.empty());
    EXPECT_EQ(upgrade_window.order, std::vector<std::string>{whole});
}

TEST_F(rx_router_test, upgrade_delivery_without_an_upgrade_receiver_is_dropped)
{
    router.set_upgrade_mode(true);
    router.on_read(frame.data(), frame.size());
    feed_in_pieces({10, 13});
    EXPECT_TRUE(main_window.deliveries.empty());
}

}  // namespace
}  // namespace corvel
