#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "upgrade/firmware_image.hpp"

namespace corvel {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// size bytes of a varied pattern, with the marker at offset 1 when there is room.
std::vector<std::uint8_t> pattern_image(std::size_t size)
{
    std::vector<std::uint8_t> v(size);
    for (std::size_t i = 0; i < size; ++i)
        v[i] = static_cast<std::uint8_t>(i * 7 + 3);
    if (size >= 5)
        std::copy(FIRMWARE_MARKER.begin(), FIRMWARE_MARKER.end(), v.begin() + 1);
    return v;
}

std::uint32_t byte_sum(const std::vector<std::uint8_t>& v)
{
    std::uint32_t sum = 0;
    for (auto b : v)
        sum += b;
    return sum;
}

TEST(firmware_image, blocks_carry_the_image_then_0xFF_and_the_checksum_sums_them)
{
    struct {
        std::size_t size;
        std::uint32_t blocks;
        std::uint32_t fill;  // 0xFF bytes added to the checksum
    } cases[] = {
        {0, 1, 128}, {1, 1, 127}, {127, 1, 1}, {128, 2, 128}, {129, 2, 127},
        {256, 3, 128}, {300, 3, 84},
    };
    for (const auto& c : cases) {
        const auto bytes = pattern_image(c.size);
        const firmware_image image(bytes);
        ASSERT_EQ(image.block_count(), c.blocks) << "size " << c.size;
        std::uint32_t carried = 0;
        for (std::uint32_t k = 0; k < image.block_count(); ++k) {
            const auto block = image.block_data(k);
            for (std::size_t j = 0; j < BLOCK_SIZE; ++j) {
                const std::size_t at = k * BLOCK_SIZE + j;
                const std::uint8_t expected = at < c.size ? bytes[at] : 0xFF;
                ASSERT_EQ(block[j], expected) << "size " << c.size << " block " << k << " byte " << j;
                carried += block[j];
            }
        }
        EXPECT_EQ(image.image_checksum(), byte_sum(bytes) + 255 * c.fill) << "size " << c.size;
        EXPECT_EQ(image.image_checksum(), carried) << "size " << c.size;
    }
}

TEST(firmware_image, worked_example_of_300_bytes)
{
    const auto bytes = pattern_image(300);
    const firmware_image image(bytes);
    EXPECT_EQ(image.image_checksum(), byte_sum(bytes) + 21420);
    const auto last = image.block_data(2);
    EXPECT_EQ(last[43], bytes[299]);
    EXPECT_EQ(last[44], 0xFF);
    EXPECT_EQ(last[127], 0xFF);
}

// A byte string from a pattern: '@' is the marker, '<' its first three letters, '~' its
// first two, '%' the marker in lower case; any other character stands for itself.
std::string expand(std::string_view pattern)
{
    const std::string marker(FIRMWARE_MARKER);
    std::string out;
    for (char c : pattern) {
        if (c == '@')
            out += marker;
        else if (c == '<')
            out += marker.substr(0, 3);
        else if (c == '~')
            out += marker.substr(0, 2);
        else if (c == '%')
            for (char m : marker)
                out += static_cast<char>(m - 'A' + 'a');
        else
            out += c;
    }
    return out;
}

TEST(firmware_image, marker_counts_only_after_the_first_byte_and_whole)
{
    struct {
        const char* pattern;
        bool found;
    } cases[] = {
        {"", false},
        {"<", false},
        {"@", false},         // shorter than 5 bytes
        {"@xxxxxx", false},   // only at offset 0
        {"x@", true},         // the same with a byte in front
        {"xxxxx<", false},    // cut by the end
        {"xxxxx@x", true},
        {"@x@", true},        // at 0 and again later
        {"x~@", true},        // a false start just before
        {"x%", false},        // letters compare exactly
    };
    for (const auto& c : cases) {
        const auto bytes = bytes_of(expand(c.pattern));
        EXPECT_EQ(find_marker(bytes), c.found) << '"' << c.pattern << '"';
        EXPECT_EQ(check_image(bytes), c.found ? LOAD_RESULT::ok : LOAD_RESULT::bad_image) << c.pattern;
    }
}

// Image files in a fresh folder of real files.
class image_file : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        folder = fs::temp_directory_path() / ("corvel_image_" + std::to_string(random()));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // A file with the given start, made size bytes long (the rest sparse, zero).
    std::string make(const std::string& name, std::string_view start, std::uintmax_t size)
    {
        const fs::path p = folder / name;
        {
            std::ofstream out(p, std::ios::binary);
            out << start;
        }
        fs::resize_file(p, size);
        return p.string();
    }

    fs::path folder;
};

