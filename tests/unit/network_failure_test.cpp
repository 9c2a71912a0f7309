#include "ports/network_failure.hpp"

#include <gtest/gtest.h>

#include <string>

namespace corvel {
namespace {

TEST(network_failure, a_server_s_words_are_its_first_line_of_text_and_nothing_else)
{
    struct CASE {
        std::string bytes;
        std::string words;
    };
    const CASE cases[] = {
        {"Port already in use\r\n", "Port already in use"},
        {"Port's device already in use\r\n", "Port's device already in use"},
        {"  busy  \r\nsecond line\r\n", "busy"},
        {"no line end", "no line end"},
        {"", ""},
        {"\r\n", ""},
        {std::string("h:Z\x01\x00\x00", 6), ""},            // a module's frame is no words
        {std::string("text\r\n\x80\x81", 8), ""},           // text followed by bytes that are not
        {std::string(200, 'x'), std::string(77, 'x') + "..."},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(server_words(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()), c.words)
            << c.bytes;
}

TEST(network_failure, each_failure_names_the_port_the_cause_and_the_next_step_in_both_languages)
{
    const NETWORK_PORT port{network_kind::rfc2217, "cab3", 7003};
    const std::string name = "rfc2217://cab3:7003";
    struct CASE {
        network_failure kind;
        const char* detail;
        const char* english;
    };
    const CASE cases[] = {
        {network_failure::resolve_failed, "",
         "rfc2217://cab3:7003: the host name cab3 cannot be resolved. Check the name, or use the server's IP "
         "address."},
        {network_failure::refused, "",
         "rfc2217://cab3:7003: connection refused: nothing listens on port 7003 of cab3. Check that the serial device "
         "server runs and the port number is right."},
        {network_failure::no_answer, "",
         "rfc2217://cab3:7003: no answer from cab3 within 5 s. Check that the host is on and reachable, and that no "
         "firewall is in the way."},
        {network_failure::closed_at_once, "Port already in use",
         "rfc2217://cab3:7003: the server closed the connection at once (it said \"Port already in use\"): another "
         "client probably holds the port. Let it go there, or wait until it does, and try again."},
        {network_failure::closed_at_once, "",
         "rfc2217://cab3:7003: the server closed the connection at once: another client probably holds the port. Let "
         "it go there, or wait until it does, and try again."},
        {network_failure::lost, "",
         "rfc2217://cab3:7003: the server closed the connection (it stopped, restarted, or was told to let go)."},
        {network_failure::lost, "Network unreachable",
         "rfc2217://cab3:7003: the connection to the server was lost (Network unreachable)."},
    };
    for (const CASE& c : cases) {
        const BILINGUAL_TEXT text = network_failure_text(name, port, c.kind, c.detail);
        EXPECT_EQ(text.english, c.english);
        EXPECT_NE(text.chinese.find(name), std::string::npos) << text.chinese;
        EXPECT_EQ(text.chinese.find("%"), std::string::npos) << text.chinese;
    }
    EXPECT_NE(network_failure_text(name, port, network_failure::closed_at_once, "Port already in use")
                  .chinese.find("“Port already in use”"),
              std::string::npos);
}

}  // namespace
}  // namespace corvel
