#include "protocol/pcap_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "app/user_file.hpp"
#include "lang/profile_texts.hpp"

namespace corvel {

namespace {

constexpr std::uint32_t MAGIC_MICROSECONDS = 0xA1B2C3D4;
constexpr std::uint32_t MAGIC_NANOSECONDS = 0xA1B23C4D;
constexpr std::uint32_t MAGIC_PCAPNG = 0x0A0D0D0A;
// The longest record the reader takes, whatever a file's header claims.
constexpr std::uint32_t READ_LIMIT = 16u << 20;

void put_le(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_be(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t swap32(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

std::uint32_t little_endian(const std::uint8_t* b)
{
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

std::string system_reason() { return std::strerror(errno); }

}  // namespace

std::vector<std::uint8_t> pcap_file_header()
{
    std::vector<std::uint8_t> out;
    put_le(out, MAGIC_MICROSECONDS, 4);
    put_le(out, 2, 2);  // version 2.4
    put_le(out, 4, 2);
    put_le(out, 0, 4);  // time zone: UTC
    put_le(out, 0, 4);  // accuracy of the time stamps
    put_le(out, PCAP_SNAPLEN, 4);
    put_le(out, LINKTYPE_RTAC_SERIAL, 4);
    return out;
}

void append_pcap_record(std::vector<std::uint8_t>& out, std::int64_t time_us, std::uint8_t event,
                        const std::uint8_t* data, std::size_t n)
{
    // Times before 1970 or after 2106 do not fit the file's 32-bit seconds.
    const std::int64_t t = std::clamp<std::int64_t>(time_us, 0, std::int64_t{0xFFFFFFFF} * 1'000'000 + 999'999);
    const auto seconds = static_cast<std::uint32_t>(t / 1'000'000);
    const auto micros = static_cast<std::uint32_t>(t % 1'000'000);
    const auto length = static_cast<std::uint32_t>(RTAC_HEADER_SIZE + n);
    put_le(out, seconds, 4);
    put_le(out, micros, 4);
    put_le(out, length, 4);  // bytes in the file
    put_le(out, length, 4);  // bytes on the line: none left out
    put_be(out, seconds);
    put_be(out, micros);
    out.push_back(event);
    out.push_back(0);  // control lines: not known
    out.push_back(0);  // footer
    out.push_back(0);
    out.insert(out.end(), data, data + n);
}

pcap_writer::~pcap_writer() { close(); }

bool pcap_writer::open(const std::filesystem::path& path, BILINGUAL_TEXT& reason)
{
    close();
    error_ = {};
    if (BILINGUAL_TEXT kind = unwritable_kind(path.string()); !kind.english.empty()) {
        reason = std::move(kind);
        return false;
    }
    errno = 0;
    file_ = std::fopen(path.string().c_str(), "wb");
    if (file_ == nullptr) {
        reason = with_arguments(TEXT_FILE_CANNOT_WRITE, {system_error_text(errno)});
        return false;
    }
    const std::vector<std::uint8_t> header = pcap_file_header();
    if (std::fwrite(header.data(), 1, header.size(), file_) != header.size() || std::fflush(file_) != 0) {
        fail();
        reason = error_;
        return false;
    }
    return true;
}

bool pcap_writer::fail()
{
    error_ = with_arguments(TEXT_FILE_CANNOT_WRITE, {system_error_text(errno)});
    std::fclose(file_);
    file_ = nullptr;
    return false;
}

bool pcap_writer::write(std::int64_t time_us, traffic_event event, const std::uint8_t* data, std::size_t n)
{
    if (file_ == nullptr)
        return false;
    buffer_.clear();
    std::size_t done = 0;
    do {
        const std::size_t part = std::min(n - done, MAX_RECORD_DATA);
        append_pcap_record(buffer_, time_us, static_cast<std::uint8_t>(event), data + done, part);
        done += part;
    } while (done < n);
    errno = 0;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size() || std::fflush(file_) != 0)
        return fail();
    return true;
}

bool pcap_writer::write(std::int64_t time_us, traffic_event event, std::string_view text)
{
    return write(time_us, event, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

bool pcap_writer::close()
{
    if (file_ == nullptr)
        return error_.empty();
    errno = 0;
    if (std::fclose(file_) != 0) {
        file_ = nullptr;
        error_ = with_arguments(TEXT_FILE_CANNOT_WRITE, {system_error_text(errno)});
        return false;
    }
    file_ = nullptr;
    return true;
}

pcap_reader::pcap_reader(std::istream& in) : in_(in)
{
    std::uint8_t header[PCAP_FILE_HEADER_SIZE];
    if (!in_.read(reinterpret_cast<char*>(header), sizeof header)) {
        problem_ = "too short for a pcap file";
        return;
    }
    const std::uint32_t magic = little_endian(header);
    if (magic == MAGIC_MICROSECONDS || magic == MAGIC_NANOSECONDS) {
        nanoseconds_ = magic == MAGIC_NANOSECONDS;
    } else if (swap32(magic) == MAGIC_MICROSECONDS || swap32(magic) == MAGIC_NANOSECONDS) {
        swapped_ = true;
        nanoseconds_ = swap32(magic) == MAGIC_NANOSECONDS;
    } else {
        problem_ = magic == MAGIC_PCAPNG ? "a pcapng file; save it as pcap (Wireshark: File, Save As, pcap)"
                                         : "not a pcap file";
        return;
    }
    const std::uint32_t major = swapped_ ? std::uint32_t{header[4]} << 8 | header[5] : header[4] | std::uint32_t{header[5]} << 8;
    if (major != 2) {
        problem_ = "a pcap file of version " + std::to_string(major) + ", not 2";
        return;
    }
    snaplen_ = number(header + 16);
    const std::uint32_t link_type = number(header + 20) & 0xFFFF;
    if (link_type != LINKTYPE_RTAC_SERIAL)
        problem_ = "a pcap file of link type " + std::to_string(link_type) + ", not serial-line traffic (" +
                   std::to_string(LINKTYPE_RTAC_SERIAL) + ")";
}

std::uint32_t pcap_reader::number(const std::uint8_t* bytes) const
{
    const std::uint32_t v = little_endian(bytes);
    return swapped_ ? swap32(v) : v;
}

bool pcap_reader::next(TRAFFIC_RECORD& record)
{
    if (!problem_.empty())
        return false;
    const std::string which = "record " + std::to_string(count_ + 1);
    std::uint8_t header[PCAP_RECORD_HEADER_SIZE];
    in_.read(reinterpret_cast<char*>(header), sizeof header);
    if (in_.gcount() == 0 && in_.eof())
        return false;  // the end
    if (in_.gcount() != static_cast<std::streamsize>(sizeof header)) {
        problem_ = "the file ends inside " + which;
        return false;
    }
    const std::uint32_t seconds = number(header);
    const std::uint32_t fraction = number(header + 4);
    const std::uint32_t length = number(header + 8);
    if (length > std::max<std::uint32_t>(snaplen_, PCAP_SNAPLEN) || length > READ_LIMIT) {
        problem_ = which + " claims " + std::to_string(length) + " bytes, more than a record holds";
        return false;
    }
    if (length < RTAC_HEADER_SIZE) {
        problem_ = which + " is shorter than its serial-line header";
        return false;
    }
    std::vector<std::uint8_t> bytes(length);
    if (!in_.read(reinterpret_cast<char*>(bytes.data()), length)) {
        problem_ = "the file ends inside " + which;
        return false;
    }
    ++count_;
    record.time_us = std::int64_t{seconds} * 1'000'000 + (nanoseconds_ ? fraction / 1000 : fraction);
    record.event = bytes[8];
    record.data.assign(bytes.begin() + RTAC_HEADER_SIZE, bytes.end());
    return true;
}

RECORDING read_recording(const std::filesystem::path& path)
{
    RECORDING recording;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        recording.problem = path.string() + ": " +
                            (std::filesystem::exists(path, ec) ? "not a regular file" : "no such file");
        return recording;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        recording.problem = path.string() + ": " + system_reason();
        return recording;
    }
    pcap_reader reader(in);
    TRAFFIC_RECORD record;
    while (reader.next(record))
        recording.records.push_back(std::move(record));
    if (!reader.problem().empty())
        recording.problem = path.string() + ": " + reader.problem();
    return recording;
}

}  // namespace corvel
