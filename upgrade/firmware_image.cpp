#include "upgrade/firmware_image.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "lang/added_texts.hpp"

namespace corvel {

LOAD_MESSAGE load_message(LOAD_RESULT result, const lang& texts)
{
    switch (result) {
    case LOAD_RESULT::no_file:
        return {texts.msg_select_file, true};
    case LOAD_RESULT::cannot_open:
        return {texts.msg_open_file_failed, true};
    case LOAD_RESULT::too_big:
        // The classic words, and the limit they never gave.
        return {"file is huge!!!" + with_arguments(in_language(TEXT_IMAGE_LIMIT, texts.language),
                                                   {std::to_string(MAX_IMAGE_SIZE)}),
                true};
    case LOAD_RESULT::bad_image:
        return {"bin file is bad!!!", false};
    case LOAD_RESULT::ok:
        break;
    }
    return {};
}

bool find_marker(std::span<const std::uint8_t> bytes)
{
    const std::size_t m = FIRMWARE_MARKER.size();
    for (std::size_t i = 1; i + m <= bytes.size(); ++i) {
        if (bytes[i] != static_cast<std::uint8_t>(FIRMWARE_MARKER[0]))
            continue;
        if (std::equal(FIRMWARE_MARKER.begin(), FIRMWARE_MARKER.end(), bytes.begin() + i,
                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
            return true;
    }
    return false;
}

LOAD_RESULT check_image(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > MAX_IMAGE_SIZE)
        return LOAD_RESULT::too_big;
    if (!find_marker(bytes))
        return LOAD_RESULT::bad_image;
    return LOAD_RESULT::ok;
}

firmware_image::firmware_image(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

LOAD_RESULT firmware_image::load_image(std::string_view image_path, std::string_view image_name)
{
    if (image_path.empty() || image_name.empty())
        return LOAD_RESULT::no_file;

    const std::filesystem::path file(std::u8string(image_path.begin(), image_path.end()));
    // Only a regular file is an image: a folder cannot be read, and opening a FIFO would wait
    // for a writer that never comes, holding the window.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return LOAD_RESULT::cannot_open;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return LOAD_RESULT::cannot_open;

    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length > static_cast<std::streamoff>(MAX_IMAGE_SIZE))
        return LOAD_RESULT::too_big;
    in.seekg(0, std::ios::beg);

    // Read in pieces, never more than the limit, even if the file grows meanwhile.
    std::vector<std::uint8_t> bytes;
    if (length > 0)
        bytes.reserve(static_cast<std::size_t>(length));
    std::vector<char> piece(64 * 1024);
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const auto n = static_cast<std::size_t>(in.gcount());
        if (n == 0)
            break;
        if (bytes.size() + n > MAX_IMAGE_SIZE)
            return LOAD_RESULT::too_big;
        bytes.insert(bytes.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
    }

    const LOAD_RESULT result = check_image(bytes);
    if (result == LOAD_RESULT::ok)
        bytes_ = std::move(bytes);
    return result;
}

firmware_image::BLOCK firmware_image::block_data(std::uint32_t k) const
{
    BLOCK block;
    block.fill(0xFF);
    const std::uint64_t start = std::uint64_t{k} * BLOCK_SIZE;
    if (start < bytes_.size()) {
        const auto n = std::min<std::uint64_t>(BLOCK_SIZE, bytes_.size() - start);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(start), n, block.begin());
    }
    return block;
}

std::uint32_t firmware_image::image_checksum() const
{
    std::uint32_t sum = 0;
    for (const std::uint8_t b : bytes_)
        sum += b;
    // The fill of the last block: 128 - size mod 128 bytes of 0xFF (a whole block when the
    // size is a multiple of 128).
    return sum + 0xFFu * (BLOCK_SIZE - size() % BLOCK_SIZE);
}

}  // namespace corvel
