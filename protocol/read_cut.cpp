#include "protocol/read_cut.hpp"

#include "protocol/frame.hpp"
#include "protocol/reassembler.hpp"

namespace corvel {

static_assert(READ_SIZE == reassembler::ASSEMBLY_SIZE, "the reassembler takes every read whole");

namespace {

constexpr std::size_t FRAME_BYTES = COMMAND_FRAME::SIZE;

// Whether a frame may begin at `at`: an 'h', followed by ':' unless the bytes end there, and a
// whole frame when all of its bytes are in.
bool may_begin_frame(const std::uint8_t* gathered, std::size_t n, std::size_t at)
{
    if (gathered[at] != FRAME_HEAD0)
        return false;
    if (at + 1 < n && gathered[at + 1] != FRAME_HEAD1)
        return false;
    return at + FRAME_BYTES > n || COMMAND_FRAME::verify(gathered + at, n - at);
}

}  // namespace

std::size_t read_ending_now(const std::uint8_t* gathered, std::size_t n, std::size_t looked_at)
{
    if (gathered == nullptr || n == 0)
        return 0;
    // A frame that ends beyond the bytes looked at before starts at most 22 bytes before them.
    const std::size_t from = looked_at <= n && looked_at > FRAME_BYTES - 1 ? looked_at - (FRAME_BYTES - 1) : 0;
    const std::size_t frame = find_command_frame(gathered, n < READ_SIZE ? n : READ_SIZE, from);
    if (frame != NO_FRAME)
        return frame + FRAME_BYTES;
    // The end of a frame whose start came in an earlier read (a pause of the line cut it).
    for (std::size_t end = 2; end <= n && end < FRAME_BYTES; ++end)
        if (gathered[end - 2] == FRAME_TAIL0 && gathered[end - 1] == FRAME_TAIL1)
            return end;
    if (n < READ_SIZE)
        return 0;
    for (std::size_t at = READ_SIZE - (FRAME_BYTES - 1); at < READ_SIZE; ++at)
        if (may_begin_frame(gathered, n, at))
            return at;
    return READ_SIZE;
}

}  // namespace corvel
