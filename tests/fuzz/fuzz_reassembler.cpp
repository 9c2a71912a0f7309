// Any sequence of reads of 0..1024 bytes, each with its own upgrade flag: every delivery and
// all line data must lie inside rx_assembly, in the order of the line, carry what the rules
// allow (a whole read, a piece, a completed frame, or a frame found among other bytes), and a
// whole frame that comes in a read is never lost.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "protocol/frame.hpp"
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
        const std::uint8_t* first = r.rx_assembly().data();
        const std::uint8_t* last = first + r.rx_assembly().size();
        auto inside = [&](const std::uint8_t* p, std::size_t length) {
            return length == 0 || (p != nullptr && p >= first && p + length <= last);
        };
        check(inside(d.data, d.length) && inside(d.line_before.data, d.line_before.length) &&
              inside(d.line_after.data, d.line_after.length));
        // Line data only for the main window's console, and never a whole frame before the
        // first one.
        if (upgrade)
            check(d.line_before.length == 0 && d.line_after.length == 0);
        check(corvel::find_command_frame(d.line_before.data, d.line_before.length) == corvel::NO_FRAME);
        if (d.target == rx_target::none) {
            check(d.data == nullptr && d.length == 0 && d.line_after.length == 0);
            // A whole frame that came in this read is never lost.
            check(n < reassembler::FRAME_SIZE || corvel::find_command_frame(read.data(), n) == corvel::NO_FRAME);
            continue;
        }
        check((d.target == rx_target::upgrade_window) == upgrade);
        check(d.length > 0);
        // What the windows get lies in the order of the line, side by side.
        check(d.line_before.length == 0 || d.line_before.data + d.line_before.length == d.data);
        check(d.line_after.length == 0 || d.data + d.length == d.line_after.data);
        const bool frame = d.length == reassembler::FRAME_SIZE && corvel::COMMAND_FRAME::verify(d.data, d.length);
        if (n >= reassembler::FRAME_SIZE && corvel::find_command_frame(read.data(), n) != corvel::NO_FRAME)
            check(frame);  // a whole frame that came in this read is delivered
        if (upgrade) {
            check(d.length == reassembler::FRAME_SIZE);
        } else if (!frame && d.length != reassembler::FRAME_SIZE) {
            // Whole data or a plain piece: no frame inside, and no line data around it.
            check(corvel::find_command_frame(d.data, d.length) == corvel::NO_FRAME);
            check(d.line_before.length == 0 && d.line_after.length == 0);
            check(d.length <= n && std::memcmp(d.data, read.data(), d.length) == 0);
        }
        if (!frame && d.length == reassembler::FRAME_SIZE && n < reassembler::FRAME_SIZE && held_before > 0 &&
            held_before + n == reassembler::FRAME_SIZE) {
            // A piece that completed a held frame, checked by its receiver.
            check(d.data[0] == 'h' && d.data[reassembler::FRAME_SIZE - 1] == '.');
            check(std::memcmp(d.data + held_before, read.data(), n) == 0);
        }
    }
    return 0;
}
