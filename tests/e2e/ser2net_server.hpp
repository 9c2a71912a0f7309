// ser2net, the serial device server, on 127.0.0.1 for a test, with a device (the virtual
// module's pseudo-terminal) behind it. Its ports are chosen free when it starts, its YAML
// configuration lies in the test's folder, and it is stopped (SIGTERM) at destruction. Three
// accepters share the device, one client at a time:
//   rfc2217  telnet(rfc2217),tcp   the tool sets the line
//   raw      tcp                   raw bytes at the server's line
//   telnet   telnet,tcp            telnet that refuses the COM port option
// The device is opened at `line` (ser2net's form, "9600n81") whenever a client connects. With
// `prompt`, ser2net passes on what the device gave after 2 character times of quiet (at least
// 0.1 ms) instead of its default 20 (at least 1 ms): the setting the user guide gives for
// the firmware upgrade's speed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "programs.hpp"

namespace corvel::test {

class ser2net_server {
public:
    ser2net_server(const temp_home& home, const std::string& device, const std::string& line = "9600n81",
                   bool prompt = false);
    ~ser2net_server();
    ser2net_server(const ser2net_server&) = delete;
    ser2net_server& operator=(const ser2net_server&) = delete;

    // Whether it runs and listens on its ports; why not, when it does not.
    bool running() const { return pid_ > 0; }
    const std::string& problem() const { return problem_; }

    std::uint16_t rfc2217_port() const { return ports_[0]; }
    std::uint16_t raw_port() const { return ports_[1]; }
    std::uint16_t telnet_port() const { return ports_[2]; }
    std::string rfc2217_name() const { return "rfc2217://127.0.0.1:" + std::to_string(rfc2217_port()); }
    std::string raw_name() const { return "tcp://127.0.0.1:" + std::to_string(raw_port()); }
    std::string telnet_name() const { return "rfc2217://127.0.0.1:" + std::to_string(telnet_port()); }
    std::string raw_as_rfc2217_name() const { return "rfc2217://127.0.0.1:" + std::to_string(raw_port()); }

    // Stops it (SIGTERM) and waits until it has ended.
    void stop();
    // Starts it again after stop(), on the same ports, with `device` behind them (a server
    // restarted, perhaps with another module at its serial port); whether it listens again.
    bool start_again(const std::string& device);
    // What it wrote to standard output and error.
    std::string log() const;

private:
    bool start(const std::string& device, bool new_ports);

    std::filesystem::path home_;
    std::string line_;
    bool prompt_ = false;
    pid_t pid_ = -1;
    std::uint16_t ports_[3] = {};
    std::filesystem::path config_;
    std::filesystem::path log_;
    std::string problem_;
};

// A TCP port of 127.0.0.1 on which nothing listens (as it was when asked).
std::uint16_t free_local_port();

}  // namespace corvel::test
