// The port survey on Windows: a port the system maps without a device of the ports class (as
// virtual port drivers and Wine make them) is listed, found and opened by its COMn name; a port
// the system lacks is none.
#include "ports/port_survey.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "ports/port_names.hpp"

namespace corvel {
namespace {

// A value in the registry's map of serial ports for as long as it lives (writing it needs the
// rights of an administrator, which Wine gives and a build runner has).
class mapped_port {
public:
    mapped_port(const wchar_t* device, const wchar_t* port) : device_(device)
    {
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr,
                              REG_OPTION_VOLATILE, KEY_SET_VALUE, nullptr, &key_, nullptr) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        const auto size = static_cast<DWORD>((std::wcslen(port) + 1) * sizeof(wchar_t));
        made_ = ::RegSetValueExW(key_, device_, 0, REG_SZ, reinterpret_cast<const BYTE*>(port), size) == ERROR_SUCCESS;
    }
    ~mapped_port()
    {
        if (made_)
            ::RegDeleteValueW(key_, device_);
        if (key_ != nullptr)
            ::RegCloseKey(key_);
    }
    bool made() const { return made_; }

private:
    const wchar_t* device_;
    HKEY key_ = nullptr;
    bool made_ = false;
};

TEST(port_survey_windows, a_port_in_the_systems_map_is_listed_by_its_com_name_and_a_missing_one_is_none)
{
    const int absent = 233;  // no test machine has it
    ASSERT_FALSE(is_serial_device(com_name(absent)));
    mapped_port port(L"\\Device\\CorvelSurveyTest", L"COM231");
    if (!port.made())
        GTEST_SKIP() << "the registry's map of serial ports cannot be written here";

    const std::vector<PORT_ENTRY> entries = survey_ports({});
    const auto entry = std::find_if(entries.begin(), entries.end(), [](const PORT_ENTRY& e) { return e.com == 231; });
    ASSERT_NE(entry, entries.end());
    EXPECT_EQ(entry->device, "\\\\.\\COM231");
    EXPECT_FALSE(entry->adapter.is_usb()) << "a mapped port has no device to ask";
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), [](const PORT_ENTRY& a, const PORT_ENTRY& b) {
        return a.com != 0 && (b.com == 0 || a.com < b.com);
    }));
    EXPECT_TRUE(is_serial_device("COM231"));
    EXPECT_TRUE(is_serial_device("\\\\.\\com231")) << "by its device name too, in any case";
    EXPECT_FALSE(is_serial_device(com_name(absent)));

    // The doctor's snapshot: the port is there; nothing is there at the other name.
    const PORT_SNAPSHOT there = gather_snapshot("COM231", {}, {}, {}, false);
    EXPECT_EQ(there.kind, device_kind::char_device);
    EXPECT_TRUE(std::any_of(there.present.begin(), there.present.end(), [](const PORT_ENTRY& e) { return e.com == 231; }));
    const PORT_SNAPSHOT missing = gather_snapshot(com_name(absent), {}, {}, {}, true);
    EXPECT_EQ(missing.kind, device_kind::missing);
    EXPECT_EQ(missing.open_errno, 0) << "a port that is not there is not opened";
}

}  // namespace
}  // namespace corvel
