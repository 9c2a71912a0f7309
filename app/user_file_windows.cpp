// The files a user names, on Windows: no FIFOs or device files a user would name, so a path
// is a regular file or is refused; standard input is read in binary mode, byte for byte.
#include "app/user_file.hpp"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "app/user_file_platform.hpp"
#include "lang/profile_texts.hpp"

namespace corvel {

namespace {

// The tool's texts and paths are UTF-8, whatever the system's code page.
std::filesystem::path utf8_path(const std::string& path) { return std::u8string(path.begin(), path.end()); }

}  // namespace

BILINGUAL_TEXT regular_file_problem_in_both(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(utf8_path(path), ec);
    if (ec || !std::filesystem::exists(status))
        return text_of(TEXT_FILE_NO_SUCH_FILE);
    if (std::filesystem::is_directory(status))
        return with_arguments(TEXT_FILE_NOT_REGULAR, {text_of(TEXT_FILE_DIRECTORY)});
    if (!std::filesystem::is_regular_file(status))
        return with_arguments(TEXT_FILE_NOT_REGULAR, {text_of(TEXT_FILE_SPECIAL)});
    return {};
}

BILINGUAL_TEXT unwritable_kind(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(utf8_path(path), ec);
    if (ec || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status))
        return {};
    return with_arguments(TEXT_FILE_NOT_READABLE_KIND, {text_of(std::filesystem::is_directory(status)
                                                                     ? TEXT_FILE_DIRECTORY
                                                                     : TEXT_FILE_SPECIAL)});
}

BILINGUAL_TEXT file_kind(unsigned) { return text_of(TEXT_FILE_SPECIAL); }

std::optional<std::string> read_limited_file(const std::string& path, std::size_t limit, BILINGUAL_TEXT& reason)
{
    std::istream* in = &std::cin;
    std::ifstream file;
    if (path != "-") {
        // The same refusals as on Linux: a folder or a device is no file to read, a file
        // larger than the limit is refused by its size before anything is read.
        std::error_code ec;
        const std::filesystem::file_status status = std::filesystem::status(utf8_path(path), ec);
        if (ec || !std::filesystem::exists(status)) {
            reason = text_of(TEXT_FILE_NO_SUCH_FILE);
            return std::nullopt;
        }
        if (!std::filesystem::is_regular_file(status)) {
            reason = with_arguments(TEXT_FILE_NOT_READABLE_KIND, {text_of(std::filesystem::is_directory(status)
                                                                              ? TEXT_FILE_DIRECTORY
                                                                              : TEXT_FILE_SPECIAL)});
            return std::nullopt;
        }
        const std::uintmax_t size = std::filesystem::file_size(utf8_path(path), ec);
        if (!ec && size > limit) {
            reason = with_arguments(TEXT_FILE_TOO_BIG, {std::to_string(size), too_big_text(limit)});
            return std::nullopt;
        }
        file.open(utf8_path(path), std::ios::binary);
        if (!file) {
            reason = text_of(TEXT_FILE_CANNOT_READ_PLAIN);
            return std::nullopt;
        }
        in = &file;
    } else {
        // Text mode would turn CR LF into LF and stop at a Ctrl-Z.
        ::_setmode(::_fileno(stdin), _O_BINARY);
    }
    std::string text(limit + 1, '\0');
    in->read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in->gcount()));
    if (text.size() > limit) {
        reason = with_arguments(TEXT_FILE_HOLDS_TOO_MUCH, {too_big_text(limit)});
        return std::nullopt;
    }
    return text;
}

}  // namespace corvel
