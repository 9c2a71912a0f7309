#include "protocol/factory_params.hpp"

namespace corvel {

DEVICE_PARAMS factory_params()
{
    DEVICE_PARAMS p;
    p.uart_rate_code = 5;     // 9600
    p.uart_parity_code = 1;   // none
    p.uart_data_bits = 8;
    p.uart_stop_code = 1;     // one
    p.uart_reserved = 0;
    p.can_rate_code = 0;      // 250k
    p.can_id = 0x123;
    p.sjw_index = 0;          // 36000 / (1 + 13 + 2) / 9 = 250 kbit/s
    p.tseg1_index = 12;
    p.tseg2_index = 1;
    p.brp = 9;
    p.register_view = 0x000C0100;
    p.frame_type = 0;         // standard
    p.filter_enable = 1;
    p.conv_mode = 1;          // transparent
    p.conv_direction = 1;     // both ways
    p.carry_frame_info = 1;
    p.carry_frame_id = 1;
    p.id_offset = 0;
    p.id_length = 4;
    p.filters[0] = {1, 0x00000123, 0x000007FF};
    p.filters[1] = {2, 0x18FF0000, 0x1FFF0000};
    return p;
}

}  // namespace corvel
