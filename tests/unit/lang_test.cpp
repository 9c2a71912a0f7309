// The texts of the interface as the windows meet them: both languages filled, each entry in
// both or in neither, a fill that leaves nothing of the language before, the caption with
// its version, and the language as the settings file names it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "lang/lang.hpp"

namespace corvel {
namespace {

std::vector<std::string> all_values(const lang& l)
{
    std::vector<std::string> out;
    for (const auto& e : lang::text_entries())
        out.push_back(l.*e.text);
    return out;
}

lang filled(interface_language language)
{
    lang l;
    lang::fill(l, language);
    return l;
}

bool plain_ascii(std::string_view s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// English as shown: plain ASCII, the ellipsis of a menu item that opens a window aside.
bool english_letters(std::string s)
{
    const std::string ellipsis = "\u2026";
    for (std::size_t at = s.find(ellipsis); at != std::string::npos; at = s.find(ellipsis))
        s.erase(at, ellipsis.size());
    return plain_ascii(s);
}

TEST(lang, every_entry_is_shown_in_both_languages_or_in_neither)
{
    const lang chinese = filled(interface_language::chinese);
    const lang english = filled(interface_language::english);
    int shown = 0;
    for (const auto& e : lang::text_entries()) {
        SCOPED_TRACE(std::string(e.name));
        const std::string& zh = chinese.*e.text;
        const std::string& en = english.*e.text;
        EXPECT_EQ(zh.empty(), en.empty()) << "one language only";
        if (zh.empty())
            continue;
        ++shown;
        EXPECT_TRUE(english_letters(en)) << "English text with other characters: " << en;
        if (zh != en) {
            EXPECT_FALSE(plain_ascii(zh)) << "a Chinese text in Latin letters only, different from the English: " << zh;
        }
        EXPECT_EQ(zh.ends_with("\r\n"), en.ends_with("\r\n")) << "a status text ends its line in both languages";
    }
    EXPECT_EQ(shown, 94) << "the entries the windows show, the caption included";
}

TEST(lang, texts_of_both_languages_as_the_user_reads_them)
{
    struct {
        std::string lang::*text;
        const char* chinese;
        const char* english;
    } cases[] = {
        {&lang::msg_port_not_open, "串口未打开，请先打开串口！！！\r\n",
         "The serial port is not open,please open the serial port first!!!\r\n"},
        {&lang::msg_read_ok, "获取参数：成功\r\n", "Read parameter:success\r\n"},
        {&lang::msg_reset_failed, "恢复出厂：失败\r\n", "Reset to Factory setting:failure\r\n"},
        {&lang::caption_prompt, "温馨提示", "Prompt!"},
        {&lang::msg_upgrade_failed, "升级失败,请重新升级", "Upgrade failed"},
        {&lang::item_custom_baud, "自定义", "customize"},
        {&lang::menu_english, "English", "English"},
    };
    const lang chinese = filled(interface_language::chinese);
    const lang english = filled(interface_language::english);
    for (const auto& c : cases) {
        EXPECT_EQ(chinese.*c.text, c.chinese);
        EXPECT_EQ(english.*c.text, c.english);
    }
}

TEST(lang, a_new_record_is_empty_and_current_texts_starts_empty)
{
    for (const auto& value : all_values(lang{}))
        EXPECT_EQ(value, "");
    for (const auto& value : all_values(current_texts))
        EXPECT_EQ(value, "");
}

TEST(lang, a_fill_leaves_no_text_of_what_came_before)
{
    const lang chinese = filled(interface_language::chinese);
    const lang english = filled(interface_language::english);
    struct {
        const char* what;
        interface_language first, second;
        const lang& expected;
    } cases[] = {
        {"english then chinese", interface_language::english, interface_language::chinese, chinese},
        {"chinese then english", interface_language::chinese, interface_language::english, english},
        {"chinese twice", interface_language::chinese, interface_language::chinese, chinese},
        {"english twice", interface_language::english, interface_language::english, english},
    };
    for (const auto& c : cases) {
        lang l;
        for (const auto& e : lang::text_entries())
            l.*e.text = "stale " + std::string(e.name);  // shown or not, every entry is overwritten
        lang::fill(l, c.first);
        lang::fill(l, c.second);
        EXPECT_EQ(all_values(l), all_values(c.expected)) << c.what;
    }
    lang l = english;
    lang::fill_chinese(l);
    EXPECT_EQ(all_values(l), all_values(chinese)) << "fill_chinese is the Chinese fill";
    lang::fill_english(l);
    EXPECT_EQ(all_values(l), all_values(english)) << "fill_english is the English fill";
}

// A text read in a named language is what a fill of that language holds, whatever language
// the current record holds meanwhile, and the reading leaves the record as it was.
TEST(lang, a_text_reads_in_a_named_language_without_touching_the_current_texts)
{
    const lang chinese = filled(interface_language::chinese);
    const lang english = filled(interface_language::english);
    lang::fill_english(current_texts);
    const std::vector<std::string> before = all_values(current_texts);
    for (const auto& e : lang::text_entries()) {
        SCOPED_TRACE(std::string(e.name));
        EXPECT_EQ(lang::text_in(e.text, interface_language::chinese), chinese.*e.text);
        EXPECT_EQ(lang::text_in(e.text, interface_language::english), english.*e.text);
    }
    EXPECT_EQ(all_values(current_texts), before);
    EXPECT_EQ(current_texts.language, interface_language::english);
    current_texts = lang{};
}

TEST(lang, title_is_the_caption_of_the_language_then_the_version)
{
    EXPECT_EQ(version_text, "V" CORVEL_VERSION);
    EXPECT_EQ(filled(interface_language::chinese).title, "Orlesk CAN转串口配置软件   " + std::string(version_text));
    EXPECT_EQ(filled(interface_language::english).title,
              "CAN to Serial Port Configuration Tool   " + std::string(version_text));
}

TEST(lang, the_settings_value_names_the_language)
{
    struct {
        std::string_view value;
        interface_language language;
    } cases[] = {
        {"c", interface_language::chinese},   {"chinese", interface_language::chinese},
        {"e", interface_language::english},   {"", interface_language::english},
        {"C", interface_language::english},   {"x", interface_language::english},
        {"中", interface_language::english},
    };
    for (const auto& c : cases)
        EXPECT_EQ(language_of_setting(c.value), c.language) << '"' << c.value << '"';
    for (const interface_language language : {interface_language::chinese, interface_language::english})
        EXPECT_EQ(language_of_setting(setting_of_language(language)), language);
    EXPECT_EQ(setting_of_language(interface_language::chinese), "c");
    EXPECT_EQ(setting_of_language(interface_language::english), "e");
}

}  // namespace
}  // namespace corvel
