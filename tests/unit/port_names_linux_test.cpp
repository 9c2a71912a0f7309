// Port names on Linux: the fixed ranges and the ports folder's links.
#include "ports/port_names.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace corvel {
namespace {

namespace fs = std::filesystem;

// A ports folder and a folder of stand-in devices, removed afterwards.
class port_folder : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() /
               ("corvel-ports-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        ports = root / "ports";
        devices = root / "dev";
        fs::create_directories(ports);
        fs::create_directories(devices);
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path make_device(const std::string& name)
    {
        fs::path p = devices / name;
        std::ofstream(p).put('x');
        return p;
    }
    void link(const std::string& com, const fs::path& target) { fs::create_symlink(target, ports / com); }

    fs::path root, ports, devices;
};

TEST(port_names, fixed_numbering_covers_three_ranges_of_32)
{
    struct CASE {
        int n;
        const char* device;
    };
    const CASE cases[] = {
        {1, "/dev/ttyS0"},    {32, "/dev/ttyS31"},   {33, "/dev/ttyUSB0"}, {64, "/dev/ttyUSB31"},
        {65, "/dev/ttyACM0"}, {96, "/dev/ttyACM31"}, {97, ""},             {255, ""},
        {0, ""},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(fixed_device_of_com(c.n), c.device) << c.n;
}

TEST_F(port_folder, a_link_in_the_ports_folder_wins_over_the_fixed_numbering)
{
    fs::path dev = make_device("ttyFAKE");
    link("COM33", dev);
    link("COM200", dev);

    EXPECT_EQ(resolve_port("COM33", ports).device, fs::canonical(dev).string());
    EXPECT_EQ(resolve_port("com200", ports).device, fs::canonical(dev).string());
    // Without a link the fixed numbering applies.
    EXPECT_EQ(resolve_port("COM34", ports).device, "/dev/ttyUSB1");
}

TEST_F(port_folder, names_without_a_device_give_an_error_that_names_the_port)
{
    link("COM5", devices / "missing");  // a link to nothing
    struct CASE {
        const char* name;
        const char* in_error;
    };
    const CASE cases[] = {{"COM5", "COM5"}, {"COM97", "COM97"}, {"COM300", "COM300"}};
    for (const CASE& c : cases) {
        PORT_DEVICE port = resolve_port(c.name, ports);
        EXPECT_TRUE(port.device.empty()) << c.name;
        EXPECT_NE(port.error.find(c.in_error), std::string::npos) << port.error;
    }
    // The error for a high number tells where the link goes.
    EXPECT_NE(resolve_port("COM97", ports).error.find((ports / "COM97").string()), std::string::npos);
}

TEST_F(port_folder, paths_are_taken_as_they_are)
{
    fs::path dev = make_device("pty");
    EXPECT_EQ(resolve_port(dev.string(), ports).device, dev.string());
    EXPECT_EQ(resolve_port("/dev/pts/99", ports).device, "/dev/pts/99");
    EXPECT_TRUE(resolve_port("/dev/pts/99", ports).error.empty());
}

TEST_F(port_folder, list_text_shows_an_existing_device_beside_the_name)
{
    fs::path dev = make_device("ttyX");
    link("COM120", dev);
    link("COM121", devices / "gone");
    EXPECT_EQ(port_list_text(120, ports), "COM120 (" + fs::canonical(dev).string() + ")");
    EXPECT_EQ(port_list_text(121, ports), "COM121");
    EXPECT_EQ(port_list_text(200, ports), "COM200");
}

TEST_F(port_folder, list_text_of_a_device_in_dev_leaves_out_the_folder)
{
    // /dev/null stands in for a device under /dev that surely exists.
    link("COM7", "/dev/null");
    EXPECT_EQ(port_list_text(7, ports), "COM7 (null)");
}

TEST_F(port_folder, binding_makes_or_replaces_the_link_and_leaves_other_files_alone)
{
    const fs::path first = make_device("ttyUSB0");
    const fs::path second = make_device("ttyUSB1");
    const fs::path fresh_folder = root / "new" / "ports";
    ASSERT_EQ(make_port_link(fresh_folder, 40, first.string()), 0) << "the folder is made";
    EXPECT_EQ(resolve_port("COM40", fresh_folder).device, fs::canonical(first).string());
    ASSERT_EQ(make_port_link(fresh_folder, 40, second.string()), 0);
    EXPECT_EQ(resolve_port("COM40", fresh_folder).device, fs::canonical(second).string());
    EXPECT_EQ(std::distance(fs::directory_iterator(fresh_folder), fs::directory_iterator()), 1) << "no leftover";

    // A link may name an adapter that is away: it is made all the same.
    EXPECT_EQ(make_port_link(ports, 41, (devices / "away").string()), 0);
    EXPECT_TRUE(fs::is_symlink(ports / "COM41"));

    std::ofstream(ports / "COM42") << "not a link";
    EXPECT_EQ(make_port_link(ports, 42, first.string()), EEXIST);
    EXPECT_FALSE(fs::is_symlink(ports / "COM42"));
}

TEST_F(port_folder, a_copy_where_a_link_belongs_names_no_device_and_the_error_names_it)
{
    // cp instead of ln -s: the name must not fall back to the fixed numbering's device, which is
    // another port.
    std::ofstream(ports / "COM3") << "";
    fs::create_directories(ports / "COM34");
    for (const char* name : {"COM3", "com34"}) {
        SCOPED_TRACE(name);
        const PORT_DEVICE port = resolve_port(name, ports);
        EXPECT_EQ(port.device, "");
        const std::string entry = (ports / (name == std::string("COM3") ? "COM3" : "COM34")).string();
        EXPECT_NE(port.error.find(entry + " is no link to a device; move it away and bind"), std::string::npos)
            << port.error;
        EXPECT_EQ(port.error.find("/dev/tty"), std::string::npos) << "the default device is not the problem";
    }
    EXPECT_EQ(port_list_text(3, ports), "COM3");
}

}  // namespace
}  // namespace corvel
