// Any sequence of reads of 0..1024 bytes, each with its own upgrade flag: every delivery
// must lie inside rx_assembly, carry what the rules allow, and hold the bytes that came in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "protocol/reassembler.hpp"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using corvel::reassembler;
    using corvel::rx_target;
    reassembler r;
    std::size_t at = 0;
    while (at < size) {
        // Control byte: bit 0 the upgrade flag; bit 1 set: a piece of (byte >> 2) % 23 bytes,
        // clear: a length of 0..1024 from the next two bytes.
        const std::uint8_t control = data[at++];
        const bool upgrade = control & 1;
        std::size_t n;
        if (control & 2) {
            n = static_cast<std::size_t>(control >> 2) % 23;
        } else {
            if (size - at < 2)
                break;
            n = (data[at] | (data[at + 1] << 8)) % (reassembler::ASSEMBLY_SIZE + 1);
            at += 2;
        }
        if (n > size - at)
            n = size - at;
        const std::vector<std::uint8_t> read(data + at, data + at + n);   // exact size: ASan sees overreads
        at += n;

        const std::size_t held_before = r.rx_held();
        const auto d = r.on_read(read.data(), read.size(), upgrade);
        check(d.length <= reassembler::ASSEMBLY_SIZE);
        if (d.target == rx_target::none) {
            check(d.data == nullptr && d.length == 0);
            continue;
        }
        check(d.data == r.rx_assembly().data());
        check(r.rx_held() == 0);
        check((d.target == rx_target::upgrade_window) == upgrade);
        if (upgrade)
            check(d.length == reassembler::FRAME_SIZE);
        if (d.length == n) {
            check(std::memcmp(d.data, read.data(), n) == 0);   // a whole read or a plain piece
            check(n >= reassembler::FRAME_SIZE || (read[0] != 'h' && held_before == 0));
        } else {
            // A piece that completed a held frame.
            check(n < reassembler::FRAME_SIZE && d.length == reassembler::FRAME_SIZE);
            check(held_before + n == reassembler::FRAME_SIZE);
            check(d.data[0] == 'h' && d.data[reassembler::FRAME_SIZE - 1] == '.');
            check(std::memcmp(d.data + held_before, read.data(), n) == 0);
        }
    }
    return 0;
}
