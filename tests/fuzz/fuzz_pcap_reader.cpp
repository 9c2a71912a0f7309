// Any file read as a recording: the reader must never fail, must keep its limits, and the
// records it read must read back unchanged once written again; status texts that parse as a
// line must be written back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/pcap_file.hpp"
#include "protocol/traffic_record.hpp"

namespace {

constexpr std::int64_t LATEST_US = std::int64_t{0xFFFFFFFF} * 1'000'000 + 999'999;

std::vector<corvel::TRAFFIC_RECORD> read_all(const std::string& bytes, std::string& problem)
{
    std::istringstream in(bytes);
    corvel::pcap_reader reader(in);
    std::vector<corvel::TRAFFIC_RECORD> records;
    corvel::TRAFFIC_RECORD record;
    while (reader.next(record))
        records.push_back(record);
    problem = reader.problem();
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string problem;
    const std::vector<corvel::TRAFFIC_RECORD> records =
        read_all(std::string(reinterpret_cast<const char*>(data), size), problem);

    std::vector<std::uint8_t> again = corvel::pcap_file_header();
    std::vector<corvel::TRAFFIC_RECORD> kept;
    for (const corvel::TRAFFIC_RECORD& r : records) {
        if (r.data.size() + corvel::RTAC_HEADER_SIZE > size)
            std::abort();  // more bytes than the file holds
        if (r.is(corvel::traffic_event::status)) {
            const std::string_view text(reinterpret_cast<const char*>(r.data.data()), r.data.size());
            const corvel::TRAFFIC_STATUS status = corvel::parse_status(text);
            if (status.what == corvel::TRAFFIC_STATUS::kind::line && corvel::line_status(status.line) != text)
                std::abort();
        }
        if (r.time_us < 0 || r.time_us > LATEST_US || r.data.size() > corvel::MAX_RECORD_DATA)
            continue;  // written again, such a record would be another
        corvel::append_pcap_record(again, r.time_us, r.event, r.data.data(), r.data.size());
        kept.push_back(r);
    }
    std::string problem_again;
    if (read_all(std::string(again.begin(), again.end()), problem_again) != kept || !problem_again.empty())
        std::abort();
    return 0;
}
