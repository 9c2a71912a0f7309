// Writes the Wireshark dissector of the recordings (resources/wireshark/corvel_module.lua.in)
// with the meanings of the module's codes taken from the code tables, so that the dissector
// names a code as the profile does and says nothing of its own about what a code means.
//
//   corvel-dissector-tables TEMPLATE OUTPUT
//
// The template's line "-- @CODE_TABLES@" becomes the tables; every other line is copied.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "protocol/code_tables.hpp"

namespace corvel {
namespace {

constexpr std::string_view MARKER = "-- @CODE_TABLES@";

std::string lua_string(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// "local NAME = { [code] = "word unit", ... }": each row of `table` with a word, then `more`.
std::string code_words(std::string_view name, const CODE_TABLE& table, std::string_view unit = "",
                       std::string_view more = "")
{
    std::string text = "local " + std::string(name) + " = {";
    for (const CODE_ROW& row : table.rows)
        if (const std::string word = word_of(row); !word.empty())
            text += " [" + std::to_string(row.code) + "] = " + lua_string(word + std::string(unit)) + ",";
    return text + std::string(more) + " }\n";
}

// A check box's codes: the code of its checked and of its clear state.
std::string switch_words(std::string_view name, const CODE_TABLE& table, std::string_view checked,
                         std::string_view clear)
{
    return "local " + std::string(name) + " = { [" + std::to_string(code_at(table, 1)) + "] = " +
           lua_string(checked) + ", [" + std::to_string(code_at(table, 0)) + "] = " + lua_string(clear) + " }\n";
}

std::string code_tables()
{
    std::string text = "-- The meanings of the module's codes, as the profile names them (written from the code\n"
                       "-- tables of Corvel_cfg's core when the dissector is built).\n";
    text += code_words("UART_RATES", UART_RATE_CODES, " bit/s");
    text += code_words("CAN_RATES", CAN_RATE_CODES, " kbit/s",
                       " [" + std::to_string(CUSTOM_RATE_CODE) + "] = \"custom timing\",");
    text += code_words("PARITIES", UART_PARITY_CODES);
    text += code_words("STOP_CODES", UART_STOP_CODES);
    text += code_words("CONV_MODES", CONV_MODE_CODES);
    text += code_words("DIRECTIONS", CONV_DIRECTION_CODES);
    text += switch_words("CARRIED", CARRY_CODES, "carried", "not carried");
    text += code_words("FRAME_TYPES", FRAME_TYPE_CODES);
    text += switch_words("FILTER_ENABLE", FILTER_ENABLE_CODES, "on", "off");
    text += code_words("FILTER_TYPES", FILTER_TYPE_CODES);
    // A recorded line ("line 115200 8N1") names its parity by the first letter of the list's
    // item and its stop bits by their word.
    text += "local PARITY_LETTERS = {";
    for (const CODE_ROW& row : UART_PARITY_CODES.rows)
        text += " " + row_text(row.text, interface_language::english).substr(0, 1) + " = " + lua_string(word_of(row)) + ",";
    text += " }\nlocal STOP_WORDS = {";
    for (const CODE_ROW& row : UART_STOP_CODES.rows)
        text += " [" + lua_string(word_of(row)) + "] = true,";
    return text + " }\n";
}

}  // namespace
}  // namespace corvel

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: corvel-dissector-tables TEMPLATE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "corvel-dissector-tables: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream out;
    std::string line;
    bool placed = false;
    while (std::getline(in, line)) {
        if (line == corvel::MARKER) {
            out << corvel::code_tables();
            placed = true;
        } else {
            out << line << '\n';
        }
    }
    if (!placed) {
        std::fprintf(stderr, "corvel-dissector-tables: %s has no line \"%s\"\n", argv[1], corvel::MARKER.data());
        return 1;
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) {
        std::fprintf(stderr, "corvel-dissector-tables: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