TEST_F(image_file, load_reports_each_failure_in_order)
{
    const std::string good = make("good.bin", expand("x@"), 300);
    const std::string missing = (folder / "missing.bin").string();
#ifndef _WIN32
    const std::string fifo = (folder / "fifo.bin").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
#endif

    struct {
        const char* what;
        std::string path, name;
        LOAD_RESULT result;
    } cases[] = {
        {"no path", "", "good.bin", LOAD_RESULT::no_file},
        {"no name", good, "", LOAD_RESULT::no_file},
        {"no path for a missing file", "", "", LOAD_RESULT::no_file},
        {"missing file", missing, "missing.bin", LOAD_RESULT::cannot_open},
        {"a folder", folder.string(), "x", LOAD_RESULT::cannot_open},
#ifndef _WIN32
        {"a FIFO, which would wait for a writer", fifo, "fifo.bin", LOAD_RESULT::cannot_open},
        {"a device", "/dev/zero", "zero", LOAD_RESULT::cannot_open},
#endif
        {"empty file", make("empty.bin", "", 0), "empty.bin", LOAD_RESULT::bad_image},
        {"four bytes", make("four.bin", expand("x<"), 4), "four.bin", LOAD_RESULT::bad_image},
        {"marker only at offset 0", make("zero.bin", expand("@"), 300), "zero.bin", LOAD_RESULT::bad_image},
        {"marker after one byte", good, "good.bin", LOAD_RESULT::ok},
        {"marker cut by the end", make("cut.bin", std::string(298, 'x') + expand("~"), 300), "cut.bin",
         LOAD_RESULT::bad_image},
    };
    for (const auto& c : cases) {
        firmware_image image;
        EXPECT_EQ(image.load_image(c.path, c.name), c.result) << c.what;
    }
}

TEST_F(image_file, a_loaded_image_holds_the_whole_file)
{
    const auto bytes = pattern_image(1000);
    const fs::path p = folder / "固件 新.bin";
    {
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    firmware_image image;
    const std::u8string u8 = p.u8string();
    ASSERT_EQ(image.load_image(std::string(u8.begin(), u8.end()), "固件 新.bin"), LOAD_RESULT::ok);
    EXPECT_EQ(std::vector<std::uint8_t>(image.bytes().begin(), image.bytes().end()), bytes);
    EXPECT_EQ(image.block_count(), 8u);
}

TEST_F(image_file, the_size_limit_is_the_last_image_with_16_bit_block_numbers)
{
    const auto at_limit = make("limit.bin", expand("x@"), 8'388'607);
    const auto one_more = make("over.bin", expand("x@"), 8'388'608);
    const auto capacity = make("capacity.bin", expand("x@"), IMAGE_CAPACITY);
    const auto beyond = make("beyond.bin", expand("x@"), IMAGE_CAPACITY + 1);

    firmware_image image;
    ASSERT_EQ(image.load_image(at_limit, "limit.bin"), LOAD_RESULT::ok);
    EXPECT_EQ(image.size(), 8'388'607u);
    EXPECT_EQ(image.block_count(), 65'536u);  // the last block number, 65535, fits 16 bits

    EXPECT_EQ(image.load_image(one_more, "over.bin"), LOAD_RESULT::too_big);
    EXPECT_EQ(image.load_image(capacity, "capacity.bin"), LOAD_RESULT::too_big);
    EXPECT_EQ(image.load_image(beyond, "beyond.bin"), LOAD_RESULT::too_big);
    EXPECT_EQ(image.size(), 8'388'607u);  // failures keep the image held before
}

TEST_F(image_file, a_failed_load_keeps_the_previous_image)
{
    firmware_image image;
    ASSERT_EQ(image.load_image(make("a.bin", expand("x@"), 300), "a.bin"), LOAD_RESULT::ok);
    EXPECT_EQ(image.load_image(make("b.bin", expand("@"), 500), "b.bin"), LOAD_RESULT::bad_image);
    EXPECT_EQ(image.load_image((folder / "none.bin").string(), "none.bin"), LOAD_RESULT::cannot_open);
    EXPECT_EQ(image.size(), 300u);
}

TEST(firmware_image, failures_are_shown_with_their_texts)
{
    lang chinese, english;
    lang::fill_chinese(chinese);
    lang::fill_english(english);
    struct {
        LOAD_RESULT result;
        const char* chinese;
        const char* english;
        bool in_box;
    } cases[] = {
        {LOAD_RESULT::no_file, "请选择要升级的文件！", "Please select the file to upgrade", true},
        {LOAD_RESULT::cannot_open, "打开文件失败", "Fail to open file", true},
        // The classic words, then the largest image in bytes in the window's language.
        {LOAD_RESULT::too_big, "file is huge!!!（固件文件最多 8388607 字节）",
         "file is huge!!! (an image may hold at most 8388607 bytes)", true},
        {LOAD_RESULT::bad_image, "bin file is bad!!!", "bin file is bad!!!", false},
        {LOAD_RESULT::ok, "", "", false},
    };
    for (const auto& c : cases) {
        const auto zh = load_message(c.result, chinese);
        const auto en = load_message(c.result, english);
        EXPECT_EQ(zh.text, c.chinese);
        EXPECT_EQ(en.text, c.english);
        EXPECT_EQ(zh.in_box, c.in_box);
        EXPECT_EQ(en.in_box, c.in_box);
    }
}

}  // namespace
}  // namespace corvel
