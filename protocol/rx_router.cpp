#include "protocol/rx_router.hpp"

#include "protocol/frame.hpp"

namespace corvel {

void rx_router::on_read(const std::uint8_t* data, std::size_t n)
{
    const RX_DELIVERY delivery = reassembler_.on_read(data, n, upgrade_mode_);
    if (n <= reassembler::ASSEMBLY_SIZE)
        bytes_read_ += n;
    if (delivery.length == COMMAND_FRAME::SIZE && COMMAND_FRAME::verify(delivery.data, delivery.length))
        frame_bytes_ += delivery.length;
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
    if (delivery.line_before.length > 0 && main_receiver_ != nullptr)
        main_receiver_->on_line_data(delivery.line_before.data, delivery.line_before.length);
    if (receiver != nullptr)
        receiver->on_delivery(delivery.data, delivery.length);
    if (delivery.line_after.length > 0 && main_receiver_ != nullptr)
        main_receiver_->on_line_data(delivery.line_after.data, delivery.line_after.length);
}

}  // namespace corvel
