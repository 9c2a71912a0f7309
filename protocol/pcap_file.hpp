// Recordings as pcap files that Wireshark and tcpdump open: link type LINKTYPE_RTAC_SERIAL
// (250), serial-line traffic with its direction. The file starts with pcap's 24-byte header
// (magic 0xA1B2C3D4 in little-endian order, version 2.4, microsecond time stamps); each record
// is pcap's 16-byte record header followed by the link type's own 12-byte header and the bytes:
//
//   0  4  seconds since 1970, big-endian      (the same time as pcap's record header)
//   4  4  microseconds in that second, big-endian
//   8  1  event type: 0x00 status change, 0x01 data sent (TX), 0x02 data received (RX)
//   9  1  the state of the control lines (CTS, DCD, DSR, RTS, DTR, RING, MBOK bits); 0 here
//  10  2  footer, reserved: 0
//  12  .  the bytes (for a status change, its text: protocol/traffic_record)
//
// The writer writes each record through to the file at once, so that a recording is whole up
// to its last record wherever the program stops. The reader takes files of either byte order
// with microsecond or nanosecond time stamps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <istream>
#include <string>
#include <vector>

#include "lang/added_texts.hpp"
#include "protocol/traffic_record.hpp"

namespace corvel {

inline constexpr std::uint32_t LINKTYPE_RTAC_SERIAL = 250;
inline constexpr std::size_t PCAP_FILE_HEADER_SIZE = 24;
inline constexpr std::size_t PCAP_RECORD_HEADER_SIZE = 16;
inline constexpr std::size_t RTAC_HEADER_SIZE = 12;
// The largest record the files hold (libpcap's largest snapshot length); longer data become
// several records with the same time.
inline constexpr std::size_t PCAP_SNAPLEN = 262'144;
inline constexpr std::size_t MAX_RECORD_DATA = PCAP_SNAPLEN - RTAC_HEADER_SIZE;

// The file's header, and one record with its headers, as the writer writes them (data of at
// most MAX_RECORD_DATA bytes).
std::vector<std::uint8_t> pcap_file_header();
void append_pcap_record(std::vector<std::uint8_t>& out, std::int64_t time_us, std::uint8_t event,
                        const std::uint8_t* data, std::size_t n);

class pcap_writer {
public:
    pcap_writer() = default;
    ~pcap_writer();
    pcap_writer(const pcap_writer&) = delete;
    pcap_writer& operator=(const pcap_writer&) = delete;

    // Creates the file (replacing a regular file that is there; a pipe is written into, for a
    // reader at its other end) and writes its header. False with `reason` set (without the
    // path) when it cannot: another kind of file is there, or the system refuses.
    bool open(const std::filesystem::path& path, BILINGUAL_TEXT& reason);
    bool is_open() const { return file_ != nullptr; }

    // Appends one record. False when the file cannot be written (a full disk): error() then
    // says why (without the path), and nothing more is written to the file.
    bool write(std::int64_t time_us, traffic_event event, const std::uint8_t* data, std::size_t n);
    bool write(std::int64_t time_us, traffic_event event, std::string_view text);
    const BILINGUAL_TEXT& error() const { return error_; }

    // Closes the file (also at destruction); false when its last bytes could not be written.
    bool close();

private:
    bool fail();

    std::FILE* file_ = nullptr;
    BILINGUAL_TEXT error_;
    std::vector<std::uint8_t> buffer_;
};

// Reads a recording record by record.
class pcap_reader {
public:
    // Reads the file's header from `in`; problem() says why it is not a recording.
    explicit pcap_reader(std::istream& in);
    // The next record; false at the end of the file, or at a record that cannot be read
    // (problem() then says why: a file cut inside a record, a length beyond the limit).
    bool next(TRAFFIC_RECORD& record);
    const std::string& problem() const { return problem_; }

private:
    std::uint32_t number(const std::uint8_t* bytes) const;

    std::istream& in_;
    bool swapped_ = false;      // written in big-endian order
    bool nanoseconds_ = false;  // time stamps in nanoseconds
    std::uint32_t snaplen_ = 0;
    std::size_t count_ = 0;
    std::string problem_;
};

struct RECORDING {
    std::vector<TRAFFIC_RECORD> records;
    std::string problem;  // why the file was not read to its end; empty when it was
};

// Every record of the recording at `path`: those before a problem when there is one.
RECORDING read_recording(const std::filesystem::path& path);

}  // namespace corvel
