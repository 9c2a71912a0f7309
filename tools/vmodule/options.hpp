// Command line of corvel-vmodule.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/factory_params.hpp"
#include "protocol/link_interfaces.hpp"
#include "tools/vmodule/line_model.hpp"
#include "tools/vmodule/test_image.hpp"
#include "tools/vmodule/virtual_module.hpp"

namespace corvel {

struct VMODULE_OPTIONS {
    MODULE_IDENTITY identity;
    LINE_SETTINGS line = line_of_params(factory_params());  // the factory's serial side
    std::string link_name;               // COMn, empty for no link
    unsigned vanish_after_ms = 0;        // the pseudo-terminal goes away this long after the start; 0 never
    std::optional<unsigned> return_after_ms;  // and comes back this long after vanishing
    std::optional<unsigned> relink_after_ms;  // its link then follows this long after the device
    std::string state_path;
    std::string image_out;
    bool pace = true;
    bool verbose = false;
    bool help = false;
    bool version = false;
    std::string make_image;              // --make-image: write a test image here and end
    std::size_t image_size = DEFAULT_TEST_IMAGE_SIZE;

    // Transport faults; requests are counted from 1 in the order received.
    std::set<unsigned> drop_replies;
    std::set<unsigned> corrupt_replies;
    std::vector<std::size_t> split;      // piece sizes of every reply; the rest is one more piece
    unsigned split_gap_ms = 20;
    unsigned reply_delay_ms = 0;
    std::string noise;
    unsigned noise_every_ms = 0;         // 0: the noise goes out once, after the first reply
    std::string flood;                   // --flood: text sent without end; empty for none
    std::string replay;                  // --replay: answer as the recording in this file did

    MODULE_FAULTS faults;
};

// Fills `options` from the arguments; false with `error` set on a bad argument.
bool parse_options(int argc, char** argv, VMODULE_OPTIONS& options, std::string& error);

const char* usage_text();

}  // namespace corvel
