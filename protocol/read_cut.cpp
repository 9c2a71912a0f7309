#include "protocol/read_cut.hpp"

#include "protocol/frame.hpp"
#include "protocol/reassembler.hpp"

namespace corvel {

static_assert(READ_SIZE == reassembler::ASSEMBLY_SIZE, "the reassembler takes every read whole");

std::size_t read_ending_now(const std::uint8_t* gathered, std::size_t n)
{
    if (n >= READ_SIZE)
        return READ_SIZE;
    if (n == COMMAND_FRAME::SIZE && COMMAND_FRAME::verify(gathered, n))
        return COMMAND_FRAME::SIZE;
    return 0;
}

}  // namespace corvel
