#include "protocol/device_params.hpp"

#include <algorithm>

namespace corvel {

namespace {

std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

void put_be32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Text up to the first zero byte, at most `limit` bytes.
std::string text_until_zero(const std::uint8_t* p, std::size_t limit)
{
    const auto* end = std::find(p, p + limit, std::uint8_t{0});
    return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
}

}  // namespace

void apply_chunk(DEVICE_PARAMS& d, std::uint8_t sub, const std::uint8_t* p)
{
    switch (sub) {
    case 1:
        d.model = text_until_zero(p, 16);
        return;
    case 2:
        d.fw_version = text_until_zero(p, 4);
        std::copy(p + 4, p + 10, d.serial_no.begin());
        return;
    case 3:
        d.conv_mode = p[0];
        d.conv_direction = p[1];
        d.carry_frame_info = p[2];
        d.carry_frame_id = p[3];
        d.id_offset = p[4];
        d.id_length = p[5];
        return;
    case 4:
        d.can_rate_code = p[0];
        d.can_id = be32(p + 1);
        d.register_view = be32(p + 5);
        d.sjw_index = p[5];
        d.tseg1_index = p[6];
        d.tseg2_index = p[7];
        d.frame_type = p[9];
        d.filter_enable = p[10];
        d.brp = static_cast<std::uint16_t>((p[11] << 8) | p[12]);
        return;
    case 5:
        d.uart_rate_code = p[0];
        d.uart_parity_code = p[1];
        d.uart_data_bits = p[2];
        d.uart_stop_code = p[3];
        d.uart_reserved = p[4];
        return;
    default:
        if (sub >= FIRST_FILTER_CHUNK && sub <= LAST_CHUNK) {
            FILTER_ENTRY& f = d.filters[sub - FIRST_FILTER_CHUNK];
            f.type = p[0];
            f.acceptance = be32(p + 1);
            f.mask = be32(p + 5);
        }
        return;
    }
}

CHUNK build_chunk(const DEVICE_PARAMS& d, std::uint8_t sub)
{
    CHUNK c{};
    switch (sub) {
    case 3:
        c[0] = d.conv_mode;
        c[1] = d.conv_direction;
        c[2] = d.carry_frame_info;
        c[3] = d.carry_frame_id;
        c[4] = d.id_offset;
        c[5] = d.id_length;
        break;
    case 4:
        c[0] = d.can_rate_code;
        put_be32(c.data() + 1, d.can_id);
        c[5] = d.sjw_index;
        c[6] = d.tseg1_index;
        c[7] = d.tseg2_index;
        c[8] = 0;
        c[9] = d.frame_type;
        c[10] = d.filter_enable;
        c[11] = static_cast<std::uint8_t>(d.brp >> 8);
        c[12] = static_cast<std::uint8_t>(d.brp);
        break;
    case 5:
        c[0] = d.uart_rate_code;
        c[1] = d.uart_parity_code;
        c[2] = d.uart_data_bits;
        c[3] = d.uart_stop_code;
        c[4] = d.uart_reserved;
        break;
    default:
        if (sub >= FIRST_FILTER_CHUNK && sub <= LAST_CHUNK) {
            const FILTER_ENTRY& f = d.filters[sub - FIRST_FILTER_CHUNK];
            c[0] = f.type;
            put_be32(c.data() + 1, f.acceptance);
            put_be32(c.data() + 5, f.mask);
        }
        break;
    }
    return c;
}

}  // namespace corvel
