// Any bytes from a server, taken whole and cut into reads of any sizes: the RFC 2217 codec must
// give the same data, answers and line either way, never hold more than its limits, and what
// it takes for data must come back unchanged through its own escaping.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "protocol/rfc2217_codec.hpp"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct RESULT {
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> to_server;
    corvel::LINE_SETTINGS acknowledged;
    unsigned parts = 0;
    unsigned missing = 0;
    bool waiting = false;
    corvel::com_port_answer com_port = corvel::com_port_answer::pending;
};

// Feeds `stream` after the opening and a line request, in reads whose sizes the seed gives
// (one read when the seed is 0). The first byte of the stream decides whether the client gives
// up waiting half-way.
RESULT run(const std::uint8_t* stream, std::size_t size, std::uint8_t seed)
{
    corvel::rfc2217_codec codec;
    RESULT r;
    codec.start(r.to_server);
    codec.request_line({115200, 8, 0, 0}, r.to_server);
    const bool give_up = size > 0 && (stream[0] & 1);
    std::size_t at = 0;
    unsigned state = seed;
    bool gave_up = false;
    while (at < size) {
        std::size_t n = size - at;
        if (seed != 0) {
            state = state * 1103515245u + 12345u;
            n = std::min<std::size_t>(n, 1 + (state >> 16) % 7);
        }
        if (give_up && !gave_up && at >= size / 2) {
            codec.give_up_waiting();
            gave_up = true;
        }
        // Give up at the same byte in both runs: a read that crosses the half-way mark is cut there.
        if (give_up && !gave_up && at + n > size / 2)
            n = size / 2 - at;
        codec.receive(stream + at, n, r.data, r.to_server);
        at += n;
    }
    if (give_up && !gave_up)
        codec.give_up_waiting();
    r.acknowledged = codec.acknowledged();
    r.parts = codec.acknowledged_parts();
    r.missing = codec.missing();
    r.waiting = codec.waiting();
    r.com_port = codec.com_port();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t seed = data[0];
    const std::vector<std::uint8_t> stream(data + 1, data + size);  // exact size: ASan sees overreads
    const RESULT whole = run(stream.data(), stream.size(), 0);
    const RESULT pieces = run(stream.data(), stream.size(), seed | 1);
    check(whole.data == pieces.data);
    check(whole.to_server == pieces.to_server);
    check(whole.acknowledged == pieces.acknowledged);
    check(whole.parts == pieces.parts && whole.missing == pieces.missing);
    check(whole.waiting == pieces.waiting && whole.com_port == pieces.com_port);
    check(whole.data.size() <= stream.size());
    // Answers: at most one command of three bytes for each of three bytes received, besides
    // the opening and the line request.
    check(whole.to_server.size() <= 9 + 128 + stream.size());

    // The data taken, escaped and sent back, is taken unchanged.
    corvel::rfc2217_codec echo;
    std::vector<std::uint8_t> ignored;
    echo.start(ignored);
    std::vector<std::uint8_t> escaped;
    echo.encode_data(whole.data.data(), whole.data.size(), escaped);
    std::vector<std::uint8_t> back;
    echo.receive(escaped.data(), escaped.size(), back, ignored);
    check(back == whole.data);
    return 0;
}
