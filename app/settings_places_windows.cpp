// Where the settings file lives on Windows: C:\velmora, the folder earlier tools of the module
// kept it in (so their users keep their settings); where that folder cannot be made or
// written, velmora in the user's application-data folder.
#include "app/settings.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cwchar>

namespace corvel {

namespace {

std::filesystem::path application_data_folder()
{
    PWSTR folder = nullptr;
    std::filesystem::path path;
    if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &folder) == S_OK)
        path = folder;
    ::CoTaskMemFree(folder);
    if (path.empty()) {
        if (const wchar_t* from_environment = ::_wgetenv(L"APPDATA"); from_environment != nullptr)
            path = from_environment;
    }
    return path;
}

}  // namespace

std::vector<std::filesystem::path> settings_places()
{
    std::vector<std::filesystem::path> places{std::filesystem::path(L"C:\\velmora")};
    if (const std::filesystem::path data = application_data_folder(); !data.empty())
        places.push_back(data / L"velmora");
    return places;
}

}  // namespace corvel
