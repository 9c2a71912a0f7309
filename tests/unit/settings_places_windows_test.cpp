// Where the settings file lives on Windows.
#include "app/settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace corvel {
namespace {

namespace fs = std::filesystem;

TEST(settings_places_windows, c_velmora_first_then_the_user_application_data_folder)
{
    const std::vector<fs::path> places = settings_places();
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0], fs::path(L"C:\\velmora"));
    const char* appdata = std::getenv("APPDATA");
    ASSERT_NE(appdata, nullptr);
    EXPECT_TRUE(fs::equivalent(places[1].parent_path(), fs::path(appdata)));
    EXPECT_EQ(places[1].filename(), fs::path(L"velmora"));

    // C:\velmora is made where it can be (here it can, as on most machines), and the file
    // lives there; the file itself is left alone (on a real desk it holds the user's settings).
    EXPECT_EQ(settings_directory(), places[0]);
    EXPECT_EQ(settings_path(), fs::path(L"C:\\velmora\\Quenby.ini"));
    EXPECT_TRUE(fs::is_directory(places[0]));
}

}  // namespace
}  // namespace corvel
