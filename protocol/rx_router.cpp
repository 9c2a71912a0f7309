#include "protocol/rx_router.hpp"

namespace corvel {

void rx_router::on_read(const std::uint8_t* data, std::size_t n)
{
    const RX_DELIVERY delivery = reassembler_.on_read(data, n, upgrade_mode_);
    frame_receiver* receiver = nullptr;
    switch (delivery.target) {
    case rx_target::main_window:
        receiver = main_receiver_;
        break;
    case rx_target::upgrade_window:
        receiver = upgrade_window_link_;
        break;
    case rx_target::none:
        break;
    }
    if (receiver != nullptr)
        receiver->on_delivery(delivery.data, delivery.length);
}

}  // namespace corvel
