// The records the tests start from: the factory configuration with an identity, and a sample
// module's configuration away from the factory's. A test changes what it is about and
// keeps the rest, so a new field of DEVICE_PARAMS is given its value here and in
// protocol/factory_params only.
#pragma once

#include "protocol/code_tables.hpp"
#include "protocol/factory_params.hpp"

namespace corvel {

// The identity the virtual module gives by default.
inline void give_sample_identity(DEVICE_PARAMS& p)
{
    p.model = "CVL-CAN232";
    p.fw_version = "V1.5";
    p.serial_no = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};
}

// What a module fresh from the factory reports.
inline DEVICE_PARAMS factory_record()
{
    DEVICE_PARAMS p = factory_params();
    give_sample_identity(p);
    return p;
}

// A module's configuration away from the factory's, every code one the window's lists show:
// 19200 8E1 (the data bits counting the parity bit) and a reserved byte, custom CAN timing
// (36000 / (1 + 10 + 4) / 7 = 342.857 kbit/s), extended frames, filters on, transparent
// conversion with the identifier from CAN to serial, two filters (entries 0 and 3).
inline DEVICE_PARAMS sample_params()
{
    DEVICE_PARAMS p;
    give_sample_identity(p);
    p.uart_rate_code = 7;
    p.uart_parity_code = 2;
    p.uart_data_bits = 9;
    p.uart_stop_code = 1;
    p.uart_reserved = 0x5A;
    p.can_rate_code = CUSTOM_RATE_CODE;
    p.sjw_index = 2;
    p.tseg1_index = 9;
    p.tseg2_index = 3;
    p.brp = 7;
    p.register_view = 0x02090300;
    p.can_id = 0x123;
    p.frame_type = 4;
    p.filter_enable = 2;
    p.conv_mode = 2;
    p.conv_direction = 3;
    p.carry_frame_info = 1;
    p.carry_frame_id = 1;
    p.id_offset = 0;
    p.id_length = 4;
    p.filters[0] = {1, 0x7FF, 0x700};
    p.filters[3] = {2, 0x1ABCDEF0, 0x1FFFFFFF};
    return p;
}

}  // namespace corvel
