// corvel --record FILE: the traffic of each port recorded as a pcap file of the serial link
// type (protocol/qt/traffic_recorder), for Wireshark and for corvel-vmodule --replay. One port
// records into FILE. Several ports record each into a file of its own, FILE with the port's
// name before its extension, so that each file holds one line (run.pcap with COM33 and COM34:
// run-COM33.pcap and run-COM34.pcap; a device path's slashes become underscores:
// run-dev_pts_5.pcap). A file that is there is replaced.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "protocol/qt/traffic_recorder.hpp"
#include "tools/corvel/cli_session.hpp"

namespace corvel::cli {

// The file `port`'s traffic goes to when `file` is what --record names.
std::string recording_path(const std::string& file, const std::string& port, bool several);

class recordings {
public:
    // Starts recording each session's connection into its file, when `file` is not empty.
    // False, having said why on stderr, when a file cannot be made (nothing is recorded then).
    bool start(const std::string& file, const std::vector<std::unique_ptr<cli_session>>& sessions);
    // Ends the recordings: EXIT_DONE, or EXIT_USAGE having said which file is incomplete.
    int finish();

private:
    std::vector<std::unique_ptr<traffic_recorder>> recorders_;
};

}  // namespace corvel::cli
